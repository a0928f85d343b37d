#pragma once
// The runtime's script environment: loads plugin modules, keeps the functions
// they and the runtime register, calls them as a script call would, and
// provides frames to filters.

#include <avisynth.h>

#include <memory>
#include <string>
#include <vector>

namespace velmo {

class FramePool;

// One argument of a call: positional when name is empty, named otherwise.
struct Argument {
  std::string name;
  AVSValue value;
};

struct FunctionInfo {
  std::string name;
  std::string params;  // the parameter string as registered
};

// Every clip, frame and value made through an environment (and every clip a
// plugin made) must be released before the environment is destroyed: the
// destructor unloads the plugin modules whose code those objects run.
// Invoke, NewVideoFrame, NewVideoFrameP, BitBlt, SaveString, the property slots (on
// different frames) and the queries may be called from several threads at once.
class Environment : public IScriptEnvironment {
 public:
  // Registers the built-in functions (AssumeFieldBased, AssumeFrameBased,
  // AssumeTFF, AssumeBFF, SeparateFields, Weave). The runtime's linkage table
  // is this process's AVS_linkage from the start, before any environment.
  Environment();
  ~Environment() override;

  // Loads the module at path, calls its entry point with this environment and
  // returns the description text it gave. Throws Error naming the file when
  // it cannot be loaded or has no entry point; an error raised by the entry
  // point reaches the caller unchanged. The module stays loaded until the
  // environment is destroyed.
  std::string LoadPlugin(const std::string& path);

  // Calls a function by name (case-insensitive), matching args against its
  // parameter string; when a name was registered more than once, the latest
  // registration is called. String arguments are copied with SaveString
  // first, so a filter may keep them. Throws Error with the script's message
  // on a mismatch, and lets an error of the function (ThrowError's text)
  // through unchanged.
  AVSValue Invoke(const std::string& name, const std::vector<Argument>& args);

  bool FunctionExists(const std::string& name) const;
  // Every registered function, built-ins first, in registration order.
  std::vector<FunctionInfo> Functions() const;

  // Extra bytes beyond the aligned row size in the pitch of every new frame,
  // so that code confusing pitch and row size fails in tests. Default 0;
  // rounded up to the frame's alignment so rows stay aligned. Throws Error
  // when negative.
  void SetPitchSlack(int bytes);

  // A copy of text that lives as long as the environment, for string values
  // that a filter may keep (AVSValue does not own its string). Equal texts share one copy.
  const char* SaveString(const std::string& text);

  // The interface version the environment reports: 8 (the default: frame properties and the
  // slots from 30 on) or 6 (an older host: CheckVersion(7 or more) throws, and every slot from
  // 30 on throws Error instead of doing its work, as calling it on such a host would be a
  // fault). Throws Error for other versions.
  void SetInterfaceVersion(int version);

  // IScriptEnvironment, every slot in the host's order. The slots the runtime does not
  // support (script variables and contexts, sub-frames, cache and memory control, messages
  // drawn on frames, clips or frames as property values) throw Error naming the slot.
  int GetCPUFlags() override;  // 0: the runtime promises no instruction set
  char* SaveString(const char* s, int length = -1) override;
  char* Sprintf(const char* fmt, ...) override;
  char* VSprintf(const char* fmt, va_list val) override;
  // Throws Error carrying the printf-style formatted text.
  [[noreturn]] void ThrowError(const char* fmt, ...) override;
  // Throws Error for a missing name or apply function and for a parameter
  // string other than type letters c b i f s, each optionally after [name].
  void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) override;
  bool FunctionExists(const char* name) override;
  // The arguments are the elements of args when it is an array, none when it is undefined,
  // else args itself; arg_names, when given, names each (null: positional).
  AVSValue Invoke(const char* name, const AVSValue args,
                  const char* const* arg_names = nullptr) override;
  AVSValue GetVar(const char* name) override;  // there are no variables: throws Error
  bool SetVar(const char* name, const AVSValue& val) override;
  bool SetGlobalVar(const char* name, const AVSValue& val) override;
  void PushContext(int level = 0) override;
  void PopContext() override;
  // A frame of vi's format and size, rows aligned to align (at least 16),
  // padding bytes kGuardByte (runtime/frame.h), no properties. As a host's
  // frames, its picture bytes are undefined, for the caller to write whole;
  // with a pitch slack they are kPoisonByte, so that tests see a byte left
  // unwritten. Frames come from pools that their releases refill (see
  // runtime/frame_pool.h), so that a run of frames of one size allocates and
  // faults in its memory once. Safe to call from several threads. Throws
  // Error for an unknown format, a size the format cannot have, or an align
  // that is not a power of two up to 4096.
  PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 64) override;
  // The frame an input reads a picture into: NewVideoFrame with rows aligned
  // to 64 bytes, so that whole rows are copied and transformed from aligned
  // addresses.
  PVideoFrame NewFrameToOverwrite(const VideoInfo& vi);
  // A frame over picture as NewFrameToOverwrite would lay it out, borrowing
  // its memory instead of copying it (see Frame::Borrow), or an empty handle
  // when the picture's layout is not that frame's, or with a pitch slack.
  PVideoFrame BorrowFrame(const VideoInfo& vi, const BYTE* picture,
                          std::shared_ptr<const void> lender);
  // Replaces a shared frame by a copy of its bytes and properties and answers true; answers
  // false for a frame that is already writable.
  bool MakeWritable(PVideoFrame* pvf) override;
  // Throws Error for a negative row size or height.
  void BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
              int height) override;
  // The functions run when the environment is destroyed, the last registered first.
  void AtExit(ShutdownFunc function, void* user_data) override;
  void CheckVersion(int version = AVISYNTH_CLASSIC_INTERFACE_VERSION) override;
  PVideoFrame Subframe(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                       int new_height) override;
  int SetMemoryMax(int mem) override;
  int SetWorkingDir(const char* newdir) override;
  void* ManageCache(int key, void* data) override;
  bool PlanarChromaAlignment(PlanarChromaAlignmentMode key) override;
  PVideoFrame SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                             int new_height, int rel_offsetU, int rel_offsetV,
                             int new_pitchUV) override;
  void DeleteScriptEnvironment() override;  // the environment's owner destroys it
  void ApplyMessage(PVideoFrame* frame, const VideoInfo& vi, const char* message, int size,
                    int textcolor, int halocolor, int bgcolor) override;
  const AVS_Linkage* GetAVSLinkage() override;
  AVSValue GetVarDef(const char* name, const AVSValue& def = AVSValue()) override;  // def

  PVideoFrame SubframePlanarA(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                              int new_height, int rel_offsetU, int rel_offsetV, int new_pitchUV,
                              int rel_offsetA) override;
  // Frame properties (runtime/environment_properties.cpp): ints, floats and byte strings.
  void copyFrameProps(const PVideoFrame& src, PVideoFrame& dst) override;
  const AVSMap* getFramePropsRO(const PVideoFrame& frame) override;
  AVSMap* getFramePropsRW(PVideoFrame& frame) override;
  int propNumKeys(const AVSMap* map) override;
  const char* propGetKey(const AVSMap* map, int index) override;
  int propNumElements(const AVSMap* map, const char* key) override;
  char propGetType(const AVSMap* map, const char* key) override;
  int64_t propGetInt(const AVSMap* map, const char* key, int index, int* error) override;
  double propGetFloat(const AVSMap* map, const char* key, int index, int* error) override;
  const char* propGetData(const AVSMap* map, const char* key, int index, int* error) override;
  int propGetDataSize(const AVSMap* map, const char* key, int index, int* error) override;
  PClip propGetClip(const AVSMap* map, const char* key, int index, int* error) override;
  PVideoFrame propGetFrame(const AVSMap* map, const char* key, int index, int* error) override;
  int propDeleteKey(AVSMap* map, const char* key) override;
  int propSetInt(AVSMap* map, const char* key, int64_t i, int append) override;
  int propSetFloat(AVSMap* map, const char* key, double d, int append) override;
  int propSetData(AVSMap* map, const char* key, const char* d, int length, int append) override;
  int propSetClip(AVSMap* map, const char* key, PClip& clip, int append) override;
  int propSetFrame(AVSMap* map, const char* key, const PVideoFrame& frame, int append) override;
  const int64_t* propGetIntArray(const AVSMap* map, const char* key, int* error) override;
  const double* propGetFloatArray(const AVSMap* map, const char* key, int* error) override;
  int propSetIntArray(AVSMap* map, const char* key, const int64_t* i, int size) override;
  int propSetFloatArray(AVSMap* map, const char* key, const double* d, int size) override;
  AVSMap* createMap() override;
  void freeMap(AVSMap* map) override;
  void clearMap(AVSMap* map) override;
  PVideoFrame NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src,
                             int align = 64) override;
  // AEP_INTERFACE_VERSION: the interface version; AEP_INTERFACE_BUGFIX: 0.
  size_t GetEnvProperty(AvsEnvProperty prop) override;

 private:
  // The pool of new frames of vi's format and size with rows aligned to align.
  FramePool& PoolFor(const VideoInfo& vi, int align);
  // Throws Error unless the environment reports interface 8 or later.
  void RequireInterface8(const char* slot) const;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmo
