#pragma once
// What a Linux shared library exports, read from its file.

#include <string>
#include <vector>

namespace velmo::test {

// The names the library's dynamic symbol table defines (global and weak), sorted; empty when
// the file is not a 64-bit ELF file.
std::vector<std::string> DefinedDynamicSymbols(const char* path);

}  // namespace velmo::test
