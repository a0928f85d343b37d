#include "cli/shared_source.h"

#include "runtime/clips.h"
#include "runtime/error.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace velmo {
namespace {

// No script here reads more than a few source frames per result frame; this
// only keeps a nonsensical ratio from asking for unbounded memory.
constexpr int64_t kMaxWindow = 1 << 16;

}  // namespace

SharedSource::SharedSource(Input& input, IScriptEnvironment& env)
    : input_(input), env_(env), lengthKnown_(input.Info().num_frames != kUnknownFrameCount) {}

void SharedSource::SetWindow(int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = frames < 1 ? 1 : static_cast<size_t>(frames);
}

int SharedSource::FramesRead() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_;
}

SharedSource::~SharedSource() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopReadAhead_ = true;
  }
  readDone_.notify_all();
  if (!readAhead_.joinable()) return;
  // A read waiting on a stalled pipe would never end by itself.
  input_.CancelReads();
  readAhead_.join();
}

void SharedSource::StartReadAhead(int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (readAhead_.joinable() || frames < 1) return;
  readAheadFrames_ = frames;
  readAhead_ = std::thread([this] { ReadAhead(); });
}

void SharedSource::ReadAhead() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    readDone_.wait(lock, [this] {
      return stopReadAhead_ || failure_ || ended_ ||
             (!reading_ && next_ <= maxAsked_ + readAheadFrames_);
    });
    if (stopReadAhead_ || failure_ || ended_) return;
    ReadNext(lock);
  }
}

void SharedSource::ReadNext(std::unique_lock<std::mutex>& lock) {
  // Read without the lock so that other chains keep taking frames already
  // in the window; reading_ keeps the reads themselves in order.
  reading_ = true;
  lock.unlock();
  PVideoFrame frame;
  bool got = false;
  std::exception_ptr failure;
  try {
    got = input_.Read(env_, frame);
  } catch (...) {
    failure = std::current_exception();
    // A file that shrank under its reader reads as zeros: that is the failure, not what the
    // zeros looked like.
    try {
      input_.CheckUnchanged();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  lock.lock();
  reading_ = false;
  if (failure) {
    failure_ = failure;
  } else if (!got) {
    ended_ = true;
  } else {
    frames_.push_back(frame);
    ++next_;
    // The window reaches back from the latest frame asked for; frames read
    // ahead of it stay.
    while (!frames_.empty() && int64_t{firstKept_} + static_cast<int64_t>(window_) <= maxAsked_) {
      frames_.pop_front();
      ++firstKept_;
    }
  }
  readDone_.notify_all();
}

PVideoFrame SharedSource::Get(int n) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (n > maxAsked_) {
    maxAsked_ = n;
    readDone_.notify_all();  // the read-ahead may go further now
  }
  for (;;) {
    if (n < firstKept_) {
      throw Error("source frame " + std::to_string(n) + " was asked for after it was released");
    }
    if (n < next_) return frames_[n - firstKept_];
    if (failure_) std::rethrow_exception(failure_);
    if (ended_) {
      if (!lengthKnown_) throw EndOfInput();
      throw Error("the input ended after " + std::to_string(next_) + " frames of the " +
                  std::to_string(input_.Info().num_frames) + " it announced");
    }
    if (reading_) {
      readDone_.wait(lock);
      continue;
    }
    ReadNext(lock);
  }
}

PClip SharedSource::MakeClip() {
  return MakeFunctionClip(input_.Info(), [this](int n, IScriptEnvironment*) { return Get(n); });
}

int SourceWindowFor(int inFlight, int sourceFrames, int resultFrames) {
  const int64_t ratio =
      std::max<int64_t>(1, (int64_t{sourceFrames} + resultFrames - 1) / std::max(1, resultFrames));
  // Two more result frames' worth for the frames a worker takes while the
  // writer catches up, two more frames for rounding.
  return static_cast<int>(std::min<int64_t>((inFlight + 2) * ratio + 2, kMaxWindow));
}

}  // namespace velmo
