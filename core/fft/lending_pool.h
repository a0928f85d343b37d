#pragma once
// A set of interchangeable working objects of one kind (planned FFT engines, transform
// workspaces), shared by the threads that filter with one filter instance: each call borrows an
// idle one for the length of one channel, or has a new one made when every one is busy, so the
// number of objects (and the memory they hold) follows the number of calls that really run at
// once. A thread borrows back the object it gave back last when that one is idle, so that in a
// steady run each thread keeps working in its own memory. No lock is held while an object is in
// use.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmo {

template <class Item>
class LendingPool {
 public:
  // Makes a ready object of the pool's kind, or throws.
  using Factory = std::function<std::unique_ptr<Item>()>;

  // The pool starts with first (already made ready) idle, and makes further objects with make.
  LendingPool(std::unique_ptr<Item> first, Factory make) : make_(std::move(make)) {
    idle_.push_back(Idle{std::move(first), std::thread::id()});
    size_ = 1;
  }
  LendingPool(const LendingPool&) = delete;
  LendingPool& operator=(const LendingPool&) = delete;

  // One borrowed object; it goes back to the pool when the lease is destroyed. Move-only.
  class Lease {
   public:
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (item_ != nullptr) pool_->GiveBack(std::move(item_));
    }
    Item& operator*() const { return *item_; }
    Item* operator->() const { return item_.get(); }

   private:
    friend class LendingPool;
    Lease(LendingPool* pool, std::unique_ptr<Item> item) : pool_(pool), item_(std::move(item)) {}
    LendingPool* pool_;
    std::unique_ptr<Item> item_;
  };

  // Borrows an idle object, or makes one (outside the pool's lock) when none is idle. What the
  // factory throws propagates, and the pool is left as it was.
  Lease Acquire() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!idle_.empty()) {
        // The object this thread gave back last, when it is idle: its memory is likely still in
        // this core's caches, where another thread's would have to be fetched from its core.
        const std::thread::id self = std::this_thread::get_id();
        std::size_t pick = idle_.size() - 1;
        for (std::size_t i = 0; i < idle_.size(); ++i) {
          if (idle_[i].lastUser == self) pick = i;
        }
        std::unique_ptr<Item> item = std::move(idle_[pick].item);
        idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(pick));
        return Lease(this, std::move(item));
      }
      // Room for every object there will be, counting those still being made, so that giving
      // one back never allocates.
      idle_.reserve(size_ + 1);
      ++size_;
    }
    // Making one may take a while (planning takes the planner's own process-wide lock); the
    // other threads keep borrowing and giving back meanwhile.
    try {
      return Lease(this, make_());
    } catch (...) {
      std::lock_guard<std::mutex> hold(mutex_);
      --size_;
      throw;
    }
  }

  // The number of objects the pool holds, idle or lent.
  std::size_t size() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return size_;
  }

 private:
  void GiveBack(std::unique_ptr<Item> item) noexcept {
    std::lock_guard<std::mutex> hold(mutex_);
    idle_.push_back(Idle{std::move(item), std::this_thread::get_id()});
  }

  struct Idle {
    std::unique_ptr<Item> item;
    std::thread::id lastUser;  // the thread that gave it back
  };

  Factory make_;
  mutable std::mutex mutex_;
  std::vector<Idle> idle_;
  std::size_t size_ = 0;
};

}  // namespace velmo
