/*
 * Builds transforms once per geometry and hands the same object to later callers while someone
 * still holds it. A registry lookup either returns the live share or runs a lambda that binds the
 * library, allocates, plans and sets up a lending pool, throwing TransformShortage at the step
 * that failed.
 */
#include "core/fft/transform_shares.h"

#include <tuple>
#include <utility>

#include "core/fft/shared_registry.h"

namespace velmo {

const DesignTransform& FusedShare::Design(float* workspace, bool* made) const {
  std::lock_guard<std::mutex> hold(designMutex_);
  *made = false;
  if (!design_) {
    // Planned in a local and stored only on success, so a throw leaves design_ null and the next
    // call plans afresh.
    auto design = std::make_unique<DesignTransform>(api_);
    if (!design->Plan(transform_->fftWidth(), transform_->fftHeight(), workspace))
      throw TransformShortage{true};
    design_ = std::move(design);
    *made = true;
  }
  return *design_;
}

std::shared_ptr<const FusedShare> ShareFused(int fftWidth, int fftHeight, int pictureRows,
                                             bool* made) {
  // The registry keeps only weak references; all three numbers form the key, so the same area with
  // another pictureRows is planned separately.
  static SharedRegistry<std::tuple<int, int, int>, const FusedShare> registry;
  return registry.Get(
      {fftWidth, fftHeight, pictureRows},
      [&] {
        std::shared_ptr<FusedShare> share(new FusedShare());
        if (!BindFftApi(share->api_, DefaultFftLibraryNames())) throw TransformShortage{false};
        const FftApi& api = share->api_;
        const std::size_t floats = FusedTransform::WorkspaceFloats(fftWidth, fftHeight);
        // The pool keeps this lambda after the call; its reference to api stays good because api_
        // lives in the heap-allocated share that also owns the pool.
        auto allocate = [&api, floats] {
          auto workspace = std::make_unique<FusedWorkspace>(api, floats);
          if (!*workspace) throw TransformShortage{false};
          return workspace;
        };
        std::unique_ptr<FusedWorkspace> first = allocate();
        share->transform_ = std::make_unique<FusedTransform>(api);
        if (!share->transform_->Plan(fftWidth, fftHeight, pictureRows, first->get()))
          throw TransformShortage{true};
        // Further workspaces need no planning: every one runs the plans made on the first.
        share->workspaces_ =
            std::make_unique<LendingPool<FusedWorkspace>>(std::move(first), std::move(allocate));
        return std::shared_ptr<const FusedShare>(std::move(share));
      },
      made);
}

std::shared_ptr<EnginePool> SharePlainEngines(int fftWidth, int fftHeight,
                                              std::unique_ptr<FftEngine> first, bool* made) {
  static SharedRegistry<std::pair<int, int>, EnginePool> registry;
  return registry.Get(
      {fftWidth, fftHeight},
      [&] {
        // The outer lambda runs before Get returns and may capture by reference; this factory
        // outlives the call, so it copies the sizes.
        return std::make_shared<EnginePool>(std::move(first), [fftWidth, fftHeight] {
          auto engine = std::make_unique<FftEngine>();
          if (!engine->Bind() || !engine->Allocate(fftWidth, fftHeight))
            throw TransformShortage{false};
          if (!engine->Plan()) throw TransformShortage{true};
          return engine;
        });
      },
      made);
}

}  // namespace velmo
