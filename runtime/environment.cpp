#include "runtime/environment.h"

#include "runtime/call_matching.h"
#include "runtime/error.h"
#include "runtime/field_filters.h"
#include "runtime/frame.h"
#include "runtime/frame_pool.h"
#include "runtime/plugin_library.h"

#include <array>
#include <atomic>
#include <map>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace velmo {
namespace {

using EntryPoint = const char* (*)(IScriptEnvironment* env, const AVS_Linkage* linkage);
constexpr const char* kEntryPointName = "AvisynthPluginInit3";

struct Function {
  std::string name;
  std::string params;
  std::vector<Parameter> parameters;
  ApplyFunc apply;
  void* userData;
};

std::string FormatMessage(const char* fmt, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (length < 0) return std::string("(message that could not be formatted) ") + fmt;
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  return text;
}

}  // namespace

struct Environment::State {
  // Declared first so that the modules are unloaded after everything else.
  std::vector<PluginLibrary> libraries;
  mutable std::mutex mutex;  // guards libraries, functions and strings
  std::vector<Function> functions;
  std::unordered_set<std::string> strings;  // nodes: c_str() stays valid
  std::atomic<int> pitchSlack{0};
  std::mutex poolMutex;  // guards pools
  // By pixel type, width, height and slack.
  std::map<std::array<int, 4>, std::unique_ptr<FramePool>> pools;
};

Environment::Environment() : state_(std::make_unique<State>()) { RegisterFieldFilters(*this); }

Environment::~Environment() = default;

std::string Environment::LoadPlugin(const std::string& path) {
  PluginLibrary library(path);
  const auto entry = reinterpret_cast<EntryPoint>(library.Find(kEntryPointName));
  if (!entry) {
    throw Error("cannot load plugin '" + path + "': it has no entry point " + kEntryPointName);
  }
  {
    // Kept before the call: the functions it registers run the module's code.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->libraries.push_back(std::move(library));
  }
  const char* description = entry(this, AVS_linkage);
  return description ? description : "";
}

AVSValue Environment::Invoke(const std::string& name, const std::vector<Argument>& args) {
  Function function;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& functions = state_->functions;
    auto found = functions.rbegin();
    while (found != functions.rend() && !SameName(found->name, name)) ++found;
    if (found == functions.rend()) {
      throw Error("Script error: There is no function named '" + name + "'.");
    }
    function = *found;
  }
  std::vector<AVSValue> values = MatchArguments(function.name, function.parameters, args);
  for (AVSValue& value : values) {
    if (value.IsString()) value = AVSValue(SaveString(value.AsString("")));
  }
  return function.apply(AVSValue(values.data(), static_cast<int>(values.size())), function.userData,
                        this);
}

bool Environment::FunctionExists(const std::string& name) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const Function& function : state_->functions) {
    if (SameName(function.name, name)) return true;
  }
  return false;
}

std::vector<FunctionInfo> Environment::Functions() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<FunctionInfo> result;
  for (const Function& function : state_->functions) {
    result.push_back({function.name, function.params});
  }
  return result;
}

void Environment::SetPitchSlack(int bytes) {
  if (bytes < 0) throw Error("a pitch slack of " + std::to_string(bytes) + " is negative");
  state_->pitchSlack = bytes;
}

const char* Environment::SaveString(const std::string& text) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->strings.insert(text).first->c_str();
}

void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply,
                              void* user_data) {
  if (!name || !*name || !params || !apply) {
    throw Error(std::string("AddFunction: the function ") + (name ? name : "(null)") +
                " needs a name, a parameter string and an apply function");
  }
  Function function{name, params, ParseParameters(name, params), apply, user_data};
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->functions.push_back(std::move(function));
}

void Environment::ThrowError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text;
  try {
    text = FormatMessage(fmt, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  throw Error(text);
}

PVideoFrame Environment::NewVideoFrame(const VideoInfo& vi, int align) {
  return PVideoFrame(Frame::Create(vi, align, state_->pitchSlack));
}

PVideoFrame Environment::NewFrameToOverwrite(const VideoInfo& vi) {
  // Rows on cache lines, so that whole rows are copied and transformed from
  // aligned addresses.
  constexpr int kAlign = 64;
  const int slack = state_->pitchSlack;
  FramePool* pool;
  {
    std::lock_guard<std::mutex> lock(state_->poolMutex);
    std::unique_ptr<FramePool>& slot = state_->pools[{vi.pixel_type, vi.width, vi.height, slack}];
    if (!slot) slot = std::make_unique<FramePool>(vi, kAlign, slack);
    pool = slot.get();
  }
  return pool->Take();
}

void Environment::BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                         int height) {
  if (row_size <= 0 || height <= 0) return;
  if (dst_pitch == row_size && src_pitch == row_size) {
    std::memcpy(dstp, srcp, static_cast<std::size_t>(row_size) * static_cast<std::size_t>(height));
    return;
  }
  for (int r = 0; r < height; ++r) {
    std::memcpy(dstp + static_cast<std::ptrdiff_t>(r) * dst_pitch,
                srcp + static_cast<std::ptrdiff_t>(r) * src_pitch,
                static_cast<std::size_t>(row_size));
  }
}

}  // namespace velmo
