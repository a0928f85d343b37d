#include "host/apply_function.h"

#include <memory>

#include "core/filter/channel_plan.h"
#include "core/script/function_description.h"
#include "host/channel_filter_clip.h"
#include "host/host_errors.h"
#include "host/input_clip.h"

namespace velmo::avs {

namespace {


// value as the parameter's type reads it, fallback when the call gave none.
ArgumentValue Read(const AVSValue& value, const ArgumentValue& fallback) {
  switch (static_cast<ParameterType>(fallback.index())) {
    case ParameterType::Bool: return value.AsBool(std::get<bool>(fallback));
    case ParameterType::Int: return value.AsInt(std::get<int>(fallback));
    case ParameterType::Float: return value.AsFloat(static_cast<float>(std::get<double>(fallback)));
    case ParameterType::String: {
      const char* text = value.AsString(std::get<std::string>(fallback).c_str());
      return std::string(text != nullptr ? text : "");
    }
  }
  return fallback;
}

}  // namespace

AVSValue ApplyScriptFunction(AVSValue args, void* user_data, IScriptEnvironment* env) {
  const auto& function = *static_cast<const FunctionDescription*>(user_data);
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  return ReportingFilterErrors(env, [&]() -> AVSValue {
    const AvsClip input = DescribeClip(vi, function);
    ArgumentValues values = function.defaults();
    GivenArguments given(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      const AVSValue& arg = args[static_cast<int>(i) + 1];
      values[i] = Read(arg, values[i]);
      given[i] = arg.Defined();
    }
    // Held until the clip is whole: a failing construction leaves nothing behind.
    auto clip = std::make_unique<ChannelFilterClip>(
        args[0].AsClip(), input.format,
        MakeCallFilter(function, values, given,
                       {vi.width, vi.height, input.bottomUp,
                        velmo::ChromaOf(input.format, vi.width, vi.height)}));
    return clip.release();
  });
}

}  // namespace velmo::avs
