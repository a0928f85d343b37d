#include "vapoursynth/script_functions.h"

#include <memory>
#include <optional>
#include <string>

#include "core/filter/argument_checks.h"
#include "core/filter/channel_plan.h"
#include "core/script/function_description.h"
#include "vapoursynth/filter_node.h"
#include "vapoursynth/host_message.h"
#include "vapoursynth/input_clip.h"
#include "vapoursynth/vs_refs.h"

namespace velmo::vs {
namespace {

// The argument key as the parameter's type reads it, or fallback when the call gave none. A
// bool arrives as an int; an int out of the int range reads as the nearest int, which every
// range check then refuses.
ArgumentValue Read(const VSMap* in, const char* key, const ArgumentValue& fallback,
                   const VSAPI* vsapi) {
  int error = peSuccess;
  switch (static_cast<ParameterType>(fallback.index())) {
    case ParameterType::Bool: {
      const int64_t value = vsapi->mapGetInt(in, key, 0, &error);
      return error == peSuccess ? ArgumentValue(value != 0) : fallback;
    }
    case ParameterType::Int: {
      const int value = vsapi->mapGetIntSaturated(in, key, 0, &error);
      return error == peSuccess ? ArgumentValue(value) : fallback;
    }
    case ParameterType::Float: {
      const double value = vsapi->mapGetFloat(in, key, 0, &error);
      return error == peSuccess ? ArgumentValue(value) : fallback;
    }
    case ParameterType::String: {
      const char* value = vsapi->mapGetData(in, key, 0, &error);
      if (error != peSuccess) return fallback;
      return std::string(value, static_cast<size_t>(vsapi->mapGetDataSize(in, key, 0, &error)));
    }
  }
  return fallback;
}

}  // namespace

void VELMO_VS_CC CreateScriptFunction(const VSMap* in, VSMap* out, void* userData, VSCore* core,
                                      const VSAPI* vsapi) {
  const auto& function = *static_cast<const FunctionDescription*>(userData);
  // Required, and so present: the host has checked the call against the argument string.
  NodeRef clip(vsapi->mapGetNode(in, "clip", 0, nullptr), NodeRelease{vsapi});
  const std::string error = ErrorMessageOf(function.vapoursynthName, [&] {
    const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
    CheckConstantFormat(vi);
    const std::optional<PictureFormat> format = PictureFormatOf(vi.format);
    const std::string near = format ? SupportedNear(*format, core, vsapi) : std::string();
    std::unique_ptr<const ChannelFilter> filter;
    try {
      // The clip tells nothing of fields; its frames' own marks are checked frame by frame.
      CheckInputClip(function, format, near.c_str(), vi.width, vi.height, true);
      ArgumentValues values = function.defaults();
      GivenArguments given(values.size());
      for (size_t i = 0; i < values.size(); ++i) {
        const char* key = function.parameters[i].name;
        values[i] = Read(in, key, values[i], vsapi);
        given[i] = vsapi->mapNumElements(in, key) > 0;
      }
      const bool bottomUp =
          PlanChannels(*format, PackedRgbRows::TopDown, PlanarRgbOrder::Rgb).bottomUp;
      filter = MakeCallFilter(function, values, given,
                              {vi.width, vi.height, bottomUp, ChromaOf(*format, vi.width, vi.height)});
    } catch (const CallError& e) {
      // The core's first check refuses a format it cannot describe; name the host's format.
      if (format) throw;
      const std::string name = ": " + FormatName(vi.format, vsapi);
      throw CallError(e.what() + name, e.vapoursynthText() + name);
    }
    CreateFilterNode(out, function.vapoursynthName, std::move(clip), *format, std::move(filter),
                     function.fieldRefusal.text != nullptr, core, vsapi);
  });
  if (!error.empty()) vsapi->mapSetError(out, error.c_str());
}

}  // namespace velmo::vs
