#include <avisynth.h>

#include <algorithm>
#include <memory>

#include "host/zv_blur.h"
#include "host/apply_functions.h"
#include "host/clip_checks.h"

AVSValue Create_ZvBlur(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  CheckInputClip(vi,
                 {"zvBlur", "ZvBlur:Frame width and height must be  divisible by 4",
                  "ZvBlur:Input must be fieldseparated.Please use assume framebased() and "
                  "separatefields()"},
                 env);

  const bool line = args[1].AsBool(true);
  const int x = args[2].AsInt(6);
  const int y = args[3].AsInt(2);
  const double spike = args[4].AsFloat(0.0f);

  // Compared with the bounds rather than scaled, so no int value of x or y overflows.
  const int xLimit = vi.width / 8;
  const int yLimit = vi.height / 8;
  if (line) {
    if (x < 0 || x > xLimit) env->ThrowError("ZvBlur: x must be between 0 and %d ", xLimit);
    if (y < -yLimit || y > yLimit)
      env->ThrowError("ZvBlur: y must be between plus minus %d ", yLimit);
    if (x < 2 && y > -2 && y < 2)
      env->ThrowError("ZvBlur: absolute value of only one of x or y can be less than 2 ");
  } else if (x < 1 || x > xLimit || x > yLimit) {
    env->ThrowError("ZvBlur: x being radius must be between 1 and %d ",
                    std::min(vi.width, vi.height) / 8);
  }
  // Tested as "inside", so that a NaN, which lies inside no range, is refused.
  if (!(spike >= 0.0 && spike <= 0.5))
    env->ThrowError("ZvBlur:value of spike must be 0.0 to 0.5 only");

  // Held until construction succeeds: a failing constructor leaves nothing behind.
  std::unique_ptr<ZvBlur> filter(
      new ZvBlur(args[0].AsClip(), line, x, y, static_cast<float>(spike), env));
  return filter.release();
}
