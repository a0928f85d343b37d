// A picture with edges, blurred by ZvBlur and restored by ZvRestore with the same blur, comes
// back measurably closer to the original.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kMargin = 32;  // the edges of the transform area are left out of the measure

// Bars, a checkerboard, thin lines and a gradient on a mid background.
BYTE Card(int, int, int r, int c) {
  if (r >= 24 && r < 72 && c >= 24 && c < 120) return ((r / 6 + c / 6) % 2) ? 220 : 40;
  if (r >= 96 && r < 168 && c >= 40 && c < 110) return (c / 10) % 2 ? 200 : 60;
  if (c >= 140 && c < 232 && r >= 30 && r < 160) {
    if ((r - 30) % 9 < 2) return 235;
    return static_cast<BYTE>(30 + (c - 140) * 2);
  }
  return 110;
}

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  double sum = 0;
  int count = 0;
  for (int r = kMargin; r < kHeight - kMargin; ++r)
    for (int c = kMargin; c < kWidth - kMargin; ++c) {
      const double d = double(a[r * kWidth + c]) - b[r * kWidth + c];
      sum += d * d;
      ++count;
    }
  return 10 * std::log10(255.0 * 255.0 / (sum / count));
}

// The restoration's gain at the centre of a flat picture, at a level low enough not to clip.
double RestoreGain(Environment& env, std::vector<Argument> args) {
  constexpr int kLevel = 40;
  auto flat = [](int, int, int, int) { return BYTE(kLevel); };
  PClip out = Call(env, "ZvRestore", MakeClip(env, PixelFormat::Y8, kWidth, kHeight, 1, flat), args);
  return PlaneBytes(out, 0, 0, &env)[(kHeight / 2) * kWidth + kWidth / 2] / double(kLevel);
}

struct Blur {
  const char* what;
  std::vector<Argument> args;
  double blurredBelow;   // PSNR of the blurred picture, dB
  double restoredGain;   // at least this much better after restoration, dB
};

TEST(RoundTrip, RestorationUndoesTheBlur) {
  const Blur blurs[] = {
      {"line 6, 2", {{"x", 6}, {"y", 2}}, 17.5, 5.0},
      {"disk 4", {{"line", false}, {"x", 4}}, 17.5, 5.0},
  };
  ModuleEnvironment module;
  PClip original = MakeClip(module.env, PixelFormat::Y8, kWidth, kHeight, 1, Card);
  const std::vector<BYTE> reference = PlaneBytes(original, 0, 0, &module.env);
  for (const Blur& b : blurs) {
    SCOPED_TRACE(b.what);
    PClip blurred = Call(module.env, "ZvBlur", original, b.args);
    // A wide border lets the taper keep most of the inverse kernel.
    std::vector<Argument> restoreArgs = b.args;
    restoreArgs.push_back({"fr", 40.0f});
    const double gain = RestoreGain(module.env, restoreArgs);
    restoreArgs.push_back({"scale", static_cast<float>(1.0 / gain)});
    PClip restored = Call(module.env, "ZvRestore", blurred, restoreArgs);

    const double blurredPsnr = Psnr(reference, PlaneBytes(blurred, 0, 0, &module.env));
    const double restoredPsnr = Psnr(reference, PlaneBytes(restored, 0, 0, &module.env));
    RecordProperty(std::string(b.what) + " blurred dB", std::to_string(blurredPsnr));
    RecordProperty(std::string(b.what) + " restored dB", std::to_string(restoredPsnr));
    std::printf("%s: gain %.3f, blurred %.2f dB, restored %.2f dB\n", b.what, gain, blurredPsnr,
                restoredPsnr);
    EXPECT_LT(blurredPsnr, b.blurredBelow);
    EXPECT_GT(restoredPsnr, blurredPsnr + b.restoredGain);
  }
}

}  // namespace
}  // namespace velmo::test
