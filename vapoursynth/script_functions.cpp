#include "vapoursynth/script_functions.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "core/deblur/deblur_arguments.h"
#include "core/filter/argument_checks.h"
#include "core/filter/blur_filter.h"
#include "core/filter/filter_error.h"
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
std::string OptionalData(const VSMap* in, const char* key, const std::string& fallback,
                         const VSAPI* vsapi) {
  int error = peSuccess;
  const char* value = vsapi->mapGetData(in, key, 0, &error);
  if (error != peSuccess) return fallback;
  return std::string(value, static_cast<size_t>(vsapi->mapGetDataSize(in, key, 0, &error)));
}

// What a function does with frames marked interlaced.
enum class Fields { Refused, Taken };

// The clip as the function's filter needs it: its size, its format as the core describes it
// (nullopt: none the core knows), the host's core and table.
struct InputClip {
  const VSVideoInfo& vi;
  const std::optional<PictureFormat>& format;
  VSCore* core;
  const VSAPI* vsapi;
};

// Reads the clip, then has make(clip) check it and the arguments and build the filter, then
// makes the node; every failure goes to out as the host's error, prefixed with function.
template <typename Make>
void CreateFunction(const char* function, Fields fields, const VSMap* in, VSMap* out,
                    VSCore* core, const VSAPI* vsapi, Make&& make) {
  // Required, and so present: the host has checked the call against the argument string.
  NodeRef clip(vsapi->mapGetNode(in, "clip", 0, nullptr), NodeRelease{vsapi});
  const std::string error = ErrorMessageOf(function, [&] {
    const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
    CheckConstantFormat(vi);
    const std::optional<PictureFormat> format = PictureFormatOf(vi.format);
    std::unique_ptr<const ChannelFilter> filter;
    try {
      filter = make(InputClip{vi, format, core, vsapi});
    } catch (const FilterError& e) {
      // The core's first check refuses a format it cannot describe; name the host's format.
      if (format) throw;
      throw FilterError(std::string(e.what()) + ": " + FormatName(vi.format, vsapi));
    }
    CreateFilterNode(out, function, std::move(clip), *format, std::move(filter),
                     fields == Fields::Refused, core, vsapi);
  });
  if (!error.empty()) vsapi->mapSetError(out, error.c_str());
}

// The checks Restore and Blur make on their clip. The clip tells nothing of fields; its
// frames' own marks are checked frame by frame.
void CheckFilterInput(ScriptFunction function, const InputClip& clip) {
  const std::string near =
      clip.format ? SupportedNear(*clip.format, clip.core, clip.vsapi) : std::string();
  CheckInputClip(function, clip.format, near.c_str(), clip.vi.width, clip.vi.height, true);
}

// Planar RGB is stored top-down, as on screen, so no filter is told that its rows run
// bottom-up.
constexpr bool kBottomUp = false;

void VELMO_VS_CC CreateRestore(const VSMap* in, VSMap* out, void*, VSCore* core,
                               const VSAPI* vsapi) {
  CreateFunction("Restore", Fields::Refused, in, out, core, vsapi, [&](const InputClip& clip) {
    CheckFilterInput(ScriptFunction::Restore, clip);
    RestoreArguments a;
    a.line = OptionalBool(in, "line", a.line, vsapi);
    a.wn = OptionalFloat(in, "wn", a.wn, vsapi);
    a.x = OptionalInt(in, "x", a.x, vsapi);
    a.y = OptionalInt(in, "y", a.y, vsapi);
    a.scale = OptionalFloat(in, "scale", a.scale, vsapi);
    a.fr = OptionalFloat(in, "fr", a.fr, vsapi);
    CheckRestoreArguments(a);
    return MakeRestoreFilter(clip.vi.width, clip.vi.height, kBottomUp, a.line,
                             static_cast<float>(a.wn), a.x, a.y, static_cast<float>(a.scale),
                             static_cast<float>(a.fr));
  });
}

void VELMO_VS_CC CreateBlur(const VSMap* in, VSMap* out, void*, VSCore* core,
                            const VSAPI* vsapi) {
  CreateFunction("Blur", Fields::Refused, in, out, core, vsapi, [&](const InputClip& clip) {
    CheckFilterInput(ScriptFunction::Blur, clip);
    BlurArguments a;
    a.line = OptionalBool(in, "line", a.line, vsapi);
    a.x = OptionalInt(in, "x", a.x, vsapi);
    a.y = OptionalInt(in, "y", a.y, vsapi);
    a.spike = OptionalFloat(in, "spike", a.spike, vsapi);
    CheckBlurArguments(a, clip.vi.width, clip.vi.height);
    return MakeBlurFilter(clip.vi.width, clip.vi.height, kBottomUp, a.line, a.x, a.y,
                          static_cast<float>(a.spike));
  });
}

// Like its AviSynth+ twin, Deblur takes frame- and field-based clips alike.
void VELMO_VS_CC CreateDeblur(const VSMap* in, VSMap* out, void*, VSCore* core,
                              const VSAPI* vsapi) {
  CreateFunction("Deblur", Fields::Taken, in, out, core, vsapi, [&](const InputClip& clip) {
    CheckFilterInput(ScriptFunction::Deblur, clip);
    DeblurArguments a;
    a.line = OptionalBool(in, "line", a.line, vsapi);
    a.x = OptionalInt(in, "x", a.x, vsapi);
    a.y = OptionalInt(in, "y", a.y, vsapi);
    a.noise = OptionalFloat(in, "noise", a.noise, vsapi);
    a.prior = OptionalData(in, "prior", a.prior, vsapi);
    a.iter = OptionalInt(in, "iter", a.iter, vsapi);
    return MakeDeblurFilter(clip.vi.width, clip.vi.height, kBottomUp, a.line, a.x, a.y,
                            a.noise, a.prior, a.iter);
  });
}

}  // namespace

const ScriptFunctionEntry kScriptFunctions[] = {
    {"Restore",
     "clip:vnode;line:int:opt;wn:float:opt;x:int:opt;y:int:opt;scale:float:opt;fr:float:opt;",
     CreateRestore},
    {"Blur", "clip:vnode;line:int:opt;x:int:opt;y:int:opt;spike:float:opt;", CreateBlur},
    {"Deblur",
     "clip:vnode;line:int:opt;x:int:opt;y:int:opt;noise:float:opt;prior:data:opt;iter:int:opt;",
     CreateDeblur},
};
const int kScriptFunctionCount = static_cast<int>(std::size(kScriptFunctions));

}  // namespace velmo::vs
