// Declarations of the frame server's class-based plugin interface (version 6),
// limited to what Velmo's module uses.
//
// Virtual methods are called through the objects' own tables. Every
// non-virtual method (frame geometry, value conversions, handle reference
// counting, VideoInfo tests) is an inline call through the AVS_Linkage table
// that the host passes to the plugin's entry point, so a plugin never links
// against the host. The plugin defines the global AVS_linkage and stores the
// table there before it calls anything else.
#ifndef VELMO_HOST_AVISYNTH_H
#define VELMO_HOST_AVISYNTH_H

#include <atomic>
#include <cstdint>

enum { AVISYNTH_INTERFACE_VERSION = 6 };

// Plane selectors; 0 is the default plane (the whole picture of an
// interleaved format, the luma of a planar one).
enum {
  PLANAR_Y = 1 << 0,
  PLANAR_U = 1 << 1,
  PLANAR_V = 1 << 2,
  PLANAR_ALIGNED = 1 << 3,
  PLANAR_A = 1 << 4,
  PLANAR_R = 1 << 5,
  PLANAR_G = 1 << 6,
  PLANAR_B = 1 << 7
};

typedef unsigned char BYTE;

class IClip;
class PClip;
class PVideoFrame;
class VideoFrame;
class AVSValue;
class IScriptEnvironment;
struct VideoInfo;
struct AVS_Linkage;

// The host's table, set by the plugin's entry point; defined by the plugin.
extern const AVS_Linkage* AVS_linkage;

// A clip's video description. The fields are plain data; the tests are
// answered by the host, which alone knows how pixel_type and image_type are
// encoded.
struct VideoInfo {
  int width;
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second;
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type;

  bool IsPlanar() const;
  bool IsRGB() const;
  bool IsRGB32() const;
  bool IsYUV() const;
  bool IsYUY2() const;
  bool IsY8() const;
  bool IsFieldBased() const;
  // Bytes taken by that many pixels of the first plane.
  int BytesFromPixels(int pixels) const;
};

// A picture owned by the host. Pointers address the first row in memory
// (RGB pictures are stored bottom-up); pitch is the distance between rows.
class VideoFrame {
 public:
  int GetPitch(int plane = 0) const;
  int GetRowSize(int plane = 0) const;
  int GetHeight(int plane = 0) const;
  const BYTE* GetReadPtr(int plane = 0) const;
  BYTE* GetWritePtr(int plane = 0) const;

 protected:
  VideoFrame() = default;
  ~VideoFrame() = default;
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;
};

// Reference-counted handle to a frame.
class PVideoFrame {
 public:
  PVideoFrame();
  PVideoFrame(VideoFrame* frame);
  PVideoFrame(const PVideoFrame& other);
  PVideoFrame& operator=(const PVideoFrame& other);
  ~PVideoFrame();

  VideoFrame* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }

 private:
  VideoFrame* p;
};

// A clip: a source of frames. Objects are owned by the host through PClip
// handles; the last handle released destroys the clip.
class IClip {
 public:
  IClip() : refcnt(0) {}
  virtual int GetVersion() { return AVISYNTH_INTERFACE_VERSION; }
  virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool GetParity(int n) = 0;
  virtual void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
  virtual int SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& GetVideoInfo() = 0;
  virtual ~IClip() {}

 private:
  IClip(const IClip&) = delete;
  IClip& operator=(const IClip&) = delete;
  friend struct ClipReferenceCount;  // the host's access to the count
  std::atomic<long> refcnt;
};

// Reference-counted handle to a clip.
class PClip {
 public:
  PClip();
  PClip(IClip* clip);
  PClip(const PClip& other);
  PClip& operator=(const PClip& other);
  ~PClip();

  IClip* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }

 private:
  IClip* p;
};

// A script value: undefined, clip, bool, int, float, string or array.
class AVSValue {
 public:
  AVSValue();
  AVSValue(IClip* clip);
  AVSValue(const PClip& clip);
  AVSValue(bool b);
  AVSValue(int i);
  AVSValue(float f);
  AVSValue(double f);
  AVSValue(const char* s);
  // An array that refers to, and does not own, size values at a.
  AVSValue(const AVSValue* a, int size);
  AVSValue(const AVSValue& other);
  AVSValue& operator=(const AVSValue& other);
  ~AVSValue();

  bool Defined() const;
  bool IsClip() const;
  bool IsBool() const;
  bool IsInt() const;
  bool IsFloat() const;
  bool IsString() const;
  bool IsArray() const;

  // Each returns the value, or def when the value is undefined.
  PClip AsClip() const;
  bool AsBool(bool def) const;
  int AsInt(int def) const;
  double AsFloat(float def) const;
  const char* AsString(const char* def) const;

  int ArraySize() const;
  const AVSValue& operator[](int index) const;

 private:
  friend struct AVSValueAccess;  // the host's access to the contents
  short type;
  short array_size;
  union {
    IClip* clip;
    bool boolean;
    int integer;
    float floating_pt;
    const char* string;
    const AVSValue* array;
  };
};

// Called for each script call of a registered function, with its arguments
// by position in parameter-string order (an omitted one undefined).
typedef AVSValue (*ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);

class IScriptEnvironment {
 public:
  virtual ~IScriptEnvironment() {}
  virtual void AddFunction(const char* name, const char* params, ApplyFunc apply,
                           void* user_data) = 0;
  // Formats printf-style and fails the current script call with that text.
  [[noreturn]] virtual void ThrowError(const char* fmt, ...) = 0;
  virtual PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) = 0;
  virtual void BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                      int height) = 0;
};

// A filter that passes everything of its child through unless it overrides it.
class GenericVideoFilter : public IClip {
 public:
  GenericVideoFilter(PClip _child) : child(_child) { vi = child->GetVideoInfo(); }
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
  bool GetParity(int n) override { return child->GetParity(n); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    child->GetAudio(buf, start, count, env);
  }
  int SetCacheHints(int, int) override { return 0; }
  const VideoInfo& GetVideoInfo() override { return vi; }

 protected:
  PClip child;
  VideoInfo vi;
};

// The host's implementations of the non-virtual methods above.
struct AVS_Linkage {
  int Size;  // sizeof(AVS_Linkage) of the host

  bool (*VideoInfo_IsPlanar)(const VideoInfo* vi);
  bool (*VideoInfo_IsRGB)(const VideoInfo* vi);
  bool (*VideoInfo_IsRGB32)(const VideoInfo* vi);
  bool (*VideoInfo_IsYUV)(const VideoInfo* vi);
  bool (*VideoInfo_IsYUY2)(const VideoInfo* vi);
  bool (*VideoInfo_IsY8)(const VideoInfo* vi);
  bool (*VideoInfo_IsFieldBased)(const VideoInfo* vi);
  int (*VideoInfo_BytesFromPixels)(const VideoInfo* vi, int pixels);

  int (*VideoFrame_GetPitch)(const VideoFrame* f, int plane);
  int (*VideoFrame_GetRowSize)(const VideoFrame* f, int plane);
  int (*VideoFrame_GetHeight)(const VideoFrame* f, int plane);
  const BYTE* (*VideoFrame_GetReadPtr)(const VideoFrame* f, int plane);
  BYTE* (*VideoFrame_GetWritePtr)(const VideoFrame* f, int plane);
  void (*VideoFrame_AddRef)(VideoFrame* f);
  void (*VideoFrame_Release)(VideoFrame* f);

  void (*IClip_AddRef)(IClip* c);
  void (*IClip_Release)(IClip* c);

  void (*AVSValue_FromClip)(AVSValue* v, IClip* c);
  void (*AVSValue_FromBool)(AVSValue* v, bool b);
  void (*AVSValue_FromInt)(AVSValue* v, int i);
  void (*AVSValue_FromFloat)(AVSValue* v, float f);
  void (*AVSValue_FromString)(AVSValue* v, const char* s);
  void (*AVSValue_FromArray)(AVSValue* v, const AVSValue* a, int size);
  void (*AVSValue_MakeUndefined)(AVSValue* v);
  void (*AVSValue_Copy)(AVSValue* v, const AVSValue* other);
  void (*AVSValue_Release)(AVSValue* v);
  char (*AVSValue_Type)(const AVSValue* v);  // 'v' undefined, else c b i f s a
  IClip* (*AVSValue_AsClip)(const AVSValue* v);
  bool (*AVSValue_AsBool)(const AVSValue* v, bool def);
  int (*AVSValue_AsInt)(const AVSValue* v, int def);
  double (*AVSValue_AsFloat)(const AVSValue* v, float def);
  const char* (*AVSValue_AsString)(const AVSValue* v, const char* def);
  int (*AVSValue_ArraySize)(const AVSValue* v);
  const AVSValue* (*AVSValue_Index)(const AVSValue* v, int index);
};

// ---- inline forwarding through the table ----

inline bool VideoInfo::IsPlanar() const { return AVS_linkage->VideoInfo_IsPlanar(this); }
inline bool VideoInfo::IsRGB() const { return AVS_linkage->VideoInfo_IsRGB(this); }
inline bool VideoInfo::IsRGB32() const { return AVS_linkage->VideoInfo_IsRGB32(this); }
inline bool VideoInfo::IsYUV() const { return AVS_linkage->VideoInfo_IsYUV(this); }
inline bool VideoInfo::IsYUY2() const { return AVS_linkage->VideoInfo_IsYUY2(this); }
inline bool VideoInfo::IsY8() const { return AVS_linkage->VideoInfo_IsY8(this); }
inline bool VideoInfo::IsFieldBased() const { return AVS_linkage->VideoInfo_IsFieldBased(this); }
inline int VideoInfo::BytesFromPixels(int pixels) const {
  return AVS_linkage->VideoInfo_BytesFromPixels(this, pixels);
}

inline int VideoFrame::GetPitch(int plane) const {
  return AVS_linkage->VideoFrame_GetPitch(this, plane);
}
inline int VideoFrame::GetRowSize(int plane) const {
  return AVS_linkage->VideoFrame_GetRowSize(this, plane);
}
inline int VideoFrame::GetHeight(int plane) const {
  return AVS_linkage->VideoFrame_GetHeight(this, plane);
}
inline const BYTE* VideoFrame::GetReadPtr(int plane) const {
  return AVS_linkage->VideoFrame_GetReadPtr(this, plane);
}
inline BYTE* VideoFrame::GetWritePtr(int plane) const {
  return AVS_linkage->VideoFrame_GetWritePtr(this, plane);
}

inline PVideoFrame::PVideoFrame() : p(nullptr) {}
inline PVideoFrame::PVideoFrame(VideoFrame* frame) : p(frame) {
  if (p) AVS_linkage->VideoFrame_AddRef(p);
}
inline PVideoFrame::PVideoFrame(const PVideoFrame& other) : p(other.p) {
  if (p) AVS_linkage->VideoFrame_AddRef(p);
}
inline PVideoFrame& PVideoFrame::operator=(const PVideoFrame& other) {
  if (other.p) AVS_linkage->VideoFrame_AddRef(other.p);
  if (p) AVS_linkage->VideoFrame_Release(p);
  p = other.p;
  return *this;
}
inline PVideoFrame::~PVideoFrame() {
  if (p) AVS_linkage->VideoFrame_Release(p);
}

inline PClip::PClip() : p(nullptr) {}
inline PClip::PClip(IClip* clip) : p(clip) {
  if (p) AVS_linkage->IClip_AddRef(p);
}
inline PClip::PClip(const PClip& other) : p(other.p) {
  if (p) AVS_linkage->IClip_AddRef(p);
}
inline PClip& PClip::operator=(const PClip& other) {
  if (other.p) AVS_linkage->IClip_AddRef(other.p);
  if (p) AVS_linkage->IClip_Release(p);
  p = other.p;
  return *this;
}
inline PClip::~PClip() {
  if (p) AVS_linkage->IClip_Release(p);
}

inline AVSValue::AVSValue() { AVS_linkage->AVSValue_MakeUndefined(this); }
inline AVSValue::AVSValue(IClip* c) { AVS_linkage->AVSValue_FromClip(this, c); }
inline AVSValue::AVSValue(const PClip& c) { AVS_linkage->AVSValue_FromClip(this, c.operator->()); }
inline AVSValue::AVSValue(bool b) { AVS_linkage->AVSValue_FromBool(this, b); }
inline AVSValue::AVSValue(int i) { AVS_linkage->AVSValue_FromInt(this, i); }
inline AVSValue::AVSValue(float f) { AVS_linkage->AVSValue_FromFloat(this, f); }
inline AVSValue::AVSValue(double f) {
  AVS_linkage->AVSValue_FromFloat(this, static_cast<float>(f));
}
inline AVSValue::AVSValue(const char* s) { AVS_linkage->AVSValue_FromString(this, s); }
inline AVSValue::AVSValue(const AVSValue* a, int size) {
  AVS_linkage->AVSValue_FromArray(this, a, size);
}
inline AVSValue::AVSValue(const AVSValue& other) { AVS_linkage->AVSValue_Copy(this, &other); }
inline AVSValue& AVSValue::operator=(const AVSValue& other) {
  if (this != &other) {
    AVSValue keep(other);  // other may live inside *this
    AVS_linkage->AVSValue_Release(this);
    AVS_linkage->AVSValue_Copy(this, &keep);
  }
  return *this;
}
inline AVSValue::~AVSValue() { AVS_linkage->AVSValue_Release(this); }

inline bool AVSValue::Defined() const { return AVS_linkage->AVSValue_Type(this) != 'v'; }
inline bool AVSValue::IsClip() const { return AVS_linkage->AVSValue_Type(this) == 'c'; }
inline bool AVSValue::IsBool() const { return AVS_linkage->AVSValue_Type(this) == 'b'; }
inline bool AVSValue::IsInt() const { return AVS_linkage->AVSValue_Type(this) == 'i'; }
inline bool AVSValue::IsFloat() const {
  const char t = AVS_linkage->AVSValue_Type(this);
  return t == 'f' || t == 'i';
}
inline bool AVSValue::IsString() const { return AVS_linkage->AVSValue_Type(this) == 's'; }
inline bool AVSValue::IsArray() const { return AVS_linkage->AVSValue_Type(this) == 'a'; }

inline PClip AVSValue::AsClip() const { return PClip(AVS_linkage->AVSValue_AsClip(this)); }
inline bool AVSValue::AsBool(bool def) const { return AVS_linkage->AVSValue_AsBool(this, def); }
inline int AVSValue::AsInt(int def) const { return AVS_linkage->AVSValue_AsInt(this, def); }
inline double AVSValue::AsFloat(float def) const {
  return AVS_linkage->AVSValue_AsFloat(this, def);
}
inline const char* AVSValue::AsString(const char* def) const {
  return AVS_linkage->AVSValue_AsString(this, def);
}
inline int AVSValue::ArraySize() const { return AVS_linkage->AVSValue_ArraySize(this); }
inline const AVSValue& AVSValue::operator[](int index) const {
  return *AVS_linkage->AVSValue_Index(this, index);
}

#endif
