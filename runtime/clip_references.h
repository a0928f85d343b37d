#pragma once
// Counting references to clips, for the handles and values that hold them. The caller passes
// the clip's count (which only the host's side of PClip and AVSValue may reach) and deletes the
// clip when the last reference went.

#include <atomic>

namespace velmo {

inline void AddClipReference(std::atomic<long>& count) {
  count.fetch_add(1, std::memory_order_relaxed);
}

// True when this was the last reference. acq_rel: the deleting thread must see every other
// thread's writes.
inline bool DropClipReference(std::atomic<long>& count) {
  return count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace velmo
