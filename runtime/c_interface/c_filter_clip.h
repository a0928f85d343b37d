#pragma once
// The runtime's clip for a C plugin's filter.

#include <avisynth.h>

#include "abi/avisynth_c.h"
#include "runtime/c_interface/handles.h"

namespace velmo::c_interface {

// The callbacks a C plugin set in the clip's AVS_FilterInfo answer the clip's calls; those it
// left unset are forwarded to the child (a cache hint is answered 0 instead).
class CFilterClip : public IClip {
 public:
  // A filter over child (none for a source filter), its AVS_FilterInfo zeroed but for the
  // child's video info, the lasting handle on env and, when storeChild, a handle on child.
  CFilterClip(IScriptEnvironment* env, const PClip& child, bool storeChild);
  // Calls free_filter once, then releases the child.
  ~CFilterClip() override;

  AVS_FilterInfo& info() { return info_; }
  // Takes the video info the plugin left in its AVS_FilterInfo as the clip's for good; run
  // when the apply call that made the filter returns, as the host reads it then.
  void Seal();

  // Judged by the frame returned, as fi->error is shared by every thread: a frame is the
  // call's result. Without one, the child's failure on this thread is rethrown as it was
  // thrown, else the call fails with fi->error's text, else (where the frame server's
  // consumer would crash) with a message that says the filter gave nothing.
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;
  bool GetParity(int n) override;
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override;
  int SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  const PClip& Child() const;

  AVS_FilterInfo info_{};
  VideoInfo vi_{};
  PClip child_;
  AVS_ScriptEnvironment env_;
};

}  // namespace velmo::c_interface
