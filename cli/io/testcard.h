#pragma once
// The built-in test card: a deterministic moving picture with sharp edges,
// fine detail, ramps and a zone plate, used as the tool's sample input and by
// the tests and benchmarks.

#include <avisynth.h>

namespace velmo {

// Draws frame n (n >= 0) of the test card into frame, which has vi's format
// and size; any format of the runtime (RGB bottom-up, as it is stored). From
// the top: colour bars; a grey ramp beside a colour ramp; a zone plate beside
// rows of small glyphs; frequency bursts beside a moving box and the frame
// number. The zone plate, the glyphs and the box move with n. The same vi and
// n always give the same bytes. Throws Error "test card: REASON" when the
// size does not suit the format (see PictureSizeProblem). A large card is
// drawn in bands on several threads unless oneThread is set (as when each of
// several workers draws its own frame).
void DrawTestCard(const VideoInfo& vi, const PVideoFrame& frame, int n, bool oneThread = false);

}  // namespace velmo
