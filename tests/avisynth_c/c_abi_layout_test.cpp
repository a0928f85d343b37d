// The C interface as our declaration lays it out, against the host's numbers for Linux x86-64
// and Windows x64, which agree on every structure a plugin reads or fills: only long differs,
// and it appears in none of them. A change to avisynth_c/avisynth_c.h that moves any of these
// breaks the module in the real frame server.
#include "abi/avisynth_c.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The one difference between the two systems' data models, and why the frame structures,
// which hold longs, stay opaque here.
#if defined(_WIN32)
constexpr size_t kLongBytes = 4;
#else
constexpr size_t kLongBytes = 8;
#endif
static_assert(sizeof(long) == kLongBytes);
static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(void*) == 8 &&
              sizeof(int64_t) == 8 && sizeof(double) == 8 && sizeof(size_t) == 8);

static_assert(sizeof(AVS_Value) == 16 && alignof(AVS_Value) == 8);
static_assert(sizeof(AVS_VideoInfo) == 48 && alignof(AVS_VideoInfo) == 8);
static_assert(sizeof(AVS_FilterInfo) == 120 && alignof(AVS_FilterInfo) == 8);

struct Field {
  const char* name;
  size_t offset;
  size_t expected;
};

#define VELMO_FIELD(type, field, expected) {#type "." #field, offsetof(type, field), expected}

TEST(CAbiLayout, FieldOffsets) {
  const Field fields[] = {
      VELMO_FIELD(AVS_Value, type, 0),
      VELMO_FIELD(AVS_Value, array_size, 2),
      VELMO_FIELD(AVS_Value, d, 8),
      VELMO_FIELD(AVS_Value, d.clip, 8),
      VELMO_FIELD(AVS_Value, d.boolean, 8),
      VELMO_FIELD(AVS_Value, d.integer, 8),
      VELMO_FIELD(AVS_Value, d.floating_pt, 8),
      VELMO_FIELD(AVS_Value, d.string, 8),
      VELMO_FIELD(AVS_Value, d.array, 8),
      VELMO_FIELD(AVS_Value, d.function, 8),
      VELMO_FIELD(AVS_Value, d.longlong, 8),
      VELMO_FIELD(AVS_Value, d.double_pt, 8),
      VELMO_FIELD(AVS_VideoInfo, width, 0),
      VELMO_FIELD(AVS_VideoInfo, height, 4),
      VELMO_FIELD(AVS_VideoInfo, fps_numerator, 8),
      VELMO_FIELD(AVS_VideoInfo, fps_denominator, 12),
      VELMO_FIELD(AVS_VideoInfo, num_frames, 16),
      VELMO_FIELD(AVS_VideoInfo, pixel_type, 20),
      VELMO_FIELD(AVS_VideoInfo, audio_samples_per_second, 24),
      VELMO_FIELD(AVS_VideoInfo, sample_type, 28),
      VELMO_FIELD(AVS_VideoInfo, num_audio_samples, 32),
      VELMO_FIELD(AVS_VideoInfo, nchannels, 40),
      VELMO_FIELD(AVS_VideoInfo, image_type, 44),
      VELMO_FIELD(AVS_FilterInfo, child, 0),
      VELMO_FIELD(AVS_FilterInfo, vi, 8),
      VELMO_FIELD(AVS_FilterInfo, env, 56),
      VELMO_FIELD(AVS_FilterInfo, get_frame, 64),
      VELMO_FIELD(AVS_FilterInfo, get_parity, 72),
      VELMO_FIELD(AVS_FilterInfo, get_audio, 80),
      VELMO_FIELD(AVS_FilterInfo, set_cache_hints, 88),
      VELMO_FIELD(AVS_FilterInfo, free_filter, 96),
      VELMO_FIELD(AVS_FilterInfo, error, 104),
      VELMO_FIELD(AVS_FilterInfo, user_data, 112),
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.offset, f.expected);
  }
}

#undef VELMO_FIELD

TEST(CAbiLayout, Constants) {
  const struct {
    const char* name;
    long long value;
    long long expected;
  } constants[] = {
      {"AVS_TYPE_VOID", AVS_TYPE_VOID, 118},     {"AVS_TYPE_BOOL", AVS_TYPE_BOOL, 98},
      {"AVS_TYPE_INT", AVS_TYPE_INT, 105},       {"AVS_TYPE_LONG", AVS_TYPE_LONG, 108},
      {"AVS_TYPE_FLOAT", AVS_TYPE_FLOAT, 102},   {"AVS_TYPE_DOUBLE", AVS_TYPE_DOUBLE, 100},
      {"AVS_TYPE_STRING", AVS_TYPE_STRING, 115}, {"AVS_TYPE_CLIP", AVS_TYPE_CLIP, 99},
      {"AVS_TYPE_FUNCTION", AVS_TYPE_FUNCTION, 110},
      {"AVS_TYPE_ARRAY", AVS_TYPE_ARRAY, 97},    {"AVS_TYPE_ERROR", AVS_TYPE_ERROR, 101},
      {"AVS_IT_BFF", AVS_IT_BFF, 1},             {"AVS_IT_TFF", AVS_IT_TFF, 2},
      {"AVS_IT_FIELDBASED", AVS_IT_FIELDBASED, 4},
      {"AVS_DEFAULT_PLANE", AVS_DEFAULT_PLANE, 0},
      {"AVS_PLANAR_Y", AVS_PLANAR_Y, 1},         {"AVS_PLANAR_U", AVS_PLANAR_U, 2},
      {"AVS_PLANAR_V", AVS_PLANAR_V, 4},         {"AVS_PLANAR_A", AVS_PLANAR_A, 16},
      {"AVS_PLANAR_R", AVS_PLANAR_R, 32},        {"AVS_PLANAR_G", AVS_PLANAR_G, 64},
      {"AVS_PLANAR_B", AVS_PLANAR_B, 128},
      {"AVS_CACHE_GET_MTMODE", AVS_CACHE_GET_MTMODE, 509},
      {"AVS_MT_NICE_FILTER", AVS_MT_NICE_FILTER, 1},
      {"AVS_AEP_INTERFACE_VERSION", AVS_AEP_INTERFACE_VERSION, 8},
      {"AVS_GETPROPERROR_UNSET", AVS_GETPROPERROR_UNSET, 1},
      {"AVS_GETPROPERROR_TYPE", AVS_GETPROPERROR_TYPE, 2},
      {"AVS_GETPROPERROR_ERROR", AVS_GETPROPERROR_ERROR, 3},
      {"AVS_GETPROPERROR_INDEX", AVS_GETPROPERROR_INDEX, 4},
      {"AVS_PROPAPPENDMODE_REPLACE", AVS_PROPAPPENDMODE_REPLACE, 0},
      {"AVS_PROPAPPENDMODE_APPEND", AVS_PROPAPPENDMODE_APPEND, 1},
      {"AVS_PROPAPPENDMODE_TOUCH", AVS_PROPAPPENDMODE_TOUCH, 2},
  };
  for (const auto& c : constants) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, c.expected);
  }
}

// Values passed and returned by value through functions of the separately compiled C
// library: a value travelling in other registers or memory than the caller's compiler put it
// would come back wrong.
TEST(CAbiLayout, ValuesCrossTheLibraryByValue) {
  AVS_Value v;
  avs_set_to_float(&v, 0.25f);
  EXPECT_EQ(v.type, AVS_TYPE_FLOAT);
  EXPECT_EQ(avs_get_as_float(v), 0.25);
  AVS_Value elements[3];
  avs_set_to_int(&elements[0], -7);
  elements[1].type = AVS_TYPE_DOUBLE;
  elements[1].d.double_pt = 1e300;
  avs_set_to_string(&elements[2], "sparse");
  AVS_Value array{};
  array.type = AVS_TYPE_ARRAY;
  array.array_size = 3;
  array.d.array = elements;
  EXPECT_EQ(avs_get_array_size(array), 3);
  EXPECT_EQ(avs_get_as_int(avs_get_array_elt(array, 0)), -7);
  EXPECT_EQ(avs_get_as_float(avs_get_array_elt(array, 1)), 1e300);
  EXPECT_STREQ(avs_get_as_string(avs_get_array_elt(array, 2)), "sparse");
  AVS_Value wide{};
  wide.type = AVS_TYPE_LONG;
  wide.d.longlong = int64_t{5000000000};
  EXPECT_EQ(avs_get_as_float(wide), 5e9);
  EXPECT_EQ(avs_get_array_elt(wide, 0).d.longlong, int64_t{5000000000});
}

}  // namespace
