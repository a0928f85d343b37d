#include "avisynth_c/apply_function.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "avisynth_c/frame_filter.h"
#include "avisynth_c/host_functions.h"
#include "core/script/function_description.h"
#include "host/pixel_type.h"

namespace velmo::avs_c {
namespace {

// What a filter keeps from apply to its last frame; read-only once made, so get_frame may run
// on several threads at once.
struct FilterState {
  const FunctionDescription* function;
  PictureFormat format;
  std::unique_ptr<const ChannelFilter> filter;
  bool keepProperties;  // the host has frame properties (interface 8 or later)
};

// A clip handle released when the holder goes.
struct ClipRelease {
  const HostFunctions* host;
  void operator()(AVS_Clip* clip) const { host->avs_release_clip(clip); }
};
using ClipRef = std::unique_ptr<AVS_Clip, ClipRelease>;

// value as the parameter's type reads it, fallback when the call gave none. Numbers are read
// by their tag; a float parameter's default is rounded to single precision, as the C++
// adapter's AsFloat(float) reads it.
ArgumentValue Read(const AVS_Value& value, const ArgumentValue& fallback) {
  const ParameterType type = static_cast<ParameterType>(fallback.index());
  if (value.type == AVS_TYPE_VOID) {
    if (type == ParameterType::Float)
      return static_cast<double>(static_cast<float>(std::get<double>(fallback)));
    return fallback;
  }
  switch (type) {
    case ParameterType::Bool: return value.d.boolean != 0;
    case ParameterType::Int:
      return value.type == AVS_TYPE_LONG ? static_cast<int>(value.d.longlong) : value.d.integer;
    case ParameterType::Float:
      switch (value.type) {
        case AVS_TYPE_INT: return static_cast<double>(value.d.integer);
        case AVS_TYPE_LONG: return static_cast<double>(value.d.longlong);
        case AVS_TYPE_DOUBLE: return value.d.double_pt;
        default: return static_cast<double>(value.d.floating_pt);
      }
    case ParameterType::String:
      return std::string(value.d.string != nullptr ? value.d.string : "");
  }
  return fallback;
}

// An error value carrying message in a text the host keeps.
AVS_Value ErrorValue(AVS_ScriptEnvironment* env, const std::string& message) {
  AVS_Value error{};
  error.type = AVS_TYPE_ERROR;
  error.d.string = Host().avs_save_string(env, message.c_str(), -1);
  return error;
}

AVS_VideoFrame* AVSC_CC GetFrame(AVS_FilterInfo* fi, int n) {
  const HostFunctions& host = Host();
  const auto& state = *static_cast<const FilterState*>(fi->user_data);
  AVS_VideoFrame* source = host.avs_get_frame(fi->child, n);
  if (source == nullptr) {
    // The child's error slot is shared by every thread that uses the child, so another
    // call may clear it before the host reads it: the filter's own slot carries it too, so
    // that a null frame never goes without an error.
    const char* reason = host.avs_clip_get_error(fi->child);
    fi->error = reason != nullptr
                    ? reason
                    : host.avs_save_string(
                          fi->env, (std::string(state.function->avisynthName) +
                                    ": the frame server gave no frame " + std::to_string(n))
                                       .c_str(),
                          -1);
    return nullptr;
  }
  AVS_VideoFrame* filtered = nullptr;
  try {
    filtered = FilterFrame(host, fi->env, source, fi->vi, state.format, *state.filter,
                           state.keepProperties, state.function->avisynthName);
  } catch (const std::exception& error) {
    // Saved texts are kept once per content, so a failure on every frame does not grow.
    fi->error = host.avs_save_string(fi->env, error.what(), -1);
  }
  host.avs_release_video_frame(source);
  return filtered;
}

int AVSC_CC SetCacheHints(AVS_FilterInfo*, int cachehints, int) {
  return cachehints == AVS_CACHE_GET_MTMODE ? AVS_MT_NICE_FILTER : 0;
}

void AVSC_CC FreeFilter(AVS_FilterInfo* fi) {
  delete static_cast<FilterState*>(fi->user_data);
  fi->user_data = nullptr;
}

AVS_Value MakeFilterClip(AVS_ScriptEnvironment* env, const AVS_Value& args,
                         const FunctionDescription& function) {
  const HostFunctions& host = Host();
  const AVS_Value& child = args.d.array[0];
  const ClipRef input(host.avs_take_clip(child, env), ClipRelease{&host});
  const AVS_VideoInfo& vi = *host.avs_get_video_info(input.get());
  const avs::AvsClip clip = avs::DescribeClip(
      vi.pixel_type, vi.width, vi.height, (vi.image_type & AVS_IT_FIELDBASED) != 0, function);
  ArgumentValues values = function.defaults();
  GivenArguments given(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = Read(args.d.array[i + 1], values[i]);
    given[i] = args.d.array[i + 1].type != AVS_TYPE_VOID;
  }
  // Held until the filter owns it: a failing construction leaves nothing behind.
  const bool keepProperties =
      host.avs_new_video_frame_p != nullptr && host.avs_check_version(env, 8) == 0;
  auto state = std::make_unique<FilterState>(
      FilterState{&function, clip.format,
                  MakeCallFilter(function, values, given,
                                 {vi.width, vi.height, clip.bottomUp,
                                  ChromaOf(clip.format, vi.width, vi.height)}),
                  keepProperties});

  AVS_FilterInfo* fi = nullptr;
  const ClipRef filter(host.avs_new_c_filter(env, &fi, child, 1), ClipRelease{&host});
  if (!filter) {
    const char* reason = host.avs_get_error(env);
    ThrowFilterError("%s: the frame server made no filter: %s", function.avisynthName,
                            reason != nullptr ? reason : "no reason given");
  }
  fi->user_data = state.release();
  fi->get_frame = GetFrame;
  fi->set_cache_hints = SetCacheHints;
  fi->free_filter = FreeFilter;
  AVS_Value result{};
  host.avs_set_to_clip(&result, filter.get());  // the value's own reference
  return result;
}

}  // namespace

AVS_Value AVSC_CC ApplyScriptFunction(AVS_ScriptEnvironment* env, AVS_Value args,
                                      void* user_data) {
  const auto& function = *static_cast<const FunctionDescription*>(user_data);
  std::string message;
  try {
    return MakeFilterClip(env, args, function);
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = std::string(function.avisynthName) + ": the filter could not be made";
  }
  return ErrorValue(env, message);
}

AVS_Value AVSC_CC RefuseScriptFunction(AVS_ScriptEnvironment*, AVS_Value, void* user_data) {
  // The host may lack avs_save_string too: the refusals are the module's own texts, made once
  // per function and kept for the process.
  static std::mutex lock;
  static std::map<const void*, std::string> messages;
  const auto& function = *static_cast<const FunctionDescription*>(user_data);
  std::lock_guard<std::mutex> hold(lock);
  std::string& message = messages[user_data];
  if (message.empty()) message = std::string(function.avisynthName) + ": " + HostMissing();
  AVS_Value error{};
  error.type = AVS_TYPE_ERROR;
  error.d.string = message.c_str();
  return error;
}

}  // namespace velmo::avs_c
