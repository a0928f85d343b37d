#pragma once
// The gain of a script on flat pictures, and the ZvRestore scale that keeps
// the brightness of a picture.

#include "cli/script.h"

#include <avisynth.h>

#include <string>

namespace velmo {

class Environment;

// The grey level the gain is measured on.
constexpr int kMeasureGrey = 128;

struct GainReport {
  // Output over input at the centre of a flat grey picture, for the script
  // as written; measured at a lower scale where the written one saturates.
  double gain = 1.0;
  // The centre of the result with the script as written, in the samples of
  // the input's format (0 to 255 at 8 bits, 0 to 1023 at 10, nominally 0 to
  // 1 in float).
  double centre = 0.0;
  bool floatSamples = false;
  // The centre lies at an end of that range, where integer samples are
  // clipped, or beyond it, where only float samples go.
  bool saturated = false;
  // The script has a ZvRestore call, the last of which can be rescaled.
  bool adjustable = false;
  double scale = 1.0;         // that call's scale as written (or its default)
  double keepingScale = 1.0;  // the scale that makes the gain 1: scale / gain
};

// Runs script on a clip of flat grey (kMeasureGrey in every sample) of vi's
// format and size. Throws Error with the script's message when it fails, or
// when no scale brings the centre of integer samples off the ends of their
// range.
GainReport MeasureGain(Environment& env, const Script& script, const VideoInfo& vi);

// What the report says of a saturated centre, in the samples' own terms:
// "the centre is clipped at 1023 with this scale", or for float samples
// "the centre is 2.5 with this scale, outside the nominal range 0 to 1;
// float samples are not clipped"; empty when the centre is not saturated.
std::string SaturationNote(const GainReport& report);

// The mean of the filtered samples of a frame of vi at the centre of the
// picture that lie in its first plane: the luma of YUV and grey, the three
// colours of packed RGB, the green plane of planar RGB.
double CentreValue(const PVideoFrame& frame, const VideoInfo& vi);

}  // namespace velmo
