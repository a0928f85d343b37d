#pragma once
// Which parts of a picture the filters filter and which they copy, and which way its rows run:
// decided once here for every format, and run by each host's frame path and by the tool.

#include <cstddef>
#include <cstdint>

#include "core/filter/picture_format.h"

namespace velmo {

// How a host stores the rows of packed RGB: bottom row first (AviSynth+), or top row first as
// every other format.
enum class PackedRgbRows { BottomUp, TopDown };

// How a host orders the planes of planar RGB: G, B, R (AviSynth+), or R, G, B (VapourSynth).
enum class PlanarRgbOrder { Gbr, Rgb };

// What a channel carries: the luma of YUV and grey, one of YUV's chroma channels, one of RGB's
// colours, or opacity.
enum class ColorRole { Luma, Cb, Cr, Blue, Green, Red, Alpha };

// Whether the role is one of YUV's chroma channels, which a filter's chroma filter filters
// (ChannelFilter::chromaFilter).
inline bool IsChroma(ColorRole role) { return role == ColorRole::Cb || role == ColorRole::Cr; }

// Planes in the hosts' common order: 0 the luma, the grey plane, the one plane of a packed
// format or the first plane of planar RGB; 1 and 2 the chroma planes, or the other two colour
// planes; 3 the alpha plane.
constexpr int kAlphaPlane = 3;

// One channel of a plane: its sample (r, c) begins offset + c * step bytes into row r.
struct PlannedChannel {
  int plane;
  int offset;
  int step;
  ColorRole role;
};

struct ChannelPlan {
  // The channels that carry the picture, each filtered on its own: the luma of YUV and grey
  // (YUY2's every other sample), the three colour channels of RGB (packed RGB's in the order
  // B, G, R; planar RGB's in its planes' order), and when the chroma is filtered YUV's chroma
  // channels (planar YUV's planes 1 and 2, YUY2's U and V samples).
  int filteredCount = 0;
  PlannedChannel filtered[3] = {};
  // Whole planes the picture takes unchanged: the chroma planes of planar YUV, the alpha plane
  // of planar formats, and the one plane of YUY2, copied before its luma is filtered over it so
  // that the chroma samples between keep their values.
  int copiedCount = 0;
  int copied[3] = {};
  // Packed RGBA: the fourth sample of every pixel, copied (alpha.step bytes a pixel, the sample
  // sampleBytes long).
  bool copiesPackedAlpha = false;
  PlannedChannel alpha = {};
  int sampleBytes = 1;
  // The rows are stored bottom row first: a line blur's y is drawn negated.
  bool bottomUp = false;
};

// The plan of a format IsSupportedFormat takes, for a host that stores packed RGB's rows as
// rows says and planar RGB's planes in the order planarRgb says. chroma: the filter restores
// YUV's chroma too (ChannelFilter::chromaFilter), instead of copying it.
ChannelPlan PlanChannels(const PictureFormat& format, PackedRgbRows rows,
                         PlanarRgbOrder planarRgb, bool chroma = false);

// The chroma channels of a YUV picture of width x height: their size, each side divided by its
// subsampling 2^shift and rounded up (YUY2: half the width); 0 x 0 for Gray and RGB.
struct ChromaGeometry {
  int width = 0;
  int height = 0;
  int shiftX = 0;
  int shiftY = 0;
};
ChromaGeometry ChromaOf(const PictureFormat& format, int width, int height);

// Copies the packed alpha samples of plan (copiesPackedAlpha) of width x height pixels from
// source's rows to destination's, leaving every other byte of destination as it is.
void CopyPackedAlpha(const ChannelPlan& plan, const uint8_t* source, std::ptrdiff_t sourcePitch,
                     uint8_t* destination, std::ptrdiff_t destinationPitch, int width,
                     int height);

}  // namespace velmo
