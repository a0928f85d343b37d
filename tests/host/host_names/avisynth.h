// A declaration of the host interface made only of names that the host's own published header
// gives, in the scopes where that header puts them, and only of what the module's sources use:
// no definitions, no layout beyond what those sources touch. tests/host/CMakeLists.txt compiles
// the module's sources against it (nothing is linked or run), which shows that they build on
// the host's header as well as on ours. A source that needs more finds it here only under the
// name the host's header gives it.
#ifndef VELMO_TESTS_HOST_NAMES_AVISYNTH_H
#define VELMO_TESTS_HOST_NAMES_AVISYNTH_H

#include <cstdint>

enum AvsPlane { PLANAR_U = 2, PLANAR_V = 4, PLANAR_A = 16 };
enum CachePolicyHint { CACHE_GET_MTMODE = 509 };
enum MtMode { MT_NICE_FILTER = 1 };

typedef unsigned char BYTE;

class IClip;
class IScriptEnvironment;
struct AVS_Linkage;

extern const AVS_Linkage* AVS_linkage;

struct VideoInfo {
  int width;
  int height;
  int pixel_type;

  // No fixed underlying type, so a source may not assume one.
  enum AvsColorFormat {
    CS_YUVA = 1 << 27,
    CS_BGR = 1 << 28,
    CS_YUV = 1 << 29,
    CS_INTERLEAVED = 1 << 30,
    CS_PLANAR = 0x80000000u,
    CS_YUY2 = 0x60000004,
  };

  bool IsFieldBased() const;
};

class VideoFrame {
 public:
  int GetPitch(int plane = 0) const;
  int GetRowSize(int plane = 0) const;
  int GetHeight(int plane = 0) const;
  const BYTE* GetReadPtr(int plane = 0) const;
  BYTE* GetWritePtr(int plane = 0) const;
};

class PVideoFrame {
 public:
  PVideoFrame(const PVideoFrame& x);
  ~PVideoFrame();
  VideoFrame* operator->() const;

 private:
  VideoFrame* p;
};

class IClip {
 public:
  virtual int GetVersion();
  virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool GetParity(int n) = 0;
  virtual void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
  virtual int SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& GetVideoInfo() = 0;
  virtual ~IClip();
};

class PClip {
 public:
  PClip(const PClip& x);
  ~PClip();
  IClip* operator->() const;

 private:
  IClip* p;
};

class AVSValue {
 public:
  AVSValue(IClip* c);
  AVSValue(const AVSValue& v);
  ~AVSValue();
  const AVSValue& operator[](int index) const;
  bool Defined() const;
  PClip AsClip() const;
  bool AsBool(bool def) const;
  int AsInt(int def) const;
  double AsFloat(float def) const;
  const char* AsString(const char* def) const;
};

class IScriptEnvironment {
 public:
  typedef AVSValue (*ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);

  virtual ~IScriptEnvironment();
  // Not declared no-return, so a source may not rely on it.
  virtual void ThrowError(const char* fmt, ...) = 0;
  virtual void AddFunction(const char* name, const char* params, ApplyFunc apply,
                           void* user_data) = 0;
  virtual PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 64) = 0;
  virtual void BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                      int height) = 0;
  virtual void CheckVersion(int version) = 0;
  virtual PVideoFrame NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src,
                                     int align = 64) = 0;
};

class GenericVideoFilter : public IClip {
 public:
  GenericVideoFilter(PClip _child);
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;
  bool GetParity(int n) override;
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override;
  int SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& GetVideoInfo() override;

 protected:
  PClip child;
  VideoInfo vi;
};

// Entry 98, the last one the module needs; the entries before it are left out.
struct AVS_Linkage {
  int Size;
  int (AVSValue::*ArraySize)() const;
};

#endif
