#include "bench/bench_clips.h"

#include <cstddef>

#include "cli/io/testcard.h"
#include "host/zv_restore.h"
#include "host/apply_functions.h"
#include "runtime/clips.h"
#include "runtime/error.h"

namespace velmo::bench {

const std::vector<ClipSize>& ClipSizes() {
  static const std::vector<ClipSize> sizes{{"720x240 clip", 720, 240},
                                           {"720x480 clip", 720, 480},
                                           {"1920x540 field", 1920, 540},
                                           {"1920x1080 frame", 1920, 1080}};
  return sizes;
}

const std::vector<ClipFormat>& ClipFormats() {
  static const std::vector<ClipFormat> formats{{"YV12", PixelFormat::YUV420, 1},
                                               {"RGB24", PixelFormat::RGB24, 3}};
  return formats;
}

void LoadModule(Environment& env) { env.LoadPlugin(VELMO_MODULE_FILE); }

PClip MakeCardClip(Environment& env, PixelFormat format, int width, int height, int frames) {
  VideoInfo vi = MakeVideoInfo(format, width, height, 25, 1, frames);
  SetFieldBased(vi, true);
  std::vector<PVideoFrame> list;
  for (int n = 0; n < frames; ++n) {
    list.push_back(env.NewVideoFrame(vi));
    DrawTestCard(vi, list.back(), n);
  }
  return MakeMemoryClip(vi, list);
}

PClip RestoreChain(Environment& env, const PClip& clip) {
  return env.Invoke("ZvRestore", {{"", AVSValue(clip)}}).AsClip();
}

RestoreDesign DesignDefaultRestore(Environment& env, const PClip& clip) {
  // The clip and six omitted arguments, as the host passes a call without them.
  AVSValue args[7] = {AVSValue(clip)};
  const PClip built = Create_ZvRestore(AVSValue(args, 7), nullptr, &env).AsClip();
  const auto* filter = dynamic_cast<const ZvRestore*>(built.operator->());
  if (filter == nullptr) throw Error("ZvRestore built in process is not a ZvRestore");
  const size_t bins = static_cast<size_t>(filter->SpectrumWidth()) * filter->FftHeight();
  return {filter->FftWidth(), filter->FftHeight(),
          std::vector<float>(filter->Response(), filter->Response() + bins)};
}

}  // namespace velmo::bench
