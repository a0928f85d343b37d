/*
 * The checks rely on ThrowError not returning, so a clip that reaches the end has passed them all.
 */
#include "host/clip_checks.h"

void CheckInputClip(const VideoInfo& vi, const ClipCheckMessages& messages,
                    IScriptEnvironment* env) {
  if (!vi.IsPlanar() && !vi.IsRGB() && !vi.IsYUY2())
    env->ThrowError("%s: This color format is not supported here", messages.formatName);
  // A 720x486 clip fails here, since 486 % 4 is 2.
  if (vi.width % 4 != 0 || vi.height % 4 != 0) env->ThrowError(messages.size);
  if (!vi.IsFieldBased()) env->ThrowError(messages.fields);
}
