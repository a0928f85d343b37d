#pragma once
// The --demo command: the test card blurred and restored.

#include <string>

namespace velmo {

class Environment;

struct DemoResult {
  double blurredPsnr = 0;  // dB, luma, against the card, away from the edges
  double restoredPsnr = 0;
  double scale = 0;  // the brightness-keeping ZvRestore scale used
};

// Blurs the test card with AssumeFieldBased().ZvBlur(x=6, y=2), restores it
// with ZvRestore(x=6, y=2, scale=S), S keeping the brightness, and writes the
// lumas of card, blurred and restored picture side by side as a grey PNG at
// pngPath. env must have the module loaded. Throws Error on any failure.
DemoResult RunDemo(Environment& env, const std::string& pngPath);

}  // namespace velmo
