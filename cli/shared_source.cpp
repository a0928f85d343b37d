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

PVideoFrame SharedSource::Get(int n) {
  std::unique_lock<std::mutex> lock(mutex_);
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
      if (frames_.size() > window_) {
        frames_.pop_front();
        ++firstKept_;
      }
    }
    readDone_.notify_all();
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
