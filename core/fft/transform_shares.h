#pragma once
// The transforms of the process, one per geometry, shared by every filter that needs that
// geometry: the plans are made once, under the planner's lock, and the workspaces they run in
// are lent to whichever filter's call needs one, so that a chain of many filters on a few
// threads holds about one workspace per thread and geometry in use at once, not one per filter
// and thread. A call borrows a workspace only while it computes: never across the fetch of its
// source frame, which in a chain runs the filters below on the same thread.

#include <cstddef>
#include <memory>
#include <mutex>

#include "core/fft/design_transform.h"
#include "core/fft/engine_pool.h"
#include "core/fft/fused_transform.h"
#include "core/fft/lending_pool.h"

namespace velmo {

// Thrown when a share cannot be made, or cannot make the workspace or engine a call needs:
// planning says whether planning failed (otherwise the library had no memory for the buffers).
struct TransformShortage {
  bool planning;
};

// The fused transform of one geometry and the workspaces it runs in. Immutable but for the
// lending of workspaces and the planning of the design transform, which are internally
// synchronised.
class FusedShare {
 public:
  const FusedTransform& transform() const { return *transform_; }
  // The row-column transform the filters of this geometry design their responses with, in
  // workspaces borrowed from here: planned (measuring) by the first call on workspace, one
  // borrowed from here, which planning then overwrites. *made says whether this call planned
  // it. Throws TransformShortage when the plans cannot be made; a later call tries again.
  const DesignTransform& Design(float* workspace, bool* made) const;
  // A workspace (FusedTransform::WorkspaceFloats floats, contents undefined) for one call;
  // throws TransformShortage when a new one is needed and cannot be allocated.
  LendingPool<FusedWorkspace>::Lease Borrow() const { return workspaces_->Acquire(); }
  // The workspaces made so far.
  std::size_t workspaces() const { return workspaces_->size(); }

  FusedShare(const FusedShare&) = delete;
  FusedShare& operator=(const FusedShare&) = delete;

 private:
  friend std::shared_ptr<const FusedShare> ShareFused(int, int, int, bool*);
  FusedShare() = default;

  // Declared first, so that it is released after what was made with it (the workspaces, then
  // the plans).
  FftApi api_;
  std::unique_ptr<FusedTransform> transform_;
  // Made on first need: filters that design no response (or the same one twice) never plan it.
  mutable std::mutex designMutex_;
  mutable std::unique_ptr<DesignTransform> design_;
  std::unique_ptr<LendingPool<FusedWorkspace>> workspaces_;
};

// The process's fused transform of a fftWidth x fftHeight area with the picture in its first
// pictureRows rows, planned (measuring) on the first call for that geometry while no filter
// holds it; *made (when given) says whether this call planned it. Requires the library, found
// by the default file names, to have the fused path's entry points (HasFusedEntryPoints).
// Throws TransformShortage when the library cannot be bound (as a lack of memory), has no
// memory for the first workspace, or cannot make the plans.
std::shared_ptr<const FusedShare> ShareFused(int fftWidth, int fftHeight, int pictureRows,
                                             bool* made = nullptr);

// The process's pool of planned fftWidth x fftHeight engines of the out-of-place pair (one
// engine per call running at once). A new pool starts with first (already planned for that
// size); when the pool exists, first is given back. Further engines are bound, allocated and
// planned as calls need them, or throw TransformShortage. *made (when given) says whether this
// call made the pool.
std::shared_ptr<EnginePool> SharePlainEngines(int fftWidth, int fftHeight,
                                              std::unique_ptr<FftEngine> first,
                                              bool* made = nullptr);

}  // namespace velmo
