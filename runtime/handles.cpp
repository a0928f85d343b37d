// The host's side of the PClip and PVideoFrame handles: reference counting of the runtime's
// clips and frames. Null pointers are accepted everywhere.

#include <avisynth.h>

#include "runtime/clip_references.h"
#include "runtime/frame.h"

using velmo::AddClipReference;
using velmo::AsFrame;
using velmo::DropClipReference;

void PClip::HostConstructEmpty() { p = nullptr; }
void PClip::HostConstructCopy(const PClip& other) { HostConstructFromPointer(other.p); }
void PClip::HostConstructFromPointer(IClip* clip) {
  p = clip;
  if (p) AddClipReference(p->refcnt);
}
void PClip::HostAssignPointer(IClip* clip) {
  IClip* const old = p;  // released after the new reference is taken: clip may be old
  HostConstructFromPointer(clip);
  if (old && DropClipReference(old->refcnt)) delete old;
}
void PClip::HostAssign(const PClip& other) { HostAssignPointer(other.p); }
void PClip::HostDestroy() { HostAssignPointer(nullptr); }

void PVideoFrame::HostConstructEmpty() { p = nullptr; }
void PVideoFrame::HostConstructCopy(const PVideoFrame& other) { HostConstructFromPointer(other.p); }
void PVideoFrame::HostConstructFromPointer(VideoFrame* frame) {
  p = frame;
  if (p) AsFrame(*p).AddRef();
}
void PVideoFrame::HostAssignPointer(VideoFrame* frame) {
  VideoFrame* const old = p;  // released after the new reference is taken: frame may be old
  HostConstructFromPointer(frame);
  if (old) AsFrame(*old).Release();
}
void PVideoFrame::HostAssign(const PVideoFrame& other) { HostAssignPointer(other.p); }
void PVideoFrame::HostDestroy() { HostAssignPointer(nullptr); }
