#pragma once
// Clips, calls and frame access for the tests that run the module's VapourSynth side in our
// test host.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/vapoursynth/test_host.h"
#include "vapoursynth/vs_refs.h"

namespace velmo::vs::test {

// Sample value (as stored: a byte, a 16-bit integer or a float) of plane p, row r (top-down),
// column c of frame n.
using SamplePattern = std::function<double(int n, int p, int r, int c)>;

// A pseudo-random pattern of samples within the range of format's samples (0..255 for 8 bits,
// 0..2^bits - 1 for integers, 0..1 for floats), differing by frame, plane and position.
SamplePattern NoiseSamples(const VSVideoFormat& format);

// A map: a new one, owned, or one of the host's (a frame's properties), borrowed.
class Map {
 public:
  explicit Map(const VSAPI* api);
  static Map Borrowed(const VSAPI* api, VSMap* map);
  // Takes over a map the caller owns.
  static Map Owning(const VSAPI* api, VSMap* map);
  ~Map();
  Map(Map&& other) noexcept;
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  VSMap* get() const { return map_; }
  // Setters return *this, for argument lists.
  Map& Int(const char* key, int64_t value);
  Map& Float(const char* key, double value);
  Map& Data(const char* key, const std::string& value);
  Map& Clip(const char* key, VSNode* node);
  // The map's error, or "" when it carries none.
  std::string Error() const;

 private:
  Map(const VSAPI* api, VSMap* map, bool owned) : api_(api), map_(map), owned_(owned) {}
  const VSAPI* api_;
  VSMap* map_;
  bool owned_;
};

// A test host with the built module loaded, which checks, as each test ends, that the test
// freed everything it made and that neither the module nor the test misused the API.
class VsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const VSAPI* api() const { return host.api(); }
  VSVideoFormat Format(uint32_t id) const;
  std::string FormatName(const VSVideoFormat& format) const;

  // A source clip of that format and size (25 fps) whose samples follow pattern.
  NodeRef MakeClip(const VSVideoFormat& format, int width, int height, int frames,
                   const SamplePattern& pattern);
  // The same with every frame's properties changed by setProperties(frame number, map).
  NodeRef MakeClip(const VSVideoFormat& format, int width, int height, int frames,
                   const SamplePattern& pattern,
                   const std::function<void(int, VSMap*)>& setProperties);

  // velmo.function with args; the result's node, or null and the error's message.
  struct CallResult {
    NodeRef node;
    std::string error;
  };
  CallResult Call(const std::string& function, Map& args);
  // The same with clip first and the other arguments as set writes them.
  CallResult Call(const std::string& function, VSNode* clip,
                  const std::function<void(Map&)>& set = nullptr);
  Map Args() const { return Map(api()); }

  // Frame n of node, asserted to succeed (null and a test failure otherwise).
  FrameRef GetFrame(VSNode* node, int n);
  // The message of the error that frame n of node fails with ("" when it succeeds).
  std::string FrameError(VSNode* node, int n);

  // Samples of plane p of frame, row by row, top-down.
  std::vector<double> PlaneSamples(const VSFrame* frame, int p) const;

  TestHost host;
};

}  // namespace velmo::vs::test
