/*
 * Builds source clips in memory, calls the module's functions on them and reads the results back
 * as plain numbers, so that tests need not handle strides, sample types or references. A pattern
 * gives each sample's value; MakeClip stores it in the format's own type and PlaneSamples reverses
 * that. Arguments travel in a Map, which frees what it owns, and Call turns the output map into
 * either a node or an error text. The fixture loads the module before each test and afterwards
 * checks the host's misuse record and its counts of live objects.
 */
#include "tests/vapoursynth/vs_clips.h"

#include <cstring>
#include <utility>

#include "tests/support/test_clips.h"

namespace velmo::vs::test {

SamplePattern NoiseSamples(const VSVideoFormat& format) {
  const bool isFloat = format.sampleType == stFloat;
  const int bits = format.bitsPerSample;
  // The lambda copies the two values it needs, so the pattern may outlive format. With h = 0xABCD,
  // an 8-bit sample is h >> 8 = 171 and a 10-bit one h >> 6 = 687, so the result never exceeds
  // 2^bits - 1.
  return [isFloat, bits](int n, int p, int r, int c) -> double {
    // Two bytes of the AviSynth+ tests' noise make one wide sample.
    const uint32_t h = (velmo::test::NoiseByte(n, p, r, 2 * c) << 8) |
                       velmo::test::NoiseByte(n, p, r, 2 * c + 1);
    if (isFloat) return h / 65535.0;
    // Formats wider than 16 bits are only ever refused; 16 bits of noise do for them.
    return bits >= 16 ? h : h >> (16 - bits);
  };
}

Map::Map(const VSAPI* api) : Map(api, api->createMap(), true) {}
// The destructor leaves a borrowed map alone; freeing a frame's property map here would take it
// from the frame that owns it.
Map Map::Borrowed(const VSAPI* api, VSMap* map) { return Map(api, map, false); }
Map Map::Owning(const VSAPI* api, VSMap* map) { return Map(api, map, true); }
Map::~Map() {
  if (owned_ && map_ != nullptr) api_->freeMap(map_);
}
// The source is left with a null map, so its destructor frees nothing although owned_ stays true
// there.
Map::Map(Map&& other) noexcept
    : api_(other.api_), map_(std::exchange(other.map_, nullptr)), owned_(other.owned_) {}
// Appending lets repeated calls with one key build an array: Int("Counts", 1).Int("Counts", 2)
// stores two elements. A refused value is recorded as a test failure, and the chain goes on.
Map& Map::Int(const char* key, int64_t value) {
  EXPECT_EQ(api_->mapSetInt(map_, key, value, maAppend), 0) << key;
  return *this;
}
Map& Map::Float(const char* key, double value) {
  EXPECT_EQ(api_->mapSetFloat(map_, key, value, maAppend), 0) << key;
  return *this;
}
// The length is passed explicitly, so the value is not cut at an embedded zero byte.
Map& Map::Data(const char* key, const std::string& value) {
  EXPECT_EQ(api_->mapSetData(map_, key, value.data(), static_cast<int>(value.size()), dtUtf8,
                             maAppend),
            0)
      << key;
  return *this;
}
Map& Map::Clip(const char* key, VSNode* node) {
  EXPECT_EQ(api_->mapSetNode(map_, key, node, maAppend), 0) << key;
  return *this;
}
// Returns a copy, because the text belongs to the map and Call frees its map on return.
std::string Map::Error() const {
  const char* error = api_->mapGetError(map_);
  return error ? error : "";
}

// A failed assertion here is fatal, so the test body does not run without the module.
void VsModuleTest::SetUp() {
  ASSERT_EQ(host.LoadPlugin(velmo::test::ModulePath()), "");
}

// Runs once the test body's locals are destroyed but while host still exists, so any object still
// counted is a real leak.
void VsModuleTest::TearDown() {
  EXPECT_EQ(host.Misuses(), std::vector<std::string>());
  EXPECT_EQ(TestHost::LiveFrames(), 0) << "frames not freed";
  EXPECT_EQ(TestHost::LiveNodes(), 0) << "nodes not freed";
  EXPECT_EQ(TestHost::LiveMaps(), 0) << "maps not freed";
}

VSVideoFormat VsModuleTest::Format(uint32_t id) const {
  VSVideoFormat format{};
  EXPECT_NE(api()->getVideoFormatByID(&format, id, host.core()), 0) << std::hex << id;
  return format;
}

// The API asks for a buffer of at least 32 characters.
std::string VsModuleTest::FormatName(const VSVideoFormat& format) const {
  char name[32] = "";
  api()->getVideoFormatName(&format, name);
  return name;
}

NodeRef VsModuleTest::MakeClip(const VSVideoFormat& format, int width, int height, int frames,
                               const SamplePattern& pattern) {
  return MakeClip(format, width, height, frames, pattern, [](int, VSMap*) {});
}

NodeRef VsModuleTest::MakeClip(const VSVideoFormat& format, int width, int height, int frames,
                               const SamplePattern& pattern,
                               const std::function<void(int, VSMap*)>& setProperties) {
  std::vector<const VSFrame*> list;
  for (int n = 0; n < frames; ++n) {
    VSFrame* frame = api()->newVideoFrame(&format, width, height, nullptr, host.core());
    for (int p = 0; p < format.numPlanes; ++p) {
      uint8_t* base = api()->getWritePtr(frame, p);
      const ptrdiff_t stride = api()->getStride(frame, p);
      // Height and width are asked per plane, since subsampled planes are smaller: 64x48 in 4:2:0
      // has chroma of 32x24. Only the picture's columns are written, which leaves the guard bytes
      // up to the stride intact.
      for (int r = 0; r < api()->getFrameHeight(frame, p); ++r) {
        uint8_t* row = base + r * stride;
        for (int c = 0; c < api()->getFrameWidth(frame, p); ++c) {
          const double v = pattern(n, p, r, c);
          if (format.sampleType == stFloat) {
            const float f = static_cast<float>(v);
            std::memcpy(row + 4 * c, &f, 4);
          } else if (format.bytesPerSample == 2) {
            const uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(row + 2 * c, &s, 2);
          } else {
            row[c] = static_cast<uint8_t>(v);
          }
        }
      }
    }
    // Properties are set while the frame is still writable and held only here.
    setProperties(n, api()->getFramePropertiesRW(frame));
    list.push_back(frame);
  }
  VSVideoInfo vi{format, 25, 1, width, height, frames};
  // MakeSourceClip takes over the frame references in list, so none is freed here.
  return NodeRef(host.MakeSourceClip(vi, std::move(list)), NodeRelease{api()});
}

// The node taken from the output map is a reference of its own and stays valid after out is freed
// on return. The clip is looked for only when the map carries no error; otherwise node stays null.
VsModuleTest::CallResult VsModuleTest::Call(const std::string& function, Map& args) {
  Map out = Map::Owning(api(), host.Invoke("velmo", function, args.get()));
  CallResult result{NodeRef(nullptr, NodeRelease{api()}), out.Error()};
  if (result.error.empty()) {
    int error = peSuccess;
    result.node.reset(api()->mapGetNode(out.get(), "clip", 0, &error));
    EXPECT_EQ(error, peSuccess) << function << " returned no clip";
    EXPECT_EQ(api()->mapNumElements(out.get(), "clip"), 1);
  }
  return result;
}

// The caller keeps its reference to clip. An empty set passes the clip alone, leaving the other
// arguments unset.
VsModuleTest::CallResult VsModuleTest::Call(const std::string& function, VSNode* clip,
                                            const std::function<void(Map&)>& set) {
  Map args = Args();
  args.Clip("clip", clip);
  if (set) set(args);
  return Call(function, args);
}

FrameRef VsModuleTest::GetFrame(VSNode* node, int n) {
  FrameResult r = host.GetFrame(node, n);
  EXPECT_EQ(r.error, "") << "frame " << n;
  return FrameRef(r.frame, FrameRelease{api()});
}

// The test wants only the message, so a frame that did arrive is released at once.
std::string VsModuleTest::FrameError(VSNode* node, int n) {
  FrameResult r = host.GetFrame(node, n);
  api()->freeFrame(r.frame);
  return r.error;
}

// The result is packed without padding, so sample (r, c) is at r * width + c with the plane's own
// width. A double holds 16-bit integers and floats exactly, so results can be compared for
// equality.
std::vector<double> VsModuleTest::PlaneSamples(const VSFrame* frame, int p) const {
  const VSVideoFormat& format = *api()->getVideoFrameFormat(frame);
  const uint8_t* base = api()->getReadPtr(frame, p);
  const ptrdiff_t stride = api()->getStride(frame, p);
  std::vector<double> samples;
  for (int r = 0; r < api()->getFrameHeight(frame, p); ++r) {
    const uint8_t* row = base + r * stride;
    for (int c = 0; c < api()->getFrameWidth(frame, p); ++c) {
      if (format.sampleType == stFloat) {
        float f;
        std::memcpy(&f, row + 4 * c, 4);
        samples.push_back(f);
      } else if (format.bytesPerSample == 2) {
        uint16_t s;
        std::memcpy(&s, row + 2 * c, 2);
        samples.push_back(s);
      } else {
        samples.push_back(row[c]);
      }
    }
  }
  return samples;
}

}  // namespace velmo::vs::test
