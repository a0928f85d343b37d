// The gain of a script on flat pictures, and the ZvRestore scale that keeps
// the brightness of a picture.
#ifndef VELMO_CLI_GAIN_MEASURE_H
#define VELMO_CLI_GAIN_MEASURE_H

#include "cli/script.h"

#include <avisynth.h>

namespace velmo {

class Environment;

// The grey level the gain is measured on.
constexpr int kMeasureGrey = 128;

struct GainReport {
  // Output over input at the centre of a flat grey picture, for the script
  // as written; measured at a lower scale where the written one saturates.
  double gain = 1.0;
  // The centre clips at 0 or 255 with the script as written.
  bool saturated = false;
  // The script has a ZvRestore call, the last of which can be rescaled.
  bool adjustable = false;
  double scale = 1.0;         // that call's scale as written (or its default)
  double keepingScale = 1.0;  // the scale that makes the gain 1: scale / gain
};

// Runs script on a clip of flat grey (kMeasureGrey in every sample) of vi's
// format and size. Throws Error with the script's message when it fails, or
// when no scale brings the centre off 0 or 255.
GainReport MeasureGain(Environment& env, const Script& script, const VideoInfo& vi);

// The mean of the filtered samples of a frame of vi at the centre of the
// picture: the luma of YUV formats, the three colours of RGB.
double CentreValue(const PVideoFrame& frame, const VideoInfo& vi);

}  // namespace velmo

#endif
