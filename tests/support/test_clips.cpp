/*
 * Builds in-memory clips from a byte pattern, runs filters on them through the runtime and gives
 * back clips, error texts or raw bytes for comparison. Bytes are written and read plane by plane
 * and row by row, stepping by the pitch but touching only the row size, so padding never enters a
 * comparison.
 */
#include "tests/support/test_clips.h"

#include <cstdint>

#include "runtime/clips.h"
#include "runtime/error.h"

namespace velmo::test {

const char* ModulePath() { return VELMO_MODULE_FILE; }

// env is fully constructed before this body runs, so the module loads into a ready environment.
ModuleEnvironment::ModuleEnvironment() { description = env.LoadPlugin(ModulePath()); }

PClip MakeClip(Environment& env, PixelFormat format, int width, int height, int frames,
               const Pattern& pattern, bool fieldBased) {
  VideoInfo vi = MakeVideoInfo(format, width, height, 25, 1, frames);
  SetFieldBased(vi, fieldBased);
  std::vector<PVideoFrame> list;
  for (int n = 0; n < frames; ++n) {
    // Each frame gets storage of its own, so the pattern may differ by frame number.
    PVideoFrame frame = env.NewVideoFrame(vi);
    for (int p = 0; p < PlaneCount(format); ++p) {
      const int plane = PlaneId(p);
      BYTE* base = frame->GetWritePtr(plane);
      for (int r = 0; r < frame->GetHeight(plane); ++r)
        for (int c = 0; c < frame->GetRowSize(plane); ++c)
          base[r * frame->GetPitch(plane) + c] = pattern(n, plane, r, c);
    }
    list.push_back(frame);
  }
  return MakeMemoryClip(vi, list);
}

BYTE NoiseByte(int n, int plane, int r, int c) {
  // The unsigned constant makes the whole sum unsigned, so it wraps. The shifts and the
  // multiplication then spread differences between neighbouring positions, and the top byte is
  // returned.
  uint32_t h = static_cast<uint32_t>(n * 7919 + plane * 104729 + r * 31337 + c * 2654435761u);
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<BYTE>(h >> 24);
}

PClip Call(Environment& env, const std::string& name, const PClip& clip,
           const std::vector<Argument>& args) {
  // The clip goes in as an unnamed argument ahead of the caller's.
  std::vector<Argument> all{{"", AVSValue(clip)}};
  all.insert(all.end(), args.begin(), args.end());
  return env.Invoke(name, all).AsClip();
}

std::string CallError(Environment& env, const std::string& name, const PClip& clip,
                      const std::vector<Argument>& args) {
  try {
    Call(env, name, clip, args);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

std::vector<BYTE> PlaneBytes(const PClip& clip, int n, int plane, IScriptEnvironment* env) {
  // The local reference keeps the frame's memory alive while its rows are copied.
  PVideoFrame frame = clip->GetFrame(n, env);
  std::vector<BYTE> bytes;
  const BYTE* base = frame->GetReadPtr(plane);
  for (int r = 0; r < frame->GetHeight(plane); ++r) {
    const BYTE* row = base + r * frame->GetPitch(plane);
    bytes.insert(bytes.end(), row, row + frame->GetRowSize(plane));
  }
  return bytes;
}

std::vector<BYTE> FrameBytes(const PClip& clip, int n, IScriptEnvironment* env) {
  const PixelFormat format = FormatOf(clip->GetVideoInfo());
  std::vector<BYTE> bytes;
  for (int p = 0; p < PlaneCount(format); ++p) {
    // Every plane asks the clip for frame n again, so a filter may be run once per plane.
    std::vector<BYTE> plane = PlaneBytes(clip, n, PlaneId(p), env);
    bytes.insert(bytes.end(), plane.begin(), plane.end());
  }
  return bytes;
}

}  // namespace velmo::test
