#pragma once
/* Our declaration of the frame server's C plugin interface: the value, video-info and
 * filter-info structures (the same layout on Linux x86-64 and Windows x64, pinned by
 * tests/avisynth_c/c_abi_layout_test.cpp), the constants the module and the runtime use, and
 * the host's functions they call or provide. Plain C, so that any compiler of either system
 * lays it out alike; the handles are opaque. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every function and callback of the interface. x64 compilers ignore __stdcall: Windows x64
 * has one calling convention. */
#if defined(_WIN32)
#define AVSC_CC __stdcall
#else
#define AVSC_CC
#endif

/* The host library defines the functions with VELMO_AVSC_EXPORTS; a plugin only declares them
 * and looks them up at run time. */
#if defined(VELMO_AVSC_EXPORTS) && defined(_WIN32)
#define AVSC_API __declspec(dllexport)
#elif defined(VELMO_AVSC_EXPORTS)
#define AVSC_API __attribute__((visibility("default")))
#else
#define AVSC_API
#endif

typedef uint8_t BYTE;
typedef struct AVS_Clip AVS_Clip;
typedef struct AVS_ScriptEnvironment AVS_ScriptEnvironment;
typedef struct AVS_VideoFrame AVS_VideoFrame;
typedef struct AVS_Map AVS_Map;

/* A script value: type is a character code (the AVS_TYPE_ constants), the payload is read
 * by it. The union holds pointers and integers as well as floating types, so that a value
 * passed by value travels in integer registers on System V. */
typedef struct AVS_Value AVS_Value;
struct AVS_Value {
  short type;
  short array_size; /* elements of an array value */
  union {
    void* clip;
    char boolean;
    int integer;
    float floating_pt;
    const char* string;
    const AVS_Value* array;
    void* function;
    int64_t longlong;
    double double_pt;
  } d;
};

enum {
  AVS_TYPE_VOID = 'v',
  AVS_TYPE_BOOL = 'b',
  AVS_TYPE_INT = 'i',
  AVS_TYPE_LONG = 'l',
  AVS_TYPE_FLOAT = 'f',
  AVS_TYPE_DOUBLE = 'd',
  AVS_TYPE_STRING = 's',
  AVS_TYPE_CLIP = 'c',
  AVS_TYPE_FUNCTION = 'n',
  AVS_TYPE_ARRAY = 'a',
  AVS_TYPE_ERROR = 'e'
};

/* A clip's video description, byte for byte the C++ interface's VideoInfo. */
typedef struct AVS_VideoInfo {
  int width; /* 0: no video */
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second; /* 0: no audio */
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type; /* AVS_IT_ bits; the others carry the audio channel mask */
} AVS_VideoInfo;

enum { AVS_IT_BFF = 1, AVS_IT_TFF = 2, AVS_IT_FIELDBASED = 4 };

/* Plane ids. */
enum {
  AVS_DEFAULT_PLANE = 0,
  AVS_PLANAR_Y = 1,
  AVS_PLANAR_U = 2,
  AVS_PLANAR_V = 4,
  AVS_PLANAR_A = 16,
  AVS_PLANAR_R = 32,
  AVS_PLANAR_G = 64,
  AVS_PLANAR_B = 128
};

/* The cache-hint query for the threading mode, and the answer "nice": one instance, its
 * get_frame called from several threads at once. */
enum { AVS_CACHE_GET_MTMODE = 509, AVS_MT_NICE_FILTER = 1 };

/* avs_get_env_property's question for the interface version. */
enum { AVS_AEP_INTERFACE_VERSION = 8 };

/* Property read errors and write modes. */
enum {
  AVS_GETPROPERROR_SUCCESS = 0,
  AVS_GETPROPERROR_UNSET = 1,
  AVS_GETPROPERROR_TYPE = 2,
  AVS_GETPROPERROR_ERROR = 3,
  AVS_GETPROPERROR_INDEX = 4
};
enum { AVS_PROPAPPENDMODE_REPLACE = 0, AVS_PROPAPPENDMODE_APPEND = 1, AVS_PROPAPPENDMODE_TOUCH = 2 };

/* The plugin's side of a filter clip, inside the host's clip object. */
typedef struct AVS_FilterInfo AVS_FilterInfo;
struct AVS_FilterInfo {
  AVS_Clip* child; /* the stored child, owned by the filter */
  AVS_VideoInfo vi; /* what the filter outputs; fixed once apply returns */
  AVS_ScriptEnvironment* env; /* the filter's lasting environment handle */
  AVS_VideoFrame*(AVSC_CC* get_frame)(AVS_FilterInfo*, int n);
  int(AVSC_CC* get_parity)(AVS_FilterInfo*, int n);
  int(AVSC_CC* get_audio)(AVS_FilterInfo*, void* buf, int64_t start, int64_t count);
  int(AVSC_CC* set_cache_hints)(AVS_FilterInfo*, int cachehints, int frame_range);
  void(AVSC_CC* free_filter)(AVS_FilterInfo*);
  const char* error; /* a lasting text: the current callback failed */
  void* user_data;
};

typedef AVS_Value(AVSC_CC* AVS_ApplyFunc)(AVS_ScriptEnvironment*, AVS_Value args, void* user_data);
typedef void(AVSC_CC* AVS_ShutdownFunc)(void* user_data, AVS_ScriptEnvironment*);

/* The entry points a plugin exports: ..._init2 for a plugin that takes 64-bit values ('l',
 * 'd'), ..._init for one that gets them narrowed to 'i' and 'f'. */
typedef const char*(AVSC_CC* AVS_PluginInitFunc)(AVS_ScriptEnvironment*);

/* The host's functions. Failures are reported through the return value and the handle's
 * error text (avs_get_error, avs_clip_get_error). */
AVSC_API const char* AVSC_CC avs_get_error(AVS_ScriptEnvironment*);
AVSC_API int AVSC_CC avs_check_version(AVS_ScriptEnvironment*, int version);
AVSC_API size_t AVSC_CC avs_get_env_property(AVS_ScriptEnvironment*, int prop);
AVSC_API int AVSC_CC avs_get_cpu_flags(AVS_ScriptEnvironment*);
AVSC_API char* AVSC_CC avs_save_string(AVS_ScriptEnvironment*, const char* s, int length);
AVSC_API int AVSC_CC avs_add_function(AVS_ScriptEnvironment*, const char* name,
                                      const char* params, AVS_ApplyFunc apply, void* user_data);
AVSC_API int AVSC_CC avs_function_exists(AVS_ScriptEnvironment*, const char* name);
AVSC_API AVS_Value AVSC_CC avs_invoke(AVS_ScriptEnvironment*, const char* name, AVS_Value args,
                                      const char** arg_names);
AVSC_API void AVSC_CC avs_at_exit(AVS_ScriptEnvironment*, AVS_ShutdownFunc function,
                                  void* user_data);
AVSC_API void AVSC_CC avs_bit_blt(AVS_ScriptEnvironment*, BYTE* dstp, int dst_pitch,
                                  const BYTE* srcp, int src_pitch, int row_size, int height);

AVSC_API AVS_Clip* AVSC_CC avs_new_c_filter(AVS_ScriptEnvironment*, AVS_FilterInfo** fi,
                                            AVS_Value child, int store_child);
AVSC_API AVS_Clip* AVSC_CC avs_take_clip(AVS_Value, AVS_ScriptEnvironment*);
AVSC_API AVS_Clip* AVSC_CC avs_copy_clip(AVS_Clip*);
AVSC_API void AVSC_CC avs_release_clip(AVS_Clip*);
AVSC_API const char* AVSC_CC avs_clip_get_error(AVS_Clip*);
AVSC_API const AVS_VideoInfo* AVSC_CC avs_get_video_info(AVS_Clip*);
AVSC_API AVS_VideoFrame* AVSC_CC avs_get_frame(AVS_Clip*, int n);
AVSC_API int AVSC_CC avs_get_parity(AVS_Clip*, int n);
AVSC_API int AVSC_CC avs_set_cache_hints(AVS_Clip*, int cachehints, int frame_range);

AVSC_API AVS_VideoFrame* AVSC_CC avs_new_video_frame_a(AVS_ScriptEnvironment*,
                                                       const AVS_VideoInfo* vi, int align);
AVSC_API AVS_VideoFrame* AVSC_CC avs_new_video_frame_p(AVS_ScriptEnvironment*,
                                                       const AVS_VideoInfo* vi,
                                                       const AVS_VideoFrame* prop_src);
AVSC_API AVS_VideoFrame* AVSC_CC avs_copy_video_frame(AVS_VideoFrame*);
AVSC_API void AVSC_CC avs_release_video_frame(AVS_VideoFrame*);
AVSC_API int AVSC_CC avs_get_pitch_p(const AVS_VideoFrame*, int plane);
AVSC_API int AVSC_CC avs_get_row_size_p(const AVS_VideoFrame*, int plane);
AVSC_API int AVSC_CC avs_get_height_p(const AVS_VideoFrame*, int plane);
AVSC_API const BYTE* AVSC_CC avs_get_read_ptr_p(const AVS_VideoFrame*, int plane);
AVSC_API BYTE* AVSC_CC avs_get_write_ptr_p(const AVS_VideoFrame*, int plane);
AVSC_API int AVSC_CC avs_is_writable(const AVS_VideoFrame*);

AVSC_API const AVS_Map* AVSC_CC avs_get_frame_props_ro(AVS_ScriptEnvironment*,
                                                      const AVS_VideoFrame*);
AVSC_API AVS_Map* AVSC_CC avs_get_frame_props_rw(AVS_ScriptEnvironment*, AVS_VideoFrame*);
AVSC_API int AVSC_CC avs_prop_num_keys(AVS_ScriptEnvironment*, const AVS_Map*);
AVSC_API const char* AVSC_CC avs_prop_get_key(AVS_ScriptEnvironment*, const AVS_Map*, int index);
AVSC_API char AVSC_CC avs_prop_get_type(AVS_ScriptEnvironment*, const AVS_Map*, const char* key);
AVSC_API int64_t AVSC_CC avs_prop_get_int(AVS_ScriptEnvironment*, const AVS_Map*,
                                          const char* key, int index, int* error);
AVSC_API double AVSC_CC avs_prop_get_float(AVS_ScriptEnvironment*, const AVS_Map*,
                                           const char* key, int index, int* error);
AVSC_API int AVSC_CC avs_prop_set_int(AVS_ScriptEnvironment*, AVS_Map*, const char* key,
                                      int64_t value, int append);
AVSC_API int AVSC_CC avs_prop_set_float(AVS_ScriptEnvironment*, AVS_Map*, const char* key,
                                        double value, int append);

AVSC_API void AVSC_CC avs_copy_value(AVS_Value* dest, AVS_Value src);
AVSC_API void AVSC_CC avs_release_value(AVS_Value);
AVSC_API void AVSC_CC avs_set_to_clip(AVS_Value*, AVS_Clip*);
AVSC_API void AVSC_CC avs_set_to_error(AVS_Value*, const char* message);
AVSC_API void AVSC_CC avs_set_to_int(AVS_Value*, int);
AVSC_API void AVSC_CC avs_set_to_float(AVS_Value*, float);
AVSC_API void AVSC_CC avs_set_to_string(AVS_Value*, const char*);
AVSC_API void AVSC_CC avs_set_to_void(AVS_Value*);
AVSC_API double AVSC_CC avs_get_as_float(AVS_Value);
AVSC_API int AVSC_CC avs_get_as_int(AVS_Value);
AVSC_API const char* AVSC_CC avs_get_as_string(AVS_Value);
AVSC_API AVS_Value AVSC_CC avs_get_array_elt(AVS_Value, int index);
AVSC_API int AVSC_CC avs_get_array_size(AVS_Value);

#ifdef __cplusplus
}
#endif
