#pragma once
// The host's C functions the module calls, looked up at run time in the host library the
// process has already loaded: nothing of the host is linked, so a host that lacks a function
// still loads the module, and the module says what is missing instead of crashing.

#include <string>

#include "abi/avisynth_c.h"

// Every function the module cannot do without, in one list: X(name) for each.
#define VELMO_HOST_FUNCTIONS(X) \
  X(avs_add_function)           \
  X(avs_get_error)              \
  X(avs_check_version)          \
  X(avs_save_string)            \
  X(avs_take_clip)              \
  X(avs_release_clip)           \
  X(avs_get_video_info)         \
  X(avs_new_c_filter)           \
  X(avs_set_to_clip)            \
  X(avs_get_frame)              \
  X(avs_clip_get_error)         \
  X(avs_release_video_frame)    \
  X(avs_new_video_frame_a)      \
  X(avs_get_pitch_p)            \
  X(avs_get_row_size_p)         \
  X(avs_get_height_p)           \
  X(avs_get_read_ptr_p)         \
  X(avs_get_write_ptr_p)        \
  X(avs_bit_blt)

namespace velmo::avs_c {

struct HostFunctions {
#define VELMO_HOST_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
  VELMO_HOST_FUNCTIONS(VELMO_HOST_FUNCTION_POINTER)
#undef VELMO_HOST_FUNCTION_POINTER
  // Interface 8 and later: a new frame with the properties of another. Null on an older host.
  decltype(&::avs_new_video_frame_p) avs_new_video_frame_p = nullptr;
};

// The host's functions, looked up once for the process in the already loaded host library
// (libavisynth.so.11 on Linux, AviSynth.dll on Windows). Every pointer is set when
// missing() is empty; otherwise missing() says, in a sentence without the function's name in
// front, what the host lacks, and only the functions found are set. Safe to call from several
// threads; the library stays referenced while the module is loaded.
const HostFunctions& Host();
const std::string& HostMissing();

}  // namespace velmo::avs_c
