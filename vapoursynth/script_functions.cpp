#include "vapoursynth/script_functions.h"

#include <iterator>
#include <memory>
#include <string>

#include "core/filter/argument_checks.h"
#include "core/filter/blur_filter.h"
#include "core/filter/restore_filter.h"
#include "vapoursynth/filter_node.h"
#include "vapoursynth/host_message.h"
#include "vapoursynth/input_clip.h"
#include "vapoursynth/vs_refs.h"

namespace velmo::vs {
namespace {

// Optional arguments: the value the call gave, or fallback when it gave none. An int out of
// the int range reads as the nearest int, which every range check then refuses.
bool OptionalBool(const VSMap* in, const char* key, bool fallback, const VSAPI* vsapi) {
  int error = peSuccess;
  const int64_t value = vsapi->mapGetInt(in, key, 0, &error);
  return error == peSuccess ? value != 0 : fallback;
}
int OptionalInt(const VSMap* in, const char* key, int fallback, const VSAPI* vsapi) {
  int error = peSuccess;
  const int value = vsapi->mapGetIntSaturated(in, key, 0, &error);
  return error == peSuccess ? value : fallback;
}
double OptionalFloat(const VSMap* in, const char* key, double fallback, const VSAPI* vsapi) {
  int error = peSuccess;
  const double value = vsapi->mapGetFloat(in, key, 0, &error);
  return error == peSuccess ? value : fallback;
}

// Reads the clip, checks it and builds the filter with make(vi, format), then the node; every
// failure goes to out as the host's error, prefixed with function.
template <typename Make>
void CreateFunction(const char* function, ScriptFunction which, const VSMap* in, VSMap* out,
                    VSCore* core, const VSAPI* vsapi, Make&& make) {
  // Required, and so present: the host has checked the call against the argument string.
  NodeRef clip(vsapi->mapGetNode(in, "clip", 0, nullptr), NodeRelease{vsapi});
  const std::string error = ErrorMessageOf(function, [&] {
    const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
    const PictureFormat format = CheckInputClip(which, vi, core, vsapi);
    std::unique_ptr<const ChannelFilter> filter = make(vi);
    CreateFilterNode(out, function, std::move(clip), format, std::move(filter), core, vsapi);
  });
  if (!error.empty()) vsapi->mapSetError(out, error.c_str());
}

void VELMO_VS_CC CreateRestore(const VSMap* in, VSMap* out, void*, VSCore* core,
                               const VSAPI* vsapi) {
  CreateFunction("Restore", ScriptFunction::Restore, in, out, core, vsapi,
                 [&](const VSVideoInfo& vi) {
                   RestoreArguments a;
                   a.line = OptionalBool(in, "line", a.line, vsapi);
                   a.wn = OptionalFloat(in, "wn", a.wn, vsapi);
                   a.x = OptionalInt(in, "x", a.x, vsapi);
                   a.y = OptionalInt(in, "y", a.y, vsapi);
                   a.scale = OptionalFloat(in, "scale", a.scale, vsapi);
                   a.fr = OptionalFloat(in, "fr", a.fr, vsapi);
                   CheckRestoreArguments(a);
                   // Planar RGB is stored top-down, as on screen.
                   return MakeRestoreFilter(vi.width, vi.height, false, a.line,
                                            static_cast<float>(a.wn), a.x, a.y,
                                            static_cast<float>(a.scale),
                                            static_cast<float>(a.fr));
                 });
}

void VELMO_VS_CC CreateBlur(const VSMap* in, VSMap* out, void*, VSCore* core,
                            const VSAPI* vsapi) {
  CreateFunction("Blur", ScriptFunction::Blur, in, out, core, vsapi,
                 [&](const VSVideoInfo& vi) {
                   BlurArguments a;
                   a.line = OptionalBool(in, "line", a.line, vsapi);
                   a.x = OptionalInt(in, "x", a.x, vsapi);
                   a.y = OptionalInt(in, "y", a.y, vsapi);
                   a.spike = OptionalFloat(in, "spike", a.spike, vsapi);
                   CheckBlurArguments(a, vi.width, vi.height);
                   return MakeBlurFilter(vi.width, vi.height, false, a.line, a.x, a.y,
                                         static_cast<float>(a.spike));
                 });
}

}  // namespace

const ScriptFunctionEntry kScriptFunctions[] = {
    {"Restore",
     "clip:vnode;line:int:opt;wn:float:opt;x:int:opt;y:int:opt;scale:float:opt;fr:float:opt;",
     CreateRestore},
    {"Blur", "clip:vnode;line:int:opt;x:int:opt;y:int:opt;spike:float:opt;", CreateBlur},
};
const int kScriptFunctionCount = static_cast<int>(std::size(kScriptFunctions));

}  // namespace velmo::vs
