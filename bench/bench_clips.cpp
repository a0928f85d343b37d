/*
 * Makes the benchmarks' input clips and reaches the restore filter two ways: by script name
 * through the module, and built directly to read its design. RestoreChain looks its function up in
 * the environment, so LoadModule comes first there; DesignDefaultRestore ignores its environment.
 */
#include "bench/bench_clips.h"

#include <cstddef>
#include <memory>

#include "cli/io/testcard.h"
#include "core/filter/filter_error.h"
#include "core/filter/restore_filter.h"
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
  // Set before the loop, so that the frames, the drawing and the finished clip share one
  // description.
  SetFieldBased(vi, true);
  std::vector<PVideoFrame> list;
  for (int n = 0; n < frames; ++n) {
    list.push_back(env.NewVideoFrame(vi));
    DrawTestCard(vi, list.back(), n);
  }
  return MakeMemoryClip(vi, list);
}

PClip RestoreChain(Environment& env, const PClip& clip) {
  // Only the clip is passed, which leaves every other argument to the module's defaults.
  return env.Invoke("ZvRestore", {{"", AVSValue(clip)}}).AsClip();
}

RestoreDesign DesignDefaultRestore(Environment&, const PClip& clip) {
  const VideoInfo& vi = clip->GetVideoInfo();
  try {
    // These literals must equal those defaults, or the design describes another filter than
    // RestoreChain runs.
    const std::unique_ptr<ResponseFilter> filter =
        MakeRestoreFilter({true, 0.05f, 2, 2, 1.0f, 10.0f}, {vi.width, vi.height, vi.IsRGB()});
    // The result owns its response, because filter is destroyed on return.
    return {filter->fftWidth(), filter->fftHeight(), filter->response()};
  } catch (const FilterError& error) {
    throw Error(error.what());
  }
}

}  // namespace velmo::bench
