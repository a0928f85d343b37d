#pragma once
// Frames and clips with a recognisable byte in every picture position, and
// comparisons of frames, for the runtime's tests.

#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/frame.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <cstring>
#include <vector>

namespace velmo {

constexpr PixelFormat kAllFormats[] = {
    PixelFormat::YUV420, PixelFormat::YUV422, PixelFormat::YUV444, PixelFormat::YUV411,
    PixelFormat::Y8,     PixelFormat::YUY2,   PixelFormat::RGB24,  PixelFormat::RGB32,
};

// The byte at picture row `row`, byte x of plane index p of frame `seed`.
inline BYTE PatternByte(int seed, int p, int row, int x) {
  return static_cast<BYTE>(seed * 37 + p * 101 + row * 7 + x);
}

inline PVideoFrame PatternFrame(Environment& env, const VideoInfo& vi, int seed) {
  PVideoFrame frame = env.NewVideoFrame(vi);
  const PixelFormat format = FormatOf(vi);
  for (int p = 0; p < PlaneCount(format); ++p) {
    const int plane = PlaneId(p);
    for (int r = 0; r < frame->GetHeight(plane); ++r) {
      BYTE* row = WriteRow(frame, plane, r);
      for (int x = 0; x < frame->GetRowSize(plane); ++x) row[x] = PatternByte(seed, p, r, x);
    }
  }
  return frame;
}

// A memory clip of pattern frames 0 .. frames - 1.
inline PClip PatternClip(Environment& env, const VideoInfo& vi) {
  std::vector<PVideoFrame> frames;
  for (int n = 0; n < vi.num_frames; ++n) frames.push_back(PatternFrame(env, vi, n));
  return MakeMemoryClip(vi, frames);
}

inline bool SameRow(const PVideoFrame& a, int rowA, const PVideoFrame& b, int rowB, int plane) {
  return std::memcmp(ReadRow(a, plane, rowA), ReadRow(b, plane, rowB),
                     static_cast<std::size_t>(a->GetRowSize(plane))) == 0;
}

inline bool SamePicture(const PVideoFrame& a, const PVideoFrame& b, PixelFormat format) {
  for (int p = 0; p < PlaneCount(format); ++p) {
    const int plane = PlaneId(p);
    if (a->GetRowSize(plane) != b->GetRowSize(plane) ||
        a->GetHeight(plane) != b->GetHeight(plane)) {
      return false;
    }
    for (int r = 0; r < a->GetHeight(plane); ++r) {
      if (!SameRow(a, r, b, r, plane)) return false;
    }
  }
  return true;
}

// Whether every byte between the end of a row and the next row still holds
// the guard the runtime wrote there.
inline bool PaddingIntact(const PVideoFrame& frame, PixelFormat format) {
  for (int p = 0; p < PlaneCount(format); ++p) {
    const int plane = PlaneId(p);
    const BYTE* row = frame->GetReadPtr(plane);
    for (int r = 0; r < frame->GetHeight(plane); ++r, row += frame->GetPitch(plane)) {
      for (int x = frame->GetRowSize(plane); x < frame->GetPitch(plane); ++x) {
        if (row[x] != kGuardByte) return false;
      }
    }
  }
  return true;
}

}  // namespace velmo
