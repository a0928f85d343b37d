#pragma once
// Our declaration of the frame server's class-based plugin interface, laid out byte for byte as
// the host expects it on Linux x86-64 (g++, Itanium C++ ABI): object layouts, the order of the
// virtual slots, and the linkage table of pointers to member functions. Every layout fact here
// is pinned by tests/host/host_abi_layout_test.cpp.
//
// Virtual methods are called through the objects' own tables. Every non-virtual method (frame
// geometry, value conversions, handle reference counting, VideoInfo tests) is an inline call
// through the AVS_Linkage table that the host passes to the module's entry point, so a module
// never links against the host. The module defines the global AVS_linkage and stores the table
// there before it calls anything else. Each class also declares the host's side of its entries
// (the members named Host...): the functions the table points to, defined only by a host (our
// runtime), never by a module.
//
// Everything a module may use carries the name, and sits in the scope, that the host's own
// published header gives it, so that a module's sources build on either declaration; what is
// ours alone (the host's side, LinkageHas) a module does not use, and a module keeps constants
// of its own in its own files. Compiling our module's sources against
// tests/host/host_names/avisynth.h, which declares host names only, checks that.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The interface version a module of this declaration targets (IClip::GetVersion's answer).
enum { AVISYNTH_CLASSIC_INTERFACE_VERSION = 6 };

// Plane ids; 0 selects the first plane (the whole picture of a packed format, Y of planar
// YUV, G of planar RGB). PLANAR_ALIGNED is a flag added to an id: the row size rounded up to
// the frame's alignment.
enum {
  PLANAR_Y = 1 << 0,
  PLANAR_U = 1 << 1,
  PLANAR_V = 1 << 2,
  PLANAR_ALIGNED = 1 << 3,
  PLANAR_A = 1 << 4,
  PLANAR_R = 1 << 5,
  PLANAR_G = 1 << 6,
  PLANAR_B = 1 << 7,
};

// SetCacheHints: the hint by which the host asks a filter for its threading mode, and the
// modes a filter answers with.
enum : int { CACHE_GET_MTMODE = 509 };
enum : int {
  MT_NICE_FILTER = 1,     // one instance, GetFrame called from several threads at once
  MT_MULTI_INSTANCE = 2,  // one instance per thread
  MT_SERIALIZED = 3,      // one instance, one call at a time
};

// IScriptEnvironment::GetEnvProperty's questions that a module may ask.
enum AvsEnvProperty : int {
  AEP_INTERFACE_VERSION = 8,
  AEP_INTERFACE_BUGFIX = 9,
};

// Frame properties: the error codes the prop getters store, the append argument of the
// setters, and the type letters propGetType answers.
enum : int {
  GETPROPERROR_UNSET = 1,
  GETPROPERROR_TYPE = 2,
  GETPROPERROR_ERROR = 3,
  GETPROPERROR_INDEX = 4,
};
enum : int { PROPAPPENDMODE_REPLACE = 0, PROPAPPENDMODE_APPEND = 1, PROPAPPENDMODE_TOUCH = 2 };
enum : char {
  PROPTYPE_UNSET = 'u',
  PROPTYPE_INT = 'i',
  PROPTYPE_FLOAT = 'f',
  PROPTYPE_DATA = 's',
  PROPTYPE_CLIP = 'c',
  PROPTYPE_FRAME = 'v',
};

typedef unsigned char BYTE;

class IClip;
class PClip;
class PVideoFrame;
class VideoFrame;
class VideoFrameBuffer;
class AVSValue;
class AVSMap;  // a frame's property set; opaque, owned by the host
class IScriptEnvironment;
struct VideoInfo;
struct AVS_Linkage;

// The host's table, set by the module's entry point; defined by the module and never exported
// (the host exports a read-only symbol of the same name).
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((visibility("hidden")))
#endif
extern const AVS_Linkage* AVS_linkage;

// A clip's video description (48 bytes). The fields are plain data; the tests are answered by
// the host, which alone knows how pixel_type and image_type are encoded.
struct VideoInfo {
  int width;  // 0: no video
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second;  // 0: no audio
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type;

  // pixel_type: the values of the 8-bit formats, then its bits.
  enum : int {
    CS_YV12 = static_cast<int>(0xA0000008u),  // planar 4:2:0, V plane stored first
    CS_I420 = static_cast<int>(0xA0000010u),  // planar 4:2:0, U plane stored first
    CS_YV16 = static_cast<int>(0xA0000308u),
    CS_YV24 = static_cast<int>(0xA000030Bu),
    CS_YV411 = static_cast<int>(0xA0000309u),
    CS_Y8 = static_cast<int>(0xE0000000u),
    CS_YUY2 = static_cast<int>(0x60000004u),
    CS_BGR24 = static_cast<int>(0x50000001u),  // packed B G R, stored bottom-up
    CS_BGR32 = static_cast<int>(0x50000002u),  // packed B G R A, stored bottom-up

    CS_PLANAR = static_cast<int>(0x80000000u),
    CS_INTERLEAVED = 0x40000000,  // packed formats, and luma only
    CS_YUV = 0x20000000,          // YUY2, planar YUV, luma only; not YUVA
    CS_BGR = 0x10000000,          // packed and planar RGB
    CS_YUVA = 0x08000000,
    CS_Sample_Bits_Mask = 0x00070000,  // 0 for 8-bit samples
    // What an exact comparison of planar formats looks at (chroma placement masked out).
    CS_PLANAR_MASK = static_cast<int>(0xF8070707u),
  };

  // image_type bits; the others carry the audio channel mask.
  enum : int {
    IT_BFF = 1 << 0,  // bottom field first
    IT_TFF = 1 << 1,  // top field first
    IT_FIELDBASED = 1 << 2,
  };

  bool HasVideo() const;
  bool HasAudio() const;
  bool IsRGB() const;    // packed or planar RGB of any depth
  bool IsRGB24() const;  // these layout tests answer true for 8-bit samples only
  bool IsRGB32() const;
  bool IsYUV() const;
  bool IsYUY2() const;
  bool IsYV24() const;
  bool IsYV16() const;
  bool IsYV12() const;  // I420 too
  bool IsYV411() const;
  bool IsY8() const;
  bool IsColorSpace(int c_space) const;
  bool Is(int property) const;  // tests image_type bits
  bool IsPlanar() const;        // every planar format of every depth
  bool IsFieldBased() const;
  bool IsParityKnown() const;
  bool IsBFF() const;
  bool IsTFF() const;
  bool IsVPlaneFirst() const;
  // Bytes taken by that many pixels of the first plane.
  int BytesFromPixels(int pixels) const;
  int RowSize(int plane = 0) const;
  int BMPSize() const;
  int64_t AudioSamplesFromFrames(int frames) const;
  int FramesFromAudioSamples(int64_t samples) const;
  int64_t AudioSamplesFromBytes(int64_t bytes) const;
  int64_t BytesFromAudioSamples(int64_t samples) const;
  int AudioChannels() const;
  int SampleType() const;
  bool IsSampleType(int testtype) const;
  int SamplesPerSecond() const;
  int BytesPerAudioSample() const;
  void SetFieldBased(bool isfieldbased);
  void Set(int property);
  void Clear(int property);
  int GetPlaneWidthSubsampling(int plane) const;
  int GetPlaneHeightSubsampling(int plane) const;
  int BitsPerPixel() const;
  int BytesPerChannelSample() const;
  void SetFPS(unsigned numerator, unsigned denominator);
  void MulDivFPS(unsigned multiplier, unsigned divisor);
  bool IsSameColorspace(const VideoInfo& vi) const;
  // Later additions to the table; on a host without them these answer 0 or false.
  int NumComponents() const;
  int ComponentSize() const;  // bytes per sample: 1, 2 or 4
  int BitsPerComponent() const;
  bool Is444() const;
  bool Is422() const;
  bool Is420() const;
  bool IsY() const;
  bool IsRGB48() const;
  bool IsRGB64() const;
  bool IsYUVA() const;
  bool IsPlanarRGB() const;
  bool IsPlanarRGBA() const;

  // The host's side.
  bool HostHasVideo() const;
  bool HostHasAudio() const;
  bool HostIsRGB() const;
  bool HostIsRGB24() const;
  bool HostIsRGB32() const;
  bool HostIsYUV() const;
  bool HostIsYUY2() const;
  bool HostIsYV24() const;
  bool HostIsYV16() const;
  bool HostIsYV12() const;
  bool HostIsYV411() const;
  bool HostIsY8() const;
  bool HostIsColorSpace(int c_space) const;
  bool HostIs(int property) const;
  bool HostIsPlanar() const;
  bool HostIsFieldBased() const;
  bool HostIsParityKnown() const;
  bool HostIsBFF() const;
  bool HostIsTFF() const;
  bool HostIsVPlaneFirst() const;
  int HostBytesFromPixels(int pixels) const;
  int HostRowSize(int plane) const;
  int HostBMPSize() const;
  int64_t HostAudioSamplesFromFrames(int frames) const;
  int HostFramesFromAudioSamples(int64_t samples) const;
  int64_t HostAudioSamplesFromBytes(int64_t bytes) const;
  int64_t HostBytesFromAudioSamples(int64_t samples) const;
  int HostAudioChannels() const;
  int HostSampleType() const;
  bool HostIsSampleType(int testtype) const;
  int HostSamplesPerSecond() const;
  int HostBytesPerAudioSample() const;
  void HostSetFieldBased(bool isfieldbased);
  void HostSet(int property);
  void HostClear(int property);
  int HostGetPlaneWidthSubsampling(int plane) const;
  int HostGetPlaneHeightSubsampling(int plane) const;
  int HostBitsPerPixel() const;
  int HostBytesPerChannelSample() const;
  void HostSetFPS(unsigned numerator, unsigned denominator);
  void HostMulDivFPS(unsigned multiplier, unsigned divisor);
  bool HostIsSameColorspace(const VideoInfo& vi) const;
  int HostNumComponents() const;
  int HostComponentSize() const;
  int HostBitsPerComponent() const;
  bool HostIs444() const;
  bool HostIs422() const;
  bool HostIs420() const;
  bool HostIsY() const;
  bool HostIsRGB48() const;
  bool HostIsRGB64() const;
  bool HostIsYUVA() const;
  bool HostIsPlanarRGB() const;
  bool HostIsPlanarRGBA() const;
};

// The memory behind a frame, owned by the host; opaque.
class VideoFrameBuffer {
 public:
  const BYTE* GetReadPtr() const;
  BYTE* GetWritePtr();
  int GetDataSize() const;
  int GetSequenceNumber() const;
  int GetRefcount() const;

  // The host's side.
  const BYTE* HostGetReadPtr() const;
  BYTE* HostGetWritePtr();
  int HostGetDataSize() const;
  int HostGetSequenceNumber() const;
  int HostGetRefcount() const;

 protected:
  VideoFrameBuffer() = default;
  ~VideoFrameBuffer() = default;
  VideoFrameBuffer(const VideoFrameBuffer&) = delete;
  VideoFrameBuffer& operator=(const VideoFrameBuffer&) = delete;
};

// A picture owned by the host; opaque: a module never creates, copies or deletes one. Pointers
// address the first row in memory (packed RGB is stored bottom-up); pitch is the distance
// between rows. A plane the format does not have answers 0 and null.
class VideoFrame {
 public:
  int GetPitch(int plane = 0) const;
  int GetRowSize(int plane = 0) const;  // bytes
  int GetHeight(int plane = 0) const;   // rows
  VideoFrameBuffer* GetFrameBuffer() const;
  int GetOffset(int plane = 0) const;
  const BYTE* GetReadPtr(int plane = 0) const;
  bool IsWritable() const;
  // Null for the first plane unless the frame is writable (one handle refers to it).
  BYTE* GetWritePtr(int plane = 0) const;

  // The host's side.
  int HostGetPitch(int plane) const;
  int HostGetRowSize(int plane) const;
  int HostGetHeight(int plane) const;
  VideoFrameBuffer* HostGetFrameBuffer() const;
  int HostGetOffset(int plane) const;
  const BYTE* HostGetReadPtr(int plane) const;
  bool HostIsWritable() const;
  BYTE* HostGetWritePtr(int plane) const;
  void HostDestructorBody();  // the host's own; never called by a module

 protected:
  VideoFrame() = default;
  ~VideoFrame() = default;
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;
};

// Reference-counted handle to a frame (8 bytes). The counting happens in the host.
class PVideoFrame {
 public:
  PVideoFrame();
  PVideoFrame(const PVideoFrame& other);
  PVideoFrame(VideoFrame* frame);
  PVideoFrame& operator=(VideoFrame* frame);
  PVideoFrame& operator=(const PVideoFrame& other);
  ~PVideoFrame();

  VideoFrame* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }

  // The host's side.
  void HostConstructEmpty();
  void HostConstructCopy(const PVideoFrame& other);
  void HostConstructFromPointer(VideoFrame* frame);
  void HostAssignPointer(VideoFrame* frame);
  void HostAssign(const PVideoFrame& other);
  void HostDestroy();

 private:
  VideoFrame* p;
};

// A clip: a source of frames (16 bytes: the virtual-table pointer and the reference count).
// Objects are owned by the host through PClip handles; the release that brings the count to 0
// deletes the clip through its virtual destructor.
class IClip {
 public:
  IClip() : refcnt(0) {}
  virtual int GetVersion() { return AVISYNTH_CLASSIC_INTERFACE_VERSION; }
  virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool GetParity(int n) = 0;
  virtual void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
  // 0 answers every hint the clip does not know.
  virtual int SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& GetVideoInfo() = 0;
  // Declared last: it takes the two slots after GetVideoInfo.
  virtual ~IClip() {}

 private:
  IClip(const IClip&) = delete;
  IClip& operator=(const IClip&) = delete;
  // The host's access to the count.
  friend class PClip;
  friend class AVSValue;
  std::atomic<long> refcnt;
};

// Reference-counted handle to a clip (8 bytes). The counting happens in the host.
class PClip {
 public:
  PClip();
  PClip(const PClip& other);
  PClip(IClip* clip);
  PClip& operator=(IClip* clip);
  PClip& operator=(const PClip& other);
  ~PClip();

  IClip* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }

  // The host's side.
  void HostConstructEmpty();
  void HostConstructCopy(const PClip& other);
  void HostConstructFromPointer(IClip* clip);
  void HostAssignPointer(IClip* clip);
  void HostAssign(const PClip& other);
  void HostDestroy();

 private:
  IClip* p;
};

// A script value (16 bytes): undefined, clip, bool, int, float, string or array. Only the host
// creates, copies, reads and destroys its contents.
class AVSValue {
 public:
  AVSValue();
  AVSValue(IClip* clip);
  AVSValue(const PClip& clip);
  AVSValue(bool b);
  AVSValue(int i);
  AVSValue(float f);
  AVSValue(double f);
  AVSValue(const char* s);  // the text is not copied
  AVSValue(const AVSValue* a, int size);
  AVSValue(const AVSValue& other);
  AVSValue& operator=(const AVSValue& other);
  ~AVSValue();

  // An element of an array.
  const AVSValue& operator[](int index) const;

  bool Defined() const;
  bool IsClip() const;
  bool IsBool() const;
  bool IsInt() const;
  bool IsFloat() const;  // ints too
  bool IsString() const;
  bool IsArray() const;

  PClip AsClip() const;
  bool AsBool() const;
  int AsInt() const;
  const char* AsString() const;
  double AsFloat() const;
  // Each returns the value, or def when the value is undefined.
  bool AsBool(bool def) const;
  int AsInt(int def) const;
  double AsDouble(double def) const;
  double AsFloat(float def) const;
  const char* AsString(const char* def) const;

  int ArraySize() const;  // 1 for a value that is not an array

  // The host's side.
  void HostConstructUndefined();
  void HostConstructClip(IClip* clip);
  void HostConstructClipHandle(const PClip& clip);
  void HostConstructBool(bool b);
  void HostConstructInt(int i);
  void HostConstructFloat(float f);
  void HostConstructDouble(double f);
  void HostConstructString(const char* s);
  void HostConstructArray(const AVSValue* a, int size);
  void HostConstructCopy(const AVSValue& other);
  void HostDestroy();
  AVSValue& HostAssign(const AVSValue& other);
  const AVSValue& HostIndex(int index) const;
  bool HostDefined() const;
  bool HostIsClip() const;
  bool HostIsBool() const;
  bool HostIsInt() const;
  bool HostIsFloat() const;
  bool HostIsString() const;
  bool HostIsArray() const;
  PClip HostAsClip() const;
  bool HostAsBool() const;
  int HostAsInt() const;
  const char* HostAsString() const;
  double HostAsFloat() const;
  bool HostAsBoolDefault(bool def) const;
  int HostAsIntDefault(int def) const;
  double HostAsDoubleDefault(double def) const;
  double HostAsFloatDefault(float def) const;
  const char* HostAsStringDefault(const char* def) const;
  int HostArraySize() const;

 private:
  short type;  // a character code: 'v' undefined, 'c', 'b', 'i', 'l', 'f', 'd', 's', 'a', 'n'
  short array_size;
  union {
    IClip* clip;
    bool boolean;
    int integer;
    float floating_pt;
    const char* string;
    const AVSValue* array;
    void* function;
    int64_t longlong;
    double double_pt;
  };
};

// The host's script environment. Every slot up to GetEnvProperty (58) is declared, in the
// host's order; slots 30 and later exist only on a host of interface 8 or later (ask
// CheckVersion(8) first).
class IScriptEnvironment {
 public:
  // Called for each script call of a registered function, with one array value holding the
  // arguments in parameter-string order (an omitted one undefined).
  typedef AVSValue (*ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);
  // Registered with AtExit; called when the environment goes.
  typedef void (*ShutdownFunc)(void* user_data, IScriptEnvironment* env);
  // PlanarChromaAlignment's argument.
  enum PlanarChromaAlignmentMode : int {
    PlanarChromaAlignmentOff = 0,
    PlanarChromaAlignmentOn = 1,
    PlanarChromaAlignmentTest = 2,
  };

  virtual ~IScriptEnvironment() {}  // slots 0 and 1

  virtual int GetCPUFlags() = 0;
  // A copy of s (length bytes, or up to its NUL when length is -1) that the environment keeps.
  virtual char* SaveString(const char* s, int length = -1) = 0;
  virtual char* Sprintf(const char* fmt, ...) = 0;
  virtual char* VSprintf(const char* fmt, va_list val) = 0;
  // Formats printf-style and fails the current script call with that text.
  [[noreturn]] virtual void ThrowError(const char* fmt, ...) = 0;
  virtual void AddFunction(const char* name, const char* params, ApplyFunc apply,
                           void* user_data) = 0;
  virtual bool FunctionExists(const char* name) = 0;
  virtual AVSValue Invoke(const char* name, const AVSValue args,
                          const char* const* arg_names = nullptr) = 0;
  virtual AVSValue GetVar(const char* name) = 0;
  virtual bool SetVar(const char* name, const AVSValue& val) = 0;
  virtual bool SetGlobalVar(const char* name, const AVSValue& val) = 0;
  virtual void PushContext(int level = 0) = 0;
  virtual void PopContext() = 0;
  // A new frame without properties, writable while one handle refers to it.
  virtual PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 64) = 0;
  virtual bool MakeWritable(PVideoFrame* pvf) = 0;
  virtual void BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                      int height) = 0;
  virtual void AtExit(ShutdownFunc function, void* user_data) = 0;
  // Throws the host's error when version is above the host's interface version.
  virtual void CheckVersion(int version = AVISYNTH_CLASSIC_INTERFACE_VERSION) = 0;
  virtual PVideoFrame Subframe(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                               int new_height) = 0;
  virtual int SetMemoryMax(int mem) = 0;
  virtual int SetWorkingDir(const char* newdir) = 0;
  virtual void* ManageCache(int key, void* data) = 0;
  virtual bool PlanarChromaAlignment(PlanarChromaAlignmentMode key) = 0;
  virtual PVideoFrame SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch,
                                     int new_row_size, int new_height, int rel_offsetU,
                                     int rel_offsetV, int new_pitchUV) = 0;
  virtual void DeleteScriptEnvironment() = 0;
  virtual void ApplyMessage(PVideoFrame* frame, const VideoInfo& vi, const char* message,
                            int size, int textcolor, int halocolor, int bgcolor) = 0;
  virtual const AVS_Linkage* GetAVSLinkage() = 0;
  virtual AVSValue GetVarDef(const char* name, const AVSValue& def = AVSValue()) = 0;

  // Interface 8 and later.
  virtual PVideoFrame SubframePlanarA(PVideoFrame src, int rel_offset, int new_pitch,
                                      int new_row_size, int new_height, int rel_offsetU,
                                      int rel_offsetV, int new_pitchUV, int rel_offsetA) = 0;
  // Replaces dst's whole property set by a copy of src's.
  virtual void copyFrameProps(const PVideoFrame& src, PVideoFrame& dst) = 0;
  virtual const AVSMap* getFramePropsRO(const PVideoFrame& frame) = 0;
  virtual AVSMap* getFramePropsRW(PVideoFrame& frame) = 0;
  virtual int propNumKeys(const AVSMap* map) = 0;
  virtual const char* propGetKey(const AVSMap* map, int index) = 0;
  virtual int propNumElements(const AVSMap* map, const char* key) = 0;  // -1: absent
  virtual char propGetType(const AVSMap* map, const char* key) = 0;
  // The getters store 0 or a GETPROPERROR_ code in *error; a null error makes a failure a
  // thrown error.
  virtual int64_t propGetInt(const AVSMap* map, const char* key, int index, int* error) = 0;
  virtual double propGetFloat(const AVSMap* map, const char* key, int index, int* error) = 0;
  virtual const char* propGetData(const AVSMap* map, const char* key, int index,
                                  int* error) = 0;
  virtual int propGetDataSize(const AVSMap* map, const char* key, int index, int* error) = 0;
  virtual PClip propGetClip(const AVSMap* map, const char* key, int index, int* error) = 0;
  virtual PVideoFrame propGetFrame(const AVSMap* map, const char* key, int index,
                                   int* error) = 0;
  virtual int propDeleteKey(AVSMap* map, const char* key) = 0;
  // The setters answer 0 on success; append is PROPAPPENDMODE_REPLACE, _APPEND or _TOUCH.
  virtual int propSetInt(AVSMap* map, const char* key, int64_t i, int append) = 0;
  virtual int propSetFloat(AVSMap* map, const char* key, double d, int append) = 0;
  virtual int propSetData(AVSMap* map, const char* key, const char* d, int length,
                          int append) = 0;
  virtual int propSetClip(AVSMap* map, const char* key, PClip& clip, int append) = 0;
  virtual int propSetFrame(AVSMap* map, const char* key, const PVideoFrame& frame,
                           int append) = 0;
  virtual const int64_t* propGetIntArray(const AVSMap* map, const char* key, int* error) = 0;
  virtual const double* propGetFloatArray(const AVSMap* map, const char* key, int* error) = 0;
  virtual int propSetIntArray(AVSMap* map, const char* key, const int64_t* i, int size) = 0;
  virtual int propSetFloatArray(AVSMap* map, const char* key, const double* d, int size) = 0;
  virtual AVSMap* createMap() = 0;
  virtual void freeMap(AVSMap* map) = 0;
  virtual void clearMap(AVSMap* map) = 0;
  // NewVideoFrame, then the properties of *prop_src copied onto the new frame (none when
  // prop_src is null).
  virtual PVideoFrame NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src,
                                     int align = 64) = 0;
  // Interface 9 and later; a question the host does not know is a thrown error.
  virtual size_t GetEnvProperty(AvsEnvProperty prop) = 0;
};

// A filter that passes everything of its child through unless it overrides it (72 bytes).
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

// The host's table: Size (its own size in bytes), then one pointer to a member function per
// entry, entry i at offset 8 + 16 i. An entry at or beyond Size does not exist in that host.
struct AVS_Linkage {
  int Size;

  // 0 to 41
  bool (VideoInfo::*HasVideo)() const;
  bool (VideoInfo::*HasAudio)() const;
  bool (VideoInfo::*IsRGB)() const;
  bool (VideoInfo::*IsRGB24)() const;
  bool (VideoInfo::*IsRGB32)() const;
  bool (VideoInfo::*IsYUV)() const;
  bool (VideoInfo::*IsYUY2)() const;
  bool (VideoInfo::*IsYV24)() const;
  bool (VideoInfo::*IsYV16)() const;
  bool (VideoInfo::*IsYV12)() const;
  bool (VideoInfo::*IsYV411)() const;
  bool (VideoInfo::*IsY8)() const;
  bool (VideoInfo::*IsColorSpace)(int c_space) const;
  bool (VideoInfo::*Is)(int property) const;
  bool (VideoInfo::*IsPlanar)() const;
  bool (VideoInfo::*IsFieldBased)() const;
  bool (VideoInfo::*IsParityKnown)() const;
  bool (VideoInfo::*IsBFF)() const;
  bool (VideoInfo::*IsTFF)() const;
  bool (VideoInfo::*IsVPlaneFirst)() const;
  int (VideoInfo::*BytesFromPixels)(int pixels) const;
  int (VideoInfo::*RowSize)(int plane) const;
  int (VideoInfo::*BMPSize)() const;
  int64_t (VideoInfo::*AudioSamplesFromFrames)(int frames) const;
  int (VideoInfo::*FramesFromAudioSamples)(int64_t samples) const;
  int64_t (VideoInfo::*AudioSamplesFromBytes)(int64_t bytes) const;
  int64_t (VideoInfo::*BytesFromAudioSamples)(int64_t samples) const;
  int (VideoInfo::*AudioChannels)() const;
  int (VideoInfo::*SampleType)() const;
  bool (VideoInfo::*IsSampleType)(int testtype) const;
  int (VideoInfo::*SamplesPerSecond)() const;
  int (VideoInfo::*BytesPerAudioSample)() const;
  void (VideoInfo::*SetFieldBased)(bool isfieldbased);
  void (VideoInfo::*Set)(int property);
  void (VideoInfo::*Clear)(int property);
  int (VideoInfo::*GetPlaneWidthSubsampling)(int plane) const;
  int (VideoInfo::*GetPlaneHeightSubsampling)(int plane) const;
  int (VideoInfo::*BitsPerPixel)() const;
  int (VideoInfo::*BytesPerChannelSample)() const;
  void (VideoInfo::*SetFPS)(unsigned numerator, unsigned denominator);
  void (VideoInfo::*MulDivFPS)(unsigned multiplier, unsigned divisor);
  bool (VideoInfo::*IsSameColorspace)(const VideoInfo& vi) const;

  // 42 to 46
  const BYTE* (VideoFrameBuffer::*VFBGetReadPtr)() const;
  BYTE* (VideoFrameBuffer::*VFBGetWritePtr)();
  int (VideoFrameBuffer::*GetDataSize)() const;
  int (VideoFrameBuffer::*GetSequenceNumber)() const;
  int (VideoFrameBuffer::*GetRefcount)() const;

  // 47 to 55
  int (VideoFrame::*GetPitch)(int plane) const;
  int (VideoFrame::*GetRowSize)(int plane) const;
  int (VideoFrame::*GetHeight)(int plane) const;
  VideoFrameBuffer* (VideoFrame::*GetFrameBuffer)() const;
  int (VideoFrame::*GetOffset)(int plane) const;
  const BYTE* (VideoFrame::*VFGetReadPtr)(int plane) const;
  bool (VideoFrame::*IsWritable)() const;
  BYTE* (VideoFrame::*VFGetWritePtr)(int plane) const;
  void (VideoFrame::*VideoFrame_DESTRUCTOR)();

  // 56 to 61
  void (PClip::*PClip_CONSTRUCTOR0)();
  void (PClip::*PClip_CONSTRUCTOR1)(const PClip& other);
  void (PClip::*PClip_CONSTRUCTOR2)(IClip* clip);
  void (PClip::*PClip_OPERATOR_ASSIGN0)(IClip* clip);
  void (PClip::*PClip_OPERATOR_ASSIGN1)(const PClip& other);
  void (PClip::*PClip_DESTRUCTOR)();

  // 62 to 67
  void (PVideoFrame::*PVideoFrame_CONSTRUCTOR0)();
  void (PVideoFrame::*PVideoFrame_CONSTRUCTOR1)(const PVideoFrame& other);
  void (PVideoFrame::*PVideoFrame_CONSTRUCTOR2)(VideoFrame* frame);
  void (PVideoFrame::*PVideoFrame_OPERATOR_ASSIGN0)(VideoFrame* frame);
  void (PVideoFrame::*PVideoFrame_OPERATOR_ASSIGN1)(const PVideoFrame& other);
  void (PVideoFrame::*PVideoFrame_DESTRUCTOR)();

  // 68 to 98
  void (AVSValue::*AVSValue_CONSTRUCTOR0)();
  void (AVSValue::*AVSValue_CONSTRUCTOR1)(IClip* clip);
  void (AVSValue::*AVSValue_CONSTRUCTOR2)(const PClip& clip);
  void (AVSValue::*AVSValue_CONSTRUCTOR3)(bool b);
  void (AVSValue::*AVSValue_CONSTRUCTOR4)(int i);
  void (AVSValue::*AVSValue_CONSTRUCTOR5)(float f);
  void (AVSValue::*AVSValue_CONSTRUCTOR6)(double f);
  void (AVSValue::*AVSValue_CONSTRUCTOR7)(const char* s);
  void (AVSValue::*AVSValue_CONSTRUCTOR8)(const AVSValue* a, int size);
  void (AVSValue::*AVSValue_CONSTRUCTOR9)(const AVSValue& other);
  void (AVSValue::*AVSValue_DESTRUCTOR)();
  AVSValue& (AVSValue::*AVSValue_OPERATOR_ASSIGN)(const AVSValue& other);
  const AVSValue& (AVSValue::*AVSValue_OPERATOR_INDEX)(int index) const;
  bool (AVSValue::*Defined)() const;
  bool (AVSValue::*IsClip)() const;
  bool (AVSValue::*IsBool)() const;
  bool (AVSValue::*IsInt)() const;
  bool (AVSValue::*IsFloat)() const;
  bool (AVSValue::*IsString)() const;
  bool (AVSValue::*IsArray)() const;
  PClip (AVSValue::*AsClip)() const;
  bool (AVSValue::*AsBool1)() const;
  int (AVSValue::*AsInt1)() const;
  const char* (AVSValue::*AsString1)() const;
  double (AVSValue::*AsFloat1)() const;
  bool (AVSValue::*AsBool2)(bool def) const;
  int (AVSValue::*AsInt2)(int def) const;
  double (AVSValue::*AsDblDef)(double def) const;
  double (AVSValue::*AsFloat2)(float def) const;
  const char* (AVSValue::*AsString2)(const char* def) const;
  int (AVSValue::*ArraySize)() const;

  // 99 to 130: later value conversions and reserved entries, not used by this module.
  unsigned char reserved_99_130[32 * 16];

  // 131 to 142
  int (VideoInfo::*NumComponents)() const;
  int (VideoInfo::*ComponentSize)() const;
  int (VideoInfo::*BitsPerComponent)() const;
  bool (VideoInfo::*Is444)() const;
  bool (VideoInfo::*Is422)() const;
  bool (VideoInfo::*Is420)() const;
  bool (VideoInfo::*IsY)() const;
  bool (VideoInfo::*IsRGB48)() const;
  bool (VideoInfo::*IsRGB64)() const;
  bool (VideoInfo::*IsYUVA)() const;
  bool (VideoInfo::*IsPlanarRGB)() const;
  bool (VideoInfo::*IsPlanarRGBA)() const;
};

// ---- inline calls through the table ----

// Whether the host's table reaches the entry (entries past 98 are not in every host).
template <typename Entry>
inline bool LinkageHas(Entry AVS_Linkage::*entry) {
  const char* base = reinterpret_cast<const char*>(AVS_linkage);
  const char* at = reinterpret_cast<const char*>(&(AVS_linkage->*entry));
  return at - base + static_cast<std::ptrdiff_t>(sizeof(Entry)) <= AVS_linkage->Size;
}

// A table entry called on an object.
#define VELMO_AVS_CALL(object, entry) ((object)->*(AVS_linkage->entry))

inline bool VideoInfo::HasVideo() const { return VELMO_AVS_CALL(this, HasVideo)(); }
inline bool VideoInfo::HasAudio() const { return VELMO_AVS_CALL(this, HasAudio)(); }
inline bool VideoInfo::IsRGB() const { return VELMO_AVS_CALL(this, IsRGB)(); }
inline bool VideoInfo::IsRGB24() const { return VELMO_AVS_CALL(this, IsRGB24)(); }
inline bool VideoInfo::IsRGB32() const { return VELMO_AVS_CALL(this, IsRGB32)(); }
inline bool VideoInfo::IsYUV() const { return VELMO_AVS_CALL(this, IsYUV)(); }
inline bool VideoInfo::IsYUY2() const { return VELMO_AVS_CALL(this, IsYUY2)(); }
inline bool VideoInfo::IsYV24() const { return VELMO_AVS_CALL(this, IsYV24)(); }
inline bool VideoInfo::IsYV16() const { return VELMO_AVS_CALL(this, IsYV16)(); }
inline bool VideoInfo::IsYV12() const { return VELMO_AVS_CALL(this, IsYV12)(); }
inline bool VideoInfo::IsYV411() const { return VELMO_AVS_CALL(this, IsYV411)(); }
inline bool VideoInfo::IsY8() const { return VELMO_AVS_CALL(this, IsY8)(); }
inline bool VideoInfo::IsColorSpace(int c_space) const {
  return VELMO_AVS_CALL(this, IsColorSpace)(c_space);
}
inline bool VideoInfo::Is(int property) const {
  return VELMO_AVS_CALL(this, Is)(property);
}
inline bool VideoInfo::IsPlanar() const { return VELMO_AVS_CALL(this, IsPlanar)(); }
inline bool VideoInfo::IsFieldBased() const {
  return VELMO_AVS_CALL(this, IsFieldBased)();
}
inline bool VideoInfo::IsParityKnown() const {
  return VELMO_AVS_CALL(this, IsParityKnown)();
}
inline bool VideoInfo::IsBFF() const { return VELMO_AVS_CALL(this, IsBFF)(); }
inline bool VideoInfo::IsTFF() const { return VELMO_AVS_CALL(this, IsTFF)(); }
inline bool VideoInfo::IsVPlaneFirst() const {
  return VELMO_AVS_CALL(this, IsVPlaneFirst)();
}
inline int VideoInfo::BytesFromPixels(int pixels) const {
  return VELMO_AVS_CALL(this, BytesFromPixels)(pixels);
}
inline int VideoInfo::RowSize(int plane) const {
  return VELMO_AVS_CALL(this, RowSize)(plane);
}
inline int VideoInfo::BMPSize() const { return VELMO_AVS_CALL(this, BMPSize)(); }
inline int64_t VideoInfo::AudioSamplesFromFrames(int frames) const {
  return VELMO_AVS_CALL(this, AudioSamplesFromFrames)(frames);
}
inline int VideoInfo::FramesFromAudioSamples(int64_t samples) const {
  return VELMO_AVS_CALL(this, FramesFromAudioSamples)(samples);
}
inline int64_t VideoInfo::AudioSamplesFromBytes(int64_t bytes) const {
  return VELMO_AVS_CALL(this, AudioSamplesFromBytes)(bytes);
}
inline int64_t VideoInfo::BytesFromAudioSamples(int64_t samples) const {
  return VELMO_AVS_CALL(this, BytesFromAudioSamples)(samples);
}
inline int VideoInfo::AudioChannels() const {
  return VELMO_AVS_CALL(this, AudioChannels)();
}
inline int VideoInfo::SampleType() const { return VELMO_AVS_CALL(this, SampleType)(); }
inline bool VideoInfo::IsSampleType(int testtype) const {
  return VELMO_AVS_CALL(this, IsSampleType)(testtype);
}
inline int VideoInfo::SamplesPerSecond() const {
  return VELMO_AVS_CALL(this, SamplesPerSecond)();
}
inline int VideoInfo::BytesPerAudioSample() const {
  return VELMO_AVS_CALL(this, BytesPerAudioSample)();
}
inline void VideoInfo::SetFieldBased(bool isfieldbased) {
  VELMO_AVS_CALL(this, SetFieldBased)(isfieldbased);
}
inline void VideoInfo::Set(int property) { VELMO_AVS_CALL(this, Set)(property); }
inline void VideoInfo::Clear(int property) { VELMO_AVS_CALL(this, Clear)(property); }
inline int VideoInfo::GetPlaneWidthSubsampling(int plane) const {
  return VELMO_AVS_CALL(this, GetPlaneWidthSubsampling)(plane);
}
inline int VideoInfo::GetPlaneHeightSubsampling(int plane) const {
  return VELMO_AVS_CALL(this, GetPlaneHeightSubsampling)(plane);
}
inline int VideoInfo::BitsPerPixel() const {
  return VELMO_AVS_CALL(this, BitsPerPixel)();
}
inline int VideoInfo::BytesPerChannelSample() const {
  return VELMO_AVS_CALL(this, BytesPerChannelSample)();
}
inline void VideoInfo::SetFPS(unsigned numerator, unsigned denominator) {
  VELMO_AVS_CALL(this, SetFPS)(numerator, denominator);
}
inline void VideoInfo::MulDivFPS(unsigned multiplier, unsigned divisor) {
  VELMO_AVS_CALL(this, MulDivFPS)(multiplier, divisor);
}
inline bool VideoInfo::IsSameColorspace(const VideoInfo& vi) const {
  return VELMO_AVS_CALL(this, IsSameColorspace)(vi);
}

// Entries a host may lack answer 0 or false there.
#define VELMO_AVS_OPTIONAL(entry, absent) \
  (LinkageHas(&AVS_Linkage::entry) ? VELMO_AVS_CALL(this, entry)() : (absent))
inline int VideoInfo::NumComponents() const {
  return VELMO_AVS_OPTIONAL(NumComponents, 0);
}
inline int VideoInfo::ComponentSize() const {
  return VELMO_AVS_OPTIONAL(ComponentSize, 0);
}
inline int VideoInfo::BitsPerComponent() const {
  return VELMO_AVS_OPTIONAL(BitsPerComponent, 0);
}
inline bool VideoInfo::Is444() const { return VELMO_AVS_OPTIONAL(Is444, false); }
inline bool VideoInfo::Is422() const { return VELMO_AVS_OPTIONAL(Is422, false); }
inline bool VideoInfo::Is420() const { return VELMO_AVS_OPTIONAL(Is420, false); }
inline bool VideoInfo::IsY() const { return VELMO_AVS_OPTIONAL(IsY, false); }
inline bool VideoInfo::IsRGB48() const { return VELMO_AVS_OPTIONAL(IsRGB48, false); }
inline bool VideoInfo::IsRGB64() const { return VELMO_AVS_OPTIONAL(IsRGB64, false); }
inline bool VideoInfo::IsYUVA() const { return VELMO_AVS_OPTIONAL(IsYUVA, false); }
inline bool VideoInfo::IsPlanarRGB() const {
  return VELMO_AVS_OPTIONAL(IsPlanarRGB, false);
}
inline bool VideoInfo::IsPlanarRGBA() const {
  return VELMO_AVS_OPTIONAL(IsPlanarRGBA, false);
}
#undef VELMO_AVS_OPTIONAL

inline const BYTE* VideoFrameBuffer::GetReadPtr() const {
  return VELMO_AVS_CALL(this, VFBGetReadPtr)();
}
inline BYTE* VideoFrameBuffer::GetWritePtr() {
  return VELMO_AVS_CALL(this, VFBGetWritePtr)();
}
inline int VideoFrameBuffer::GetDataSize() const {
  return VELMO_AVS_CALL(this, GetDataSize)();
}
inline int VideoFrameBuffer::GetSequenceNumber() const {
  return VELMO_AVS_CALL(this, GetSequenceNumber)();
}
inline int VideoFrameBuffer::GetRefcount() const {
  return VELMO_AVS_CALL(this, GetRefcount)();
}

inline int VideoFrame::GetPitch(int plane) const {
  return VELMO_AVS_CALL(this, GetPitch)(plane);
}
inline int VideoFrame::GetRowSize(int plane) const {
  return VELMO_AVS_CALL(this, GetRowSize)(plane);
}
inline int VideoFrame::GetHeight(int plane) const {
  return VELMO_AVS_CALL(this, GetHeight)(plane);
}
inline VideoFrameBuffer* VideoFrame::GetFrameBuffer() const {
  return VELMO_AVS_CALL(this, GetFrameBuffer)();
}
inline int VideoFrame::GetOffset(int plane) const {
  return VELMO_AVS_CALL(this, GetOffset)(plane);
}
inline const BYTE* VideoFrame::GetReadPtr(int plane) const {
  return VELMO_AVS_CALL(this, VFGetReadPtr)(plane);
}
inline bool VideoFrame::IsWritable() const {
  return VELMO_AVS_CALL(this, IsWritable)();
}
inline BYTE* VideoFrame::GetWritePtr(int plane) const {
  return VELMO_AVS_CALL(this, VFGetWritePtr)(plane);
}

inline PVideoFrame::PVideoFrame() { VELMO_AVS_CALL(this, PVideoFrame_CONSTRUCTOR0)(); }
inline PVideoFrame::PVideoFrame(const PVideoFrame& other) {
  VELMO_AVS_CALL(this, PVideoFrame_CONSTRUCTOR1)(other);
}
inline PVideoFrame::PVideoFrame(VideoFrame* frame) {
  VELMO_AVS_CALL(this, PVideoFrame_CONSTRUCTOR2)(frame);
}
inline PVideoFrame& PVideoFrame::operator=(VideoFrame* frame) {
  VELMO_AVS_CALL(this, PVideoFrame_OPERATOR_ASSIGN0)(frame);
  return *this;
}
inline PVideoFrame& PVideoFrame::operator=(const PVideoFrame& other) {
  VELMO_AVS_CALL(this, PVideoFrame_OPERATOR_ASSIGN1)(other);
  return *this;
}
inline PVideoFrame::~PVideoFrame() { VELMO_AVS_CALL(this, PVideoFrame_DESTRUCTOR)(); }

inline PClip::PClip() { VELMO_AVS_CALL(this, PClip_CONSTRUCTOR0)(); }
inline PClip::PClip(const PClip& other) { VELMO_AVS_CALL(this, PClip_CONSTRUCTOR1)(other); }
inline PClip::PClip(IClip* clip) { VELMO_AVS_CALL(this, PClip_CONSTRUCTOR2)(clip); }
inline PClip& PClip::operator=(IClip* clip) {
  VELMO_AVS_CALL(this, PClip_OPERATOR_ASSIGN0)(clip);
  return *this;
}
inline PClip& PClip::operator=(const PClip& other) {
  VELMO_AVS_CALL(this, PClip_OPERATOR_ASSIGN1)(other);
  return *this;
}
inline PClip::~PClip() { VELMO_AVS_CALL(this, PClip_DESTRUCTOR)(); }

inline AVSValue::AVSValue() { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR0)(); }
inline AVSValue::AVSValue(IClip* clip) { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR1)(clip); }
inline AVSValue::AVSValue(const PClip& clip) {
  VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR2)(clip);
}
inline AVSValue::AVSValue(bool b) { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR3)(b); }
inline AVSValue::AVSValue(int i) { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR4)(i); }
inline AVSValue::AVSValue(float f) { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR5)(f); }
inline AVSValue::AVSValue(double f) { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR6)(f); }
inline AVSValue::AVSValue(const char* s) { VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR7)(s); }
inline AVSValue::AVSValue(const AVSValue* a, int size) {
  VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR8)(a, size);
}
inline AVSValue::AVSValue(const AVSValue& other) {
  VELMO_AVS_CALL(this, AVSValue_CONSTRUCTOR9)(other);
}
inline AVSValue& AVSValue::operator=(const AVSValue& other) {
  return VELMO_AVS_CALL(this, AVSValue_OPERATOR_ASSIGN)(other);
}
inline AVSValue::~AVSValue() { VELMO_AVS_CALL(this, AVSValue_DESTRUCTOR)(); }

inline const AVSValue& AVSValue::operator[](int index) const {
  return VELMO_AVS_CALL(this, AVSValue_OPERATOR_INDEX)(index);
}
inline bool AVSValue::Defined() const { return VELMO_AVS_CALL(this, Defined)(); }
inline bool AVSValue::IsClip() const { return VELMO_AVS_CALL(this, IsClip)(); }
inline bool AVSValue::IsBool() const { return VELMO_AVS_CALL(this, IsBool)(); }
inline bool AVSValue::IsInt() const { return VELMO_AVS_CALL(this, IsInt)(); }
inline bool AVSValue::IsFloat() const { return VELMO_AVS_CALL(this, IsFloat)(); }
inline bool AVSValue::IsString() const { return VELMO_AVS_CALL(this, IsString)(); }
inline bool AVSValue::IsArray() const { return VELMO_AVS_CALL(this, IsArray)(); }
inline PClip AVSValue::AsClip() const { return VELMO_AVS_CALL(this, AsClip)(); }
inline bool AVSValue::AsBool() const { return VELMO_AVS_CALL(this, AsBool1)(); }
inline int AVSValue::AsInt() const { return VELMO_AVS_CALL(this, AsInt1)(); }
inline const char* AVSValue::AsString() const {
  return VELMO_AVS_CALL(this, AsString1)();
}
inline double AVSValue::AsFloat() const { return VELMO_AVS_CALL(this, AsFloat1)(); }
inline bool AVSValue::AsBool(bool def) const {
  return VELMO_AVS_CALL(this, AsBool2)(def);
}
inline int AVSValue::AsInt(int def) const {
  return VELMO_AVS_CALL(this, AsInt2)(def);
}
inline double AVSValue::AsDouble(double def) const {
  return VELMO_AVS_CALL(this, AsDblDef)(def);
}
inline double AVSValue::AsFloat(float def) const {
  return VELMO_AVS_CALL(this, AsFloat2)(def);
}
inline const char* AVSValue::AsString(const char* def) const {
  return VELMO_AVS_CALL(this, AsString2)(def);
}
inline int AVSValue::ArraySize() const { return VELMO_AVS_CALL(this, ArraySize)(); }

#undef VELMO_AVS_CALL
