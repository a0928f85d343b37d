// A frame server's C library that lacks avs_get_pitch_p, as hosts older than those the module
// runs on do: it records what a plugin registers, and has every other function the module
// looks up as a name only (the module never calls them when one is missing). Built under the
// host's soname, so that the module finds it loaded. Plain pointers stand for the handles:
// the module sees the same calls.
#include "tests/avisynth_c/fake_host.h"

namespace {

std::vector<FakeRegistration> registrations;

}  // namespace

extern "C" {

const std::vector<FakeRegistration>* fake_host_registrations() { return &registrations; }

int avs_add_function(void*, const char* name, const char* params, void* apply,
                     void* user_data) {
  registrations.push_back({name, params, apply, user_data});
  return 0;
}

#define VELMO_FAKE_HOST_NAME(name) \
  void name() {}
VELMO_FAKE_HOST_NAME(avs_get_error)
VELMO_FAKE_HOST_NAME(avs_check_version)
VELMO_FAKE_HOST_NAME(avs_save_string)
VELMO_FAKE_HOST_NAME(avs_take_clip)
VELMO_FAKE_HOST_NAME(avs_release_clip)
VELMO_FAKE_HOST_NAME(avs_get_video_info)
VELMO_FAKE_HOST_NAME(avs_new_c_filter)
VELMO_FAKE_HOST_NAME(avs_set_to_clip)
VELMO_FAKE_HOST_NAME(avs_get_frame)
VELMO_FAKE_HOST_NAME(avs_clip_get_error)
VELMO_FAKE_HOST_NAME(avs_release_video_frame)
VELMO_FAKE_HOST_NAME(avs_new_video_frame_a)
VELMO_FAKE_HOST_NAME(avs_get_row_size_p)
VELMO_FAKE_HOST_NAME(avs_get_height_p)
VELMO_FAKE_HOST_NAME(avs_get_read_ptr_p)
VELMO_FAKE_HOST_NAME(avs_get_write_ptr_p)
VELMO_FAKE_HOST_NAME(avs_bit_blt)
#undef VELMO_FAKE_HOST_NAME
}
