// The frame and frame-property functions of the C interface, over the runtime's frames.
#include "runtime/c_interface/handles.h"

using velmo::c_interface::AdoptFrame;
using velmo::c_interface::FrameOf;
using velmo::c_interface::GiveFrame;
using velmo::c_interface::Guarded;
using velmo::c_interface::RuntimeVideoInfo;

namespace {

// Only reinterprets the pointer, so the runtime reads the caller's map in place and there is no
// copy to free. The setters cast for themselves because they need a mutable map.
const AVSMap* MapOf(const AVS_Map* map) { return reinterpret_cast<const AVSMap*>(map); }

// A property read reports through error, which must be given: the host aborts without it.
template <typename Read, typename Result>
Result ReadProperty(AVS_ScriptEnvironment* env, int* error, Result fallback, Read&& read) {
  // This path never enters Guarded, so it writes the slot itself. The text is a literal, which
  // lives as long as the program and needs no SaveString.
  if (error == nullptr) {
    env->error = "a frame property was read without an error pointer";
    return fallback;
  }
  // If read throws, the exception's text goes to env->error and fallback is returned. Nothing here
  // writes *error in that case, so a caller has to look at both.
  return Guarded(env->error, env->env, fallback, read);
}

}  // namespace

extern "C" {

// The returned handle owns one reference, which the caller gives back through
// avs_release_video_frame. On failure the result is null and env->error holds the text.
AVS_VideoFrame* AVSC_CC avs_new_video_frame_a(AVS_ScriptEnvironment* env,
                                              const AVS_VideoInfo* vi, int align) {
  return Guarded(env->error, env->env, static_cast<AVS_VideoFrame*>(nullptr), [&] {
    return GiveFrame(env->env->NewVideoFrame(RuntimeVideoInfo(*vi), align));
  });
}

// Goes through NewVideoFrameP, so an environment reporting interface version 6 gets null and an
// error text here, while avs_new_video_frame_a still works on it.
AVS_VideoFrame* AVSC_CC avs_new_video_frame_p(AVS_ScriptEnvironment* env,
                                              const AVS_VideoInfo* vi,
                                              const AVS_VideoFrame* prop_src) {
  return Guarded(env->error, env->env, static_cast<AVS_VideoFrame*>(nullptr), [&] {
    // The host crashes on a missing source; the runtime says so.
    if (prop_src == nullptr) env->env->ThrowError("avs_new_video_frame_p: no property source");
    // Reached only with a source: ThrowError leaves the lambda by an exception, so FrameOf never
    // dereferences null.
    return GiveFrame(env->env->NewVideoFrameP(RuntimeVideoInfo(*vi), &FrameOf(prop_src)));
  });
}

// Makes a second handle to the same frame without copying pixels. Each handle must be released
// separately.
AVS_VideoFrame* AVSC_CC avs_copy_video_frame(AVS_VideoFrame* frame) {
  return GiveFrame(FrameOf(frame));
}

// AdoptFrame deletes the handle and returns its reference as a temporary. Discarding that
// temporary at the end of the statement drops the reference.
void AVSC_CC avs_release_video_frame(AVS_VideoFrame* frame) {
  if (frame != nullptr) AdoptFrame(frame);
}

// The plane accessors take no environment and so have no slot to report through; f must be a live
// handle, since FrameOf dereferences it directly.
int AVSC_CC avs_get_pitch_p(const AVS_VideoFrame* f, int plane) {
  return FrameOf(f)->GetPitch(plane);
}
int AVSC_CC avs_get_row_size_p(const AVS_VideoFrame* f, int plane) {
  return FrameOf(f)->GetRowSize(plane);
}
int AVSC_CC avs_get_height_p(const AVS_VideoFrame* f, int plane) {
  return FrameOf(f)->GetHeight(plane);
}
const BYTE* AVSC_CC avs_get_read_ptr_p(const AVS_VideoFrame* f, int plane) {
  return FrameOf(f)->GetReadPtr(plane);
}
BYTE* AVSC_CC avs_get_write_ptr_p(const AVS_VideoFrame* f, int plane) {
  return FrameOf(f)->GetWritePtr(plane);
}
int AVSC_CC avs_is_writable(const AVS_VideoFrame* f) { return FrameOf(f)->IsWritable() ? 1 : 0; }

// The map is not a handle of its own: the caller has nothing to release for it.
const AVS_Map* AVSC_CC avs_get_frame_props_ro(AVS_ScriptEnvironment* env,
                                             const AVS_VideoFrame* f) {
  return Guarded(env->error, env->env, static_cast<const AVS_Map*>(nullptr), [&] {
    return reinterpret_cast<const AVS_Map*>(env->env->getFramePropsRO(FrameOf(f)));
  });
}

// The runtime wants a mutable PVideoFrame, which FrameOf does not give, so the handle's own one is
// passed by reference.
AVS_Map* AVSC_CC avs_get_frame_props_rw(AVS_ScriptEnvironment* env, AVS_VideoFrame* f) {
  return Guarded(env->error, env->env, static_cast<AVS_Map*>(nullptr), [&] {
    return reinterpret_cast<AVS_Map*>(
        env->env->getFramePropsRW(*reinterpret_cast<PVideoFrame*>(f)));
  });
}

// The fallback of -1 keeps a failure apart from an empty map, which has 0 keys.
int AVSC_CC avs_prop_num_keys(AVS_ScriptEnvironment* env, const AVS_Map* map) {
  return Guarded(env->error, env->env, -1, [&] { return env->env->propNumKeys(MapOf(map)); });
}

const char* AVSC_CC avs_prop_get_key(AVS_ScriptEnvironment* env, const AVS_Map* map, int index) {
  return Guarded(env->error, env->env, static_cast<const char*>(nullptr),
                 [&] { return env->env->propGetKey(MapOf(map), index); });
}

// 'u' is also the type letter for an unset property, so only env->error tells a failed call from a
// missing key.
char AVSC_CC avs_prop_get_type(AVS_ScriptEnvironment* env, const AVS_Map* map, const char* key) {
  return Guarded(env->error, env->env, 'u',
                 [&] { return env->env->propGetType(MapOf(map), key); });
}

// The fallback's type fixes the type the value passes through. With a plain 0 it would be int, and
// a property of 5000000000 would come back as 705032704.
int64_t AVSC_CC avs_prop_get_int(AVS_ScriptEnvironment* env, const AVS_Map* map,
                                 const char* key, int index, int* error) {
  return ReadProperty(env, error, int64_t{0},
                      [&] { return env->env->propGetInt(MapOf(map), key, index, error); });
}

double AVSC_CC avs_prop_get_float(AVS_ScriptEnvironment* env, const AVS_Map* map,
                                  const char* key, int index, int* error) {
  return ReadProperty(env, error, 0.0,
                      [&] { return env->env->propGetFloat(MapOf(map), key, index, error); });
}

// The fallback is 1 because a nonzero result means failure for the setters; 0 would report a
// throwing call as a success.
int AVSC_CC avs_prop_set_int(AVS_ScriptEnvironment* env, AVS_Map* map, const char* key,
                             int64_t value, int append) {
  return Guarded(env->error, env->env, 1, [&] {
    return env->env->propSetInt(reinterpret_cast<AVSMap*>(map), key, value, append);
  });
}

int AVSC_CC avs_prop_set_float(AVS_ScriptEnvironment* env, AVS_Map* map, const char* key,
                               double value, int append) {
  return Guarded(env->error, env->env, 1, [&] {
    return env->env->propSetFloat(reinterpret_cast<AVSMap*>(map), key, value, append);
  });
}

}  // extern "C"
