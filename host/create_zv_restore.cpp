#include <avisynth.h>

#include <memory>

#include "host/zv_restore.h"
#include "host/apply_functions.h"
#include "host/clip_checks.h"

AVSValue Create_ZvRestore(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  CheckInputClip(vi,
                 {"ZvRestore", "ZvRestore:Frame width and height must be  divisible by 4",
                  "ZvRestore:Input must be field separated. If separated use "
                  "assumefieldbased().If not please use assume framebased() and "
                  "separatefields()"},
                 env);

  const bool line = args[1].AsBool(true);
  // Float arguments are tested as the host delivers them, in double precision.
  const double wn = args[2].AsFloat(0.05f);
  const int x = args[3].AsInt(2);
  const int y = args[4].AsInt(2);
  const double scale = args[5].AsFloat(1.0f);
  const double fr = args[6].AsFloat(10.0f);

  // Each range is tested as "inside", so that a NaN, which lies inside none, is refused.
  if (!(wn >= 0.0001 && wn <= 0.99))
    env->ThrowError("ZvRestore:  wn value must be between 0.0001 and 0.99 only");
  if (x < 0 || x > 50) env->ThrowError("ZvRestore: value of x must be between zero and 50");
  if (y > 50 || y < -50) env->ThrowError("ZvRestore: value of y must  be between  -50 and 50");
  if (line && x == 0 && y == 0) env->ThrowError("ZvRestore: Only one of x and y can be zero");
  if (!(scale >= 0.000001 && scale <= 1000000))
    env->ThrowError("ZvZvRestore:scale should be between 0.000001 and 1000000");
  if (!(fr >= 0.01 && fr <= 40.0))
    env->ThrowError("ZvRestore: fr value must be between 0.01 and 39.99");

  // Held until construction succeeds: a failing constructor leaves nothing behind.
  std::unique_ptr<ZvRestore> filter(new ZvRestore(args[0].AsClip(), line, static_cast<float>(wn),
                                                  x, y, static_cast<float>(scale),
                                                  static_cast<float>(fr), env));
  return filter.release();
}
