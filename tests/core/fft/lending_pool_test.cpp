#include "core/fft/lending_pool.h"

#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using velmo::LendingPool;

TEST(LendingPool, LendsAThreadTheObjectItGaveBackLast) {
  int made = 0;
  LendingPool<int> pool(std::make_unique<int>(0), [&] { return std::make_unique<int>(++made); });
  std::optional<LendingPool<int>::Lease> held(pool.Acquire());
  ASSERT_EQ(**held, 0);
  std::promise<void> returnedOwn;
  std::promise<void> otherReturned;
  int again = -1;
  // The other thread has one made while this one holds the first, and gives it back; this thread
  // then gives back the first, the object given back most recently. The other thread, borrowing
  // again, still gets its own.
  std::thread other([&] {
    { EXPECT_EQ(*pool.Acquire(), 1); }
    returnedOwn.set_value();
    otherReturned.get_future().wait();
    again = *pool.Acquire();
  });
  returnedOwn.get_future().wait();
  held.reset();
  otherReturned.set_value();
  other.join();
  EXPECT_EQ(again, 1);
  EXPECT_EQ(*pool.Acquire(), 0);
  EXPECT_EQ(pool.size(), 2u);
}

}  // namespace
