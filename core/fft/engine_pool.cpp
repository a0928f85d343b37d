#include "core/fft/engine_pool.h"

#include <utility>

namespace velmo {

EnginePool::EnginePool(std::unique_ptr<FftEngine> first, Factory make) : make_(std::move(make)) {
  idle_.push_back(std::move(first));
  size_ = 1;
}

EnginePool::Lease::~Lease() {
  if (engine_ != nullptr) pool_->GiveBack(std::move(engine_));
}

EnginePool::Lease EnginePool::Acquire() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<FftEngine> engine = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(engine));
    }
    // Room for every engine there will be, counting those still being made, so that giving
    // one back never allocates.
    idle_.reserve(size_ + 1);
    ++size_;
  }
  // Planning takes a while (and the planner's own process-wide lock); the other threads keep
  // borrowing and giving back meanwhile.
  try {
    return Lease(this, make_());
  } catch (...) {
    std::lock_guard<std::mutex> hold(mutex_);
    --size_;
    throw;
  }
}

std::size_t EnginePool::size() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return size_;
}

void EnginePool::GiveBack(std::unique_ptr<FftEngine> engine) noexcept {
  std::lock_guard<std::mutex> hold(mutex_);
  idle_.push_back(std::move(engine));
}

}  // namespace velmo
