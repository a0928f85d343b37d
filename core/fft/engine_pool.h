#pragma once
// A set of interchangeable, planned FFT engines of one transform size, shared by the threads
// that filter with one filter instance: each call borrows an idle engine for the length of one
// channel, or has a new one made when every engine is busy, so the number of engines (and the
// memory they hold) follows the number of calls that really run at once. No lock is held while
// an engine is in use.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/fft/fft_engine.h"

namespace velmo {

class EnginePool {
 public:
  // Makes a bound, allocated and planned engine of the pool's size, or throws.
  using Factory = std::function<std::unique_ptr<FftEngine>()>;

  // The pool starts with first (already planned) idle, and makes further engines with make.
  EnginePool(std::unique_ptr<FftEngine> first, Factory make);
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  // One borrowed engine; it goes back to the pool when the lease is destroyed. Move-only.
  class Lease {
   public:
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    FftEngine& operator*() const { return *engine_; }
    FftEngine* operator->() const { return engine_.get(); }

   private:
    friend class EnginePool;
    Lease(EnginePool* pool, std::unique_ptr<FftEngine> engine)
        : pool_(pool), engine_(std::move(engine)) {}
    EnginePool* pool_;
    std::unique_ptr<FftEngine> engine_;
  };

  // Borrows an idle engine, or makes one (outside the pool's lock) when none is idle. What the
  // factory throws propagates, and the pool is left as it was.
  Lease Acquire();

  // The number of engines the pool holds, idle or lent.
  std::size_t size() const;

 private:
  void GiveBack(std::unique_ptr<FftEngine> engine) noexcept;

  Factory make_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<FftEngine>> idle_;
  std::size_t size_ = 0;
};

}  // namespace velmo
