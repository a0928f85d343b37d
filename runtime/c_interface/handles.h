#pragma once
// The library's handles and conversions between the C interface's types and the runtime's.

#include <avisynth.h>

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "abi/avisynth_c.h"

// An environment handle: made on the stack for an entry point or an apply call, on the heap
// for a filter's lasting one. error: the last failure of a call made through it, a text the
// environment keeps.
struct AVS_ScriptEnvironment {
  IScriptEnvironment* env;
  const char* error = nullptr;
};

// A clip handle: holds one reference to the clip.
struct AVS_Clip {
  PClip clip;
  IScriptEnvironment* env;
  const char* error = nullptr;
};

namespace velmo::c_interface {

static_assert(sizeof(AVS_Value) == sizeof(AVSValue) && alignof(AVS_Value) == alignof(AVSValue));
static_assert(sizeof(AVS_VideoInfo) == sizeof(VideoInfo));

// A frame handle is a heap-held PVideoFrame: one reference, given back by deleting it.
inline AVS_VideoFrame* GiveFrame(const PVideoFrame& frame) {
  if (!frame) return nullptr;
  return reinterpret_cast<AVS_VideoFrame*>(new PVideoFrame(frame));
}
inline const PVideoFrame& FrameOf(const AVS_VideoFrame* frame) {
  return *reinterpret_cast<const PVideoFrame*>(frame);
}
// The handle's reference, taken over; the handle is gone.
inline PVideoFrame AdoptFrame(AVS_VideoFrame* frame) {
  auto* held = reinterpret_cast<PVideoFrame*>(frame);
  PVideoFrame adopted = *held;
  delete held;
  return adopted;
}

inline VideoInfo RuntimeVideoInfo(const AVS_VideoInfo& vi) {
  VideoInfo copy;
  std::memcpy(static_cast<void*>(&copy), &vi, sizeof copy);
  return copy;
}

// The runtime's values have the C values' bytes (type, array size, payload). A C value seen
// as the runtime's, without a reference of its own: for reading only.
inline const AVSValue& BorrowValue(const AVS_Value& value) {
  return *reinterpret_cast<const AVSValue*>(&value);
}

// value as the runtime's value, holding its own reference to a clip. The runtime keeps
// numbers as ints and floats: a 64-bit integer or a double is narrowed.
AVSValue RuntimeValue(const AVS_Value& value);

// Writes into raw storage a C value with its own copy of value (a clip reference).
inline void StoreValue(AVS_Value* destination, const AVSValue& value) {
  new (destination) AVSValue(value);
}

// The failure of this thread's last avs_get_frame that failed, with the handle it went
// through. Kept whole so that a C filter's clip rethrows its child's failure as it was (the
// end of an input stays one, as through the runtime's own clips), and kept per thread since a
// handle's error slot is shared by every thread that uses it.
struct ChildFailure {
  const AVS_Clip* clip = nullptr;
  std::exception_ptr error;
};
inline ChildFailure& ThisThreadsChildFailure() {
  thread_local ChildFailure failure;
  return failure;
}

// A failure's text, kept by env, for an error slot.
inline const char* Failure(IScriptEnvironment* env, const char* what) {
  try {
    return env->SaveString(what);
  } catch (...) {
    return "the velmo runtime could not keep an error message";
  }
}

// Clears a handle's error slot. A slot is shared by every thread using the handle: one that
// is already clear is only read, so that calls that all succeed write nothing shared.
inline void ClearSlot(const char*& slot) {
  if (slot != nullptr) slot = nullptr;
}

// Runs work for a C function: its exceptions become the error slot's text and fallback is
// returned. The slot is cleared first.
template <typename Work, typename Result>
Result Guarded(const char*& slot, IScriptEnvironment* env, Result fallback, Work&& work) {
  ClearSlot(slot);
  try {
    return work();
  } catch (const std::exception& error) {
    slot = Failure(env, error.what());
  } catch (...) {
    slot = Failure(env, "unknown error");
  }
  return fallback;
}

}  // namespace velmo::c_interface
