// The environment's functions of the C interface, over the runtime's IScriptEnvironment.
#include <memory>
#include <string>
#include <vector>

#include "runtime/c_interface/c_filter_clip.h"
#include "runtime/c_interface/c_plugin_entry.h"
#include "runtime/c_interface/handles.h"

using velmo::c_interface::Guarded;
using velmo::c_interface::RuntimeValue;
using velmo::c_interface::StoreValue;

// This library's own view of the runtime's table; every PClip, PVideoFrame and AVSValue here
// goes through it.
const AVS_Linkage* AVS_linkage = nullptr;

namespace {

// A function a C plugin registered.
struct CFunction {
  AVS_ApplyFunc apply;
  void* userData;
};

// The runtime's apply function for every C function: the plugin reads the arguments in
// place (a C value has the runtime value's bytes); an error value fails the call with its
// text; any other result is copied and then released, as the host does.
AVSValue CallCFunction(AVSValue args, void* record, IScriptEnvironment* env) {
  const auto& function = *static_cast<const CFunction*>(record);
  // Lives for this call only; a filter made during it keeps its own lasting handle in CFilterClip.
  AVS_ScriptEnvironment handle{env};
  AVS_Value arguments;
  // A plain byte copy adds no references: args still owns the values and keeps them alive until
  // the plugin returns.
  std::memcpy(static_cast<void*>(&arguments), static_cast<const void*>(&args), sizeof arguments);
  AVS_Value result = function.apply(&handle, arguments, function.userData);
  if (result.type == AVS_TYPE_ERROR) {
    // The text may be handle's own error, passed on from avs_invoke, so it is read while handle is
    // still alive.
    env->ThrowError("%s", result.d.string != nullptr ? result.d.string : "(no message)");
  }
  // Copied before the release, which may drop the last reference the plugin held on a clip.
  AVSValue value = RuntimeValue(result);
  avs_release_value(result);
  if (value.IsClip()) {
    // The plugin may have edited its AVS_FilterInfo after avs_new_c_filter returned, and until
    // Seal runs the clip still reports the video info it was built with. Clips of other classes
    // fail the cast and stay as they are.
    if (auto* filter = dynamic_cast<velmo::c_interface::CFilterClip*>(value.AsClip().operator->()))
      filter->Seal();
  }
  return value;
}

template <typename Record>
void DeleteRecord(void* record, IScriptEnvironment*) {
  // The cast restores the type that AtExit's void pointer lost, which delete needs.
  delete static_cast<Record*>(record);
}

// A function registered with avs_at_exit.
struct CShutdown {
  AVS_ShutdownFunc function;
  void* userData;
};

void CallCShutdown(void* record, IScriptEnvironment* env) {
  // Takes ownership first, so the record is freed even when the function throws.
  const std::unique_ptr<CShutdown> shutdown(static_cast<CShutdown*>(record));
  AVS_ScriptEnvironment handle{env};
  shutdown->function(shutdown->userData, &handle);
}

}  // namespace

extern "C" {

void velmo_c_interface_use(const AVS_Linkage* linkage) {
  // The first table stays; calls from later environments change nothing.
  if (AVS_linkage == nullptr) AVS_linkage = linkage;
}

const char* velmo_c_plugin_enter(IScriptEnvironment* env, AVS_PluginInitFunc entry) {
  AVS_ScriptEnvironment handle{env};
  return entry(&handle);
}

const char* AVSC_CC avs_get_error(AVS_ScriptEnvironment* env) { return env->error; }

int AVSC_CC avs_check_version(AVS_ScriptEnvironment* env, int version) {
  return Guarded(env->error, env->env, -1, [&] {
    env->env->CheckVersion(version);
    return 0;
  });
}

size_t AVSC_CC avs_get_env_property(AVS_ScriptEnvironment* env, int prop) {
  return Guarded(env->error, env->env, size_t{0}, [&] {
    return env->env->GetEnvProperty(static_cast<AvsEnvProperty>(prop));
  });
}

int AVSC_CC avs_get_cpu_flags(AVS_ScriptEnvironment* env) { return env->env->GetCPUFlags(); }

char* AVSC_CC avs_save_string(AVS_ScriptEnvironment* env, const char* s, int length) {
  return Guarded(env->error, env->env, static_cast<char*>(nullptr),
                 [&] { return env->env->SaveString(s, length); });
}

int AVSC_CC avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params,
                             AVS_ApplyFunc apply, void* user_data) {
  return Guarded(env->error, env->env, -1, [&] {
    // Freed here if AddFunction throws. Once that succeeds, the registered function points at the
    // record, so ownership is given up before AtExit runs: were AtExit to throw, freeing the
    // record would leave CallCFunction with a dangling pointer.
    auto record = std::make_unique<CFunction>(CFunction{apply, user_data});
    env->env->AddFunction(name, params, CallCFunction, record.get());
    // Freed with the environment, after the last call.
    env->env->AtExit(DeleteRecord<CFunction>, record.release());
    return 0;
  });
}

int AVSC_CC avs_function_exists(AVS_ScriptEnvironment* env, const char* name) {
  return Guarded(env->error, env->env, 0, [&] { return env->env->FunctionExists(name) ? 1 : 0; });
}

AVS_Value AVSC_CC avs_invoke(AVS_ScriptEnvironment* env, const char* name, AVS_Value args,
                             const char** arg_names) {
  AVS_Value result{};
  result.type = AVS_TYPE_VOID;
  Guarded(env->error, env->env, 0, [&] {
    std::vector<AVSValue> values;
    // An array is spread into separate arguments, a void value means none, and any other value
    // becomes the single argument. An array of two values thus calls the function with two
    // arguments, a lone clip with one.
    if (args.type == AVS_TYPE_ARRAY) {
      for (int i = 0; i < args.array_size; ++i) values.push_back(RuntimeValue(args.d.array[i]));
    } else if (args.type != AVS_TYPE_VOID) {
      values.push_back(RuntimeValue(args));
    }
    const AVSValue called = env->env->Invoke(
        name, AVSValue(values.data(), static_cast<int>(values.size())), arg_names);
    StoreValue(&result, called);
    return 0;
  });
  // Guarded's result is 0 on success and on failure alike, so the error slot decides. The string
  // is not copied: it is the handle's own text, to be read before a later call on the handle
  // replaces it.
  if (env->error != nullptr) {
    result.type = AVS_TYPE_ERROR;
    result.d.string = env->error;
  }
  return result;
}

void AVSC_CC avs_at_exit(AVS_ScriptEnvironment* env, AVS_ShutdownFunc function,
                         void* user_data) {
  Guarded(env->error, env->env, 0, [&] {
    auto record = std::make_unique<CShutdown>(CShutdown{function, user_data});
    env->env->AtExit(CallCShutdown, record.get());
    // Given up only once AtExit has accepted it. Unlike in avs_add_function, nothing else points
    // at the record if AtExit throws, so it can be freed then.
    record.release();
    return 0;
  });
}

void AVSC_CC avs_bit_blt(AVS_ScriptEnvironment* env, BYTE* dstp, int dst_pitch,
                         const BYTE* srcp, int src_pitch, int row_size, int height) {
  // The 0 only gives Guarded a value to return; the caller learns of a failure through
  // avs_get_error.
  Guarded(env->error, env->env, 0, [&] {
    env->env->BitBlt(dstp, dst_pitch, srcp, src_pitch, row_size, height);
    return 0;
  });
}

}  // extern "C"
