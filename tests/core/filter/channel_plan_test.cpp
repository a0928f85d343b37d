// The channel plan of each kind of layout: which channels are filtered (plane, byte offset,
// step), which planes copied, whether packed alpha is copied, and which way the rows run.
#include "core/filter/channel_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

struct PlanCase {
  const char* name;
  PictureFormat format;
  PackedRgbRows rows;
  std::vector<std::vector<int>> filtered;  // {plane, offset, step} each
  std::vector<int> copied;
  int alphaOffset;  // -1: no packed alpha copied
  bool bottomUp;
};

TEST(ChannelPlan, EachLayoutFiltersItsPictureChannelsAndCopiesTheRest) {
  constexpr SampleFormat k8{SampleType::UInt8, 8};
  constexpr SampleFormat k10{SampleType::UInt16, 10};
  constexpr SampleFormat k16{SampleType::UInt16, 16};
  constexpr SampleFormat kFloat{SampleType::Float32, 32};
  constexpr PackedRgbRows kBottomUp = PackedRgbRows::BottomUp;
  const PlanCase cases[] = {
      {"8-bit grey", {ColorFamily::Gray, false, false, k8, 0, 0}, kBottomUp, {{0, 0, 1}}, {},
       -1, false},
      {"10-bit YUVA 4:2:0", {ColorFamily::Yuv, false, true, k10, 1, 1}, kBottomUp,
       {{0, 0, 2}}, {1, 2, kAlphaPlane}, -1, false},
      {"YUY2", {ColorFamily::Yuv, true, false, k8, 1, 0}, kBottomUp, {{0, 0, 2}}, {0}, -1,
       false},
      {"float planar RGB", {ColorFamily::Rgb, false, false, kFloat, 0, 0}, kBottomUp,
       {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}, {}, -1, false},
      {"RGB24", {ColorFamily::Rgb, true, false, k8, 0, 0}, kBottomUp,
       {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}, {}, -1, true},
      {"64-bit packed RGBA", {ColorFamily::Rgb, true, true, k16, 0, 0}, kBottomUp,
       {{0, 0, 8}, {0, 2, 8}, {0, 4, 8}}, {}, 6, true},
      {"RGB24 of a host storing it top-down", {ColorFamily::Rgb, true, false, k8, 0, 0},
       PackedRgbRows::TopDown, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}, {}, -1, false},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelPlan plan = PlanChannels(c.format, c.rows, PlanarRgbOrder::Gbr);
    std::vector<std::vector<int>> filtered;
    for (int i = 0; i < plan.filteredCount; ++i) {
      const PlannedChannel& f = plan.filtered[i];
      filtered.push_back({f.plane, f.offset, f.step});
    }
    EXPECT_EQ(filtered, c.filtered);
    EXPECT_EQ(std::vector<int>(plan.copied, plan.copied + plan.copiedCount), c.copied);
    EXPECT_EQ(plan.copiesPackedAlpha ? plan.alpha.offset : -1, c.alphaOffset);
    if (plan.copiesPackedAlpha) {
      EXPECT_EQ(plan.alpha.step, 8);
    }
    EXPECT_EQ(plan.bottomUp, c.bottomUp);
  }
}

// The colours the filtered channels carry, which a luma is weighed from: planar RGB's follow
// the host's order of planes, packed RGB's are B, G, R on every host.
TEST(ChannelPlan, NamesTheColourOfEachFilteredChannelInTheHostsOrder) {
  constexpr SampleFormat k8{SampleType::UInt8, 8};
  constexpr ColorRole B = ColorRole::Blue, G = ColorRole::Green, R = ColorRole::Red;
  struct RoleCase {
    const char* name;
    PictureFormat format;
    PlanarRgbOrder order;
    std::vector<ColorRole> roles;
  };
  const RoleCase cases[] = {
      {"planar RGB, planes G, B, R", {ColorFamily::Rgb, false, true, k8, 0, 0},
       PlanarRgbOrder::Gbr, {G, B, R}},
      {"planar RGB, planes R, G, B", {ColorFamily::Rgb, false, false, k8, 0, 0},
       PlanarRgbOrder::Rgb, {R, G, B}},
      {"packed RGBA", {ColorFamily::Rgb, true, true, k8, 0, 0}, PlanarRgbOrder::Rgb, {B, G, R}},
      {"YUV 4:2:0", {ColorFamily::Yuv, false, false, k8, 1, 1}, PlanarRgbOrder::Gbr,
       {ColorRole::Luma}},
      {"YUY2", {ColorFamily::Yuv, true, false, k8, 1, 0}, PlanarRgbOrder::Gbr,
       {ColorRole::Luma}},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelPlan plan = PlanChannels(c.format, PackedRgbRows::BottomUp, c.order);
    std::vector<ColorRole> roles;
    for (int i = 0; i < plan.filteredCount; ++i) roles.push_back(plan.filtered[i].role);
    EXPECT_EQ(roles, c.roles);
  }
}

// With the chroma filtered too, YUV's chroma channels are planned as filtered (roles Cb, Cr)
// instead of copied: planar YUV's planes, YUY2's U and V samples after its copied plane; alpha
// stays copied, and grey and RGB are as without. The chroma's size follows the subsampling,
// rounded up.
TEST(ChannelPlan, FilteredChromaAndItsSize) {
  constexpr SampleFormat k8{SampleType::UInt8, 8};
  constexpr SampleFormat k16{SampleType::UInt16, 16};
  constexpr ColorRole Y = ColorRole::Luma, U = ColorRole::Cb, V = ColorRole::Cr;
  struct ChromaCase {
    const char* name;
    PictureFormat format;
    std::vector<std::vector<int>> filtered;
    std::vector<ColorRole> roles;
    std::vector<int> copied;
    ChromaGeometry chroma;  // of a 101x51 picture
  };
  const ChromaCase cases[] = {
      {"YUV 4:2:0", {ColorFamily::Yuv, false, false, k8, 1, 1}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
       {Y, U, V}, {}, {51, 26, 1, 1}},
      {"16-bit YUVA 4:2:2", {ColorFamily::Yuv, false, true, k16, 1, 0},
       {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}, {Y, U, V}, {kAlphaPlane}, {51, 51, 1, 0}},
      {"YUV 4:1:1", {ColorFamily::Yuv, false, false, k8, 2, 0}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
       {Y, U, V}, {}, {26, 51, 2, 0}},
      {"YUY2", {ColorFamily::Yuv, true, false, k8, 1, 0}, {{0, 0, 2}, {0, 1, 4}, {0, 3, 4}},
       {Y, U, V}, {0}, {51, 51, 1, 0}},
      {"grey", {ColorFamily::Gray, false, false, k8, 0, 0}, {{0, 0, 1}}, {Y}, {}, {0, 0, 0, 0}},
  };
  for (const ChromaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelPlan plan =
        PlanChannels(c.format, PackedRgbRows::BottomUp, PlanarRgbOrder::Gbr, true);
    std::vector<std::vector<int>> filtered;
    std::vector<ColorRole> roles;
    for (int i = 0; i < plan.filteredCount; ++i) {
      const PlannedChannel& f = plan.filtered[i];
      filtered.push_back({f.plane, f.offset, f.step});
      roles.push_back(f.role);
    }
    EXPECT_EQ(filtered, c.filtered);
    EXPECT_EQ(roles, c.roles);
    EXPECT_EQ(std::vector<int>(plan.copied, plan.copied + plan.copiedCount), c.copied);
    const ChromaGeometry g = ChromaOf(c.format, 101, 51);
    EXPECT_EQ(std::vector<int>({g.width, g.height, g.shiftX, g.shiftY}),
              std::vector<int>({c.chroma.width, c.chroma.height, c.chroma.shiftX,
                                c.chroma.shiftY}));
  }
}

}  // namespace
}  // namespace velmo
