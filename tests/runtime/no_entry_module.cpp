// A shared library that exports something, but not a plugin's entry point.

extern "C" __attribute__((visibility("default"))) int VelmoTestNotAnEntryPoint() { return 1; }
