#pragma once
// Output file names with the frame number in them: "frame%04d.png".

#include <string>

namespace velmo {

struct FrameNamePattern {
  std::string prefix;
  std::string suffix;
  int digits = 0;  // least number of digits, zero-padded
};

// True with *pattern filled when path holds one "%d" or "%0Nd" (N up to 2
// digits), "%%" standing for '%'. False when path holds no such
// conversion: it names a single file, taken as written. Throws Error "PATH:
// ..." when a conversion comes with a second one or a stray '%'.
bool ParseFrameNamePattern(const std::string& path, FrameNamePattern* pattern);

// The file name of frame n (n >= 0).
std::string FrameFileName(const FrameNamePattern& pattern, int n);

}  // namespace velmo
