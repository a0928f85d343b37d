// The input as seen by several worker chains at once: read once, in order, by
// whichever chain first needs a frame not yet read, with a bounded window of
// recent frames kept for the others.
#ifndef VELMO_CLI_SHARED_SOURCE_H
#define VELMO_CLI_SHARED_SOURCE_H

#include "cli/io/input.h"

#include <avisynth.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace velmo {

// Raised by SharedSource::Get (and so out of a chain's GetFrame) when a
// stream of unknown length ended before the frame asked for.
struct EndOfInput {};

class SharedSource {
 public:
  // Reads from input, which must outlive this; frames are allocated from
  // env.
  SharedSource(Input& input, IScriptEnvironment& env);

  // The number of most recent frames kept (at least 1; 1 until set). It may
  // grow at any time; it shrinks only as frames are read.
  void SetWindow(int frames);

  // Frames read from the input so far; safe to call from any thread.
  int FramesRead();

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

  std::mutex mutex_;
  std::condition_variable readDone_;
  std::deque<PVideoFrame> frames_;  // frames firstKept_ .. next_ - 1
  int firstKept_ = 0;
  int next_ = 0;  // number of frames read so far
  bool reading_ = false;
  bool ended_ = false;
  std::exception_ptr failure_;
};

// The window a SharedSource needs when at most inFlight result frames are
// being made at once and a result of resultFrames frames is made from
// sourceFrames source frames (each result frame then reads about
// sourceFrames / resultFrames source frames, in order).
int SourceWindowFor(int inFlight, int sourceFrames, int resultFrames);

}  // namespace velmo

#endif
