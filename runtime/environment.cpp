/*
 * Implements the script environment that plugins and the C interface call into: a function
 * registry, kept strings, pooled frames and version checks. Loading a plugin runs its entry point,
 * which registers functions through AddFunction; Invoke later finds one by name, matches the
 * arguments to its parsed parameters and calls its apply function. Everything shared sits in
 * State, where one mutex guards the registry, strings, modules and shutdown list and another
 * guards the frame pools. Neither mutex is recursive, so plugin code is called only after the lock
 * is released, as it may call straight back in. Failures are thrown as Error.
 */
#include "runtime/environment.h"

#include "runtime/call_matching.h"
#include "runtime/error.h"
#include "runtime/field_filters.h"
#include "runtime/frame.h"
#include "runtime/frame_pool.h"
#include "runtime/c_interface/c_plugin_entry.h"
#include "runtime/plugin_library.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

namespace velmo {
namespace {

using EntryPoint = const char* (*)(IScriptEnvironment* env, const AVS_Linkage* linkage);
constexpr const char* kEntryPointName = "AvisynthPluginInit3";
// The C interface's entry points, tried in this order when the C++ one is absent: the one
// that takes 64-bit values first. The runtime's values are never 64-bit, so both see alike.
constexpr const char* kCEntryPointNames[] = {"avisynth_c_plugin_init2", "avisynth_c_plugin_init"};

// The interface the runtime implements: every slot up to GetEnvProperty.
constexpr int kInterfaceVersion = 8;
// Rows of the frames inputs read into start at this alignment, so that whole rows are copied and
// transformed from aligned addresses.
constexpr int kInputFrameAlignment = 64;

// Being noreturn lets slots with a return type call this as their whole body without a return
// statement.
[[noreturn]] void Unsupported(const char* slot) {
  throw Error(std::string(slot) + " is not supported by the velmo runtime");
}

// A registered function. params keeps the declared string for Functions() to report, while
// parameters is its parsed form, which Invoke matches arguments against. userData is handed to
// apply as it came and is not owned.
struct Function {
  std::string name;
  std::string params;
  std::vector<Parameter> parameters;
  IScriptEnvironment::ApplyFunc apply;
  void* userData;
};

// Formats in two passes, measuring first and then writing. For "%d fps" with 25 the first pass
// gives 6, the string gets 6 characters, and the second pass is allowed 7 bytes, the last falling
// on the string's own terminator.
std::string FormatMessage(const char* fmt, va_list args) {
  va_list measure;
  // vsnprintf uses up the list it is given, so measuring works on a copy and args stays fresh for
  // the second pass.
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
  mutable std::mutex mutex;  // guards libraries, functions, strings and shutdown
  std::vector<Function> functions;
  std::unordered_set<std::string> strings;  // nodes: c_str() stays valid
  std::vector<std::pair<ShutdownFunc, void*>> shutdown;
  // Atomic, like interfaceVersion, so that frame requests and version checks can read it without
  // taking the mutex.
  std::atomic<int> pitchSlack{0};
  std::atomic<int> interfaceVersion{kInterfaceVersion};
  std::mutex poolMutex;  // guards pools
  // Frames released for reuse, by pixel type, width, height, slack and
  // alignment.
  std::map<std::array<int, 5>, std::unique_ptr<FramePool>> pools;
};

// The state has to exist before the field filters are registered, because registration is given
// this environment and works on it.
Environment::Environment() : state_(std::make_unique<State>()) {
  velmo_c_interface_use(AVS_linkage);
  RegisterFieldFilters(*this);
}

// Runs the shutdown functions last registered first. They receive this environment while state_ is
// still whole, since members are destroyed only after the body ends, and no lock is held, so they
// can still call methods such as SaveString.
Environment::~Environment() {
  // Before the modules whose code they may be go.
  for (auto it = state_->shutdown.rbegin(); it != state_->shutdown.rend(); ++it) {
    try {
      it->first(it->second, this);
    } catch (...) {
      // A failing shutdown function must not stop the others or escape a destructor.
    }
  }
}

// Loads a module, finds its entry point and runs it, returning the plugin's description. A module
// without an entry point is never added to the list. One whose entry point throws stays in it,
// because functions it registered before failing may still point into its code.
std::string Environment::LoadPlugin(const std::string& path) {
  PluginLibrary library(path);
  // As the host does: a module with the C++ entry point is a C++ plugin, whatever else it has.
  const auto entry = reinterpret_cast<EntryPoint>(library.Find(kEntryPointName));
  AVS_PluginInitFunc cEntry = nullptr;
  for (const char* name : kCEntryPointNames) {
    // The test on cEntry makes the first name found win, and the test on entry skips the C names
    // altogether for a C++ plugin.
    if (!entry && !cEntry) cEntry = reinterpret_cast<AVS_PluginInitFunc>(library.Find(name));
  }
  if (!entry && !cEntry) {
    throw Error("cannot load plugin '" + path + "': it has no entry point " + kEntryPointName);
  }
  {
    // Kept before the call: the functions it registers run the module's code.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->libraries.push_back(std::move(library));
  }
  // Called after the lock is released: the entry point registers functions through AddFunction,
  // which takes the same mutex. A null description becomes an empty string.
  const char* description = entry ? entry(this, AVS_linkage) : velmo_c_plugin_enter(this, cEntry);
  return description ? description : "";
}

// Calls the function of that name, ignoring ASCII case. Arguments are matched and checked before
// apply runs, so a mismatch throws without entering the plugin.
AVSValue Environment::Invoke(const std::string& name, const std::vector<Argument>& args) {
  Function function;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& functions = state_->functions;
    // Searches from the newest registration back, so a later function hides an earlier one of the
    // same name.
    auto found = functions.rbegin();
    while (found != functions.rend() && !SameName(found->name, name)) ++found;
    if (found == functions.rend()) {
      throw Error("Script error: There is no function named '" + name + "'.");
    }
    // Copied because another thread, or apply itself, may add functions once the lock is released,
    // and a growing vector moves its elements.
    function = *found;
  }
  std::vector<AVSValue> values = MatchArguments(function.name, function.parameters, args);
  for (AVSValue& value : values) {
    // A string value only points at its characters. Saving them lets the function keep the pointer
    // after the caller's text is gone.
    if (value.IsString()) value = AVSValue(SaveString(value.AsString("")));
  }
  // The array value refers to the elements of values rather than copying them, so the vector must
  // outlive the call to apply.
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

// Returns copies in registration order, so the caller can walk them without the lock. A name
// registered twice appears twice.
std::vector<FunctionInfo> Environment::Functions() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<FunctionInfo> result;
  for (const Function& function : state_->functions) {
    result.push_back({function.name, function.params});
  }
  return result;
}

// Affects only frames requested afterwards. The slack is part of the pool key, so frames of the
// old layout are not handed out for the new one.
void Environment::SetPitchSlack(int bytes) {
  if (bytes < 0) throw Error("a pitch slack of " + std::to_string(bytes) + " is negative");
  state_->pitchSlack = bytes;
}

// Equal texts share one stored copy. Nothing is erased, so the pointer stays valid until the
// environment is destroyed, and each distinct text takes memory until then.
const char* Environment::SaveString(const std::string& text) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->strings.insert(text).first->c_str();
}

// Version 6 makes the environment act as an older host: RequireInterface8 then rejects the newer
// slots, and CheckVersion rejects modules that ask for more than 6.
void Environment::SetInterfaceVersion(int version) {
  if (version != 6 && version != kInterfaceVersion) {
    throw Error("the runtime reports interface version 6 or " +
                std::to_string(kInterfaceVersion) + ", not " + std::to_string(version));
  }
  state_->interfaceVersion = version;
}

void Environment::RequireInterface8(const char* slot) const {
  if (state_->interfaceVersion < 8) {
    throw Error(std::string(slot) + " was called on an environment of interface version " +
                std::to_string(state_->interfaceVersion.load()) + ", which has no such slot");
  }
}

int Environment::GetCPUFlags() { return 0; }

// The copy is shared with equal texts and must not be written; the slot's type is the host's.
char* Environment::SaveString(const char* s, int length) {
  if (!s) return nullptr;
  // A negative length means up to the terminator; otherwise exactly that many characters are
  // taken, so "hello" with 3 is kept as "hel".
  const std::string text = length < 0 ? std::string(s) : std::string(s, static_cast<std::size_t>(length));
  return const_cast<char*>(SaveString(text));
}

char* Environment::Sprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char* text = nullptr;
  // va_end has to run on both paths, since formatting or saving the text can throw.
  try {
    text = VSprintf(fmt, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return text;
}

char* Environment::VSprintf(const char* fmt, va_list val) {
  return const_cast<char*>(SaveString(FormatMessage(fmt, val)));
}

// Adds a function without looking for an existing one of that name; Invoke picks the newest.
void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply,
                              void* user_data) {
  if (!name || !*name || !params || !apply) {
    throw Error(std::string("AddFunction: the function ") + (name ? name : "(null)") +
                " needs a name, a parameter string and an apply function");
  }
  // Parsed before the lock is taken, so a malformed parameter string throws with the registry
  // unchanged.
  Function function{name, params, ParseParameters(name, params), apply, user_data};
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->functions.push_back(std::move(function));
}

bool Environment::FunctionExists(const char* name) {
  return name && static_cast<const Environment*>(this)->FunctionExists(std::string(name));
}

// Turns the host's form of a call into an argument list. An array gives one argument per element,
// a single defined value gives one, and an undefined value gives none. When arg_names is given it
// must have an entry for each argument; a null entry, like an empty one, means positional.
AVSValue Environment::Invoke(const char* name, const AVSValue args, const char* const* arg_names) {
  if (!name) throw Error("Invoke: no function name was given");
  std::vector<Argument> arguments;
  const int count = args.IsArray() ? args.ArraySize() : args.Defined() ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    const char* argName = arg_names ? arg_names[i] : nullptr;
    arguments.push_back({argName ? argName : "", args.IsArray() ? args[i] : args});
  }
  return Invoke(std::string(name), arguments);
}

AVSValue Environment::GetVar(const char* name) {
  throw Error(std::string("GetVar: there is no variable named '") + (name ? name : "(null)") +
              "': the velmo runtime keeps no script variables");
}
bool Environment::SetVar(const char*, const AVSValue&) { Unsupported("SetVar"); }
bool Environment::SetGlobalVar(const char*, const AVSValue&) { Unsupported("SetGlobalVar"); }
void Environment::PushContext(int) { Unsupported("PushContext"); }
void Environment::PopContext() { Unsupported("PopContext"); }

// Always leaves by an exception, so code after a call to it does not run. The message is formatted
// first because va_end must come before the throw.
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

// Finds or makes the pool for one frame layout. Infos that differ only in something like the frame
// count share a pool, since only pixel type, size, slack and alignment form the key.
FramePool& Environment::PoolFor(const VideoInfo& vi, int align) {
  const int slack = state_->pitchSlack;
  std::lock_guard<std::mutex> lock(state_->poolMutex);
  std::unique_ptr<FramePool>& slot =
      state_->pools[{vi.pixel_type, vi.width, vi.height, slack, align}];
  if (!slot) slot = std::make_unique<FramePool>(vi, align, slack);
  // The reference outlives the lock: each pool is held by its own pointer, so it does not move
  // when the map grows, and no pool is removed while the environment is in use.
  return *slot;
}

PVideoFrame Environment::NewVideoFrame(const VideoInfo& vi, int align) {
  return PoolFor(vi, align).Take();
}

PVideoFrame Environment::NewFrameToOverwrite(const VideoInfo& vi) {
  return NewVideoFrame(vi, kInputFrameAlignment);
}

// Wraps the lender's picture as a frame without copying it, handing lender to the frame along with
// the memory it covers. The result may be empty, so the caller must test it.
PVideoFrame Environment::BorrowFrame(const VideoInfo& vi, const BYTE* picture,
                                     std::shared_ptr<const void> lender) {
  // With a slack set no frame is borrowed, and the caller gets an empty handle instead of an
  // error.
  if (state_->pitchSlack > 0) return PVideoFrame();
  // Its copies (MakeWritable) come from the pool of frames it was made to look like.
  return PVideoFrame(Frame::Borrow(vi, kInputFrameAlignment, picture, std::move(lender),
                                   &PoolFor(vi, kInputFrameAlignment)));
}

// Returns true only when a copy was made. The handle then refers to the new frame, so pointers
// taken from the old one must be fetched again.
bool Environment::MakeWritable(PVideoFrame* pvf) {
  if (!pvf || !*pvf) throw Error("MakeWritable: there is no frame");
  if ((*pvf)->IsWritable()) return false;
  *pvf = AsFrame(*pvf->operator->()).Clone();
  return true;
}

void Environment::BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                         int height) {
  if (row_size < 0 || height < 0) {
    throw Error("BitBlt: a row size of " + std::to_string(row_size) + " and a height of " +
                std::to_string(height) + " cannot be copied");
  }
  if (row_size == 0 || height == 0) return;
  // With both pitches equal to the row size there are no gaps between rows, so one copy covers the
  // picture. Otherwise bytes past row_size are left alone in the destination.
  if (dst_pitch == row_size && src_pitch == row_size) {
    std::memcpy(dstp, srcp, static_cast<std::size_t>(row_size) * static_cast<std::size_t>(height));
    return;
  }
  // Offsets are computed in ptrdiff_t because row times pitch can pass the range of int: row 40000
  // at a pitch of 60000 is 2400000000. A negative pitch steps backwards through memory.
  for (int r = 0; r < height; ++r) {
    std::memcpy(dstp + static_cast<std::ptrdiff_t>(r) * dst_pitch,
                srcp + static_cast<std::ptrdiff_t>(r) * src_pitch,
                static_cast<std::size_t>(row_size));
  }
}

void Environment::AtExit(ShutdownFunc function, void* user_data) {
  if (!function) throw Error("AtExit: no function was given");
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->shutdown.emplace_back(function, user_data);
}

// Passes for any version up to the reported one: with 8 reported, a module asking for 6 is
// accepted, while with 6 reported one asking for 8 is refused.
void Environment::CheckVersion(int version) {
  const int provided = state_->interfaceVersion;
  if (version > provided) {
    throw Error("this module needs interface version " + std::to_string(version) +
                "; the velmo runtime provides " + std::to_string(provided));
  }
}

PVideoFrame Environment::Subframe(PVideoFrame, int, int, int, int) { Unsupported("Subframe"); }
int Environment::SetMemoryMax(int) { Unsupported("SetMemoryMax"); }
int Environment::SetWorkingDir(const char*) { Unsupported("SetWorkingDir"); }
void* Environment::ManageCache(int, void*) { Unsupported("ManageCache"); }
bool Environment::PlanarChromaAlignment(PlanarChromaAlignmentMode) {
  Unsupported("PlanarChromaAlignment");
}
PVideoFrame Environment::SubframePlanar(PVideoFrame, int, int, int, int, int, int, int) {
  Unsupported("SubframePlanar");
}
void Environment::DeleteScriptEnvironment() { Unsupported("DeleteScriptEnvironment"); }
void Environment::ApplyMessage(PVideoFrame*, const VideoInfo&, const char*, int, int, int, int) {
  Unsupported("ApplyMessage");
}
const AVS_Linkage* Environment::GetAVSLinkage() { return AVS_linkage; }
// With no script variables kept, every lookup comes out as not found, so the default is the answer
// where GetVar has to throw.
AVSValue Environment::GetVarDef(const char*, const AVSValue& def) { return def; }

PVideoFrame Environment::SubframePlanarA(PVideoFrame, int, int, int, int, int, int, int, int) {
  RequireInterface8("SubframePlanarA");
  Unsupported("SubframePlanarA");
}

// A null prop_src just means no properties to take over, while a pointer to an empty handle is an
// error, raised before a frame is taken from the pool.
PVideoFrame Environment::NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src,
                                        int align) {
  RequireInterface8("NewVideoFrameP");
  if (prop_src && !*prop_src) throw Error("NewVideoFrameP: the property source is an empty handle");
  PVideoFrame frame = NewVideoFrame(vi, align);
  if (prop_src) AsFrame(*frame.operator->()).Properties() = AsFrame(*prop_src->operator->()).Properties();
  return frame;
}

// The interface version given is the reported one, which SetInterfaceVersion may have changed, so
// it agrees with what CheckVersion accepts. Unknown properties throw rather than return 0, which
// is a real answer for the bugfix number.
size_t Environment::GetEnvProperty(AvsEnvProperty prop) {
  RequireInterface8("GetEnvProperty");
  switch (prop) {
    case AEP_INTERFACE_VERSION: return static_cast<size_t>(state_->interfaceVersion.load());
    case AEP_INTERFACE_BUGFIX: return 0;
  }
  throw Error("GetEnvProperty: the velmo runtime does not know property " +
              std::to_string(static_cast<int>(prop)));
}

}  // namespace velmo
