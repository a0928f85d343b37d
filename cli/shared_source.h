#pragma once
// The input as seen by several worker chains at once: read once, in order, by
// whichever chain first needs a frame not yet read, with a bounded window of
// recent frames kept for the others.

#include "cli/io/input.h"

#include <avisynth.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace velmo {

// Raised by SharedSource::Get (and so out of a chain's GetFrame) when a
// stream of unknown length ended before the frame asked for.
struct EndOfInput {};

class SharedSource {
 public:
  // Reads from input, which must outlive this; frames are allocated from
  // env.
  SharedSource(Input& input, IScriptEnvironment& env);
  // Stops the read-ahead; a read of it waiting on a pipe is cancelled (see
  // Input::CancelReads).
  ~SharedSource();
  SharedSource(const SharedSource&) = delete;
  SharedSource& operator=(const SharedSource&) = delete;

  // The number of most recent frames kept (at least 1; 1 until set). It may
  // grow at any time; it shrinks only as frames are read.
  void SetWindow(int frames);

  // Frames read from the input so far; safe to call from any thread.
  int FramesRead();

  // Reads on a thread of its own, up to frames beyond the latest frame asked
  // for, so that chains find their frames read. Once only.
  void StartReadAhead(int frames);

  // Source frame n, reading forward as needed; safe to call from several
  // threads. Throws EndOfInput past the end of a stream of unknown length,
  // Error when the input fails (the same error for every later call) or ends
  // before the frame count it announced, and Error for a frame that has
  // already left the window.
  PVideoFrame Get(int n);

  // A clip over this source with the input's description, whose GetFrame
  // calls Get. The clip must not outlive this.
  PClip MakeClip();

 private:
  Input& input_;
  IScriptEnvironment& env_;
  size_t window_ = 1;
  const bool lengthKnown_;

  // Reads the next frame, without the lock while the input reads. Called
  // with the lock held and reading_ false.
  void ReadNext(std::unique_lock<std::mutex>& lock);
  void ReadAhead();

  std::mutex mutex_;
  std::condition_variable readDone_;  // a read ended, or more frames were asked for
  std::deque<PVideoFrame> frames_;    // frames firstKept_ .. next_ - 1
  int firstKept_ = 0;
  int next_ = 0;       // number of frames read so far
  int maxAsked_ = -1;  // the latest frame asked for
  bool reading_ = false;
  bool ended_ = false;
  std::exception_ptr failure_;
  int readAheadFrames_ = 0;
  bool stopReadAhead_ = false;
  std::thread readAhead_;
};

// The window a SharedSource needs when at most inFlight result frames are
// being made at once and a result of resultFrames frames is made from
// sourceFrames source frames (each result frame then reads about
// sourceFrames / resultFrames source frames, in order).
int SourceWindowFor(int inFlight, int sourceFrames, int resultFrames);

}  // namespace velmo
