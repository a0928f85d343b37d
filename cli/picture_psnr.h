#pragma once
// Peak signal-to-noise ratio of 8-bit pictures.

#include <cstdint>

namespace velmo {

// PSNR in dB of plane b against plane a, both width x height bytes with
// their own pitches, over the picture less margin samples on every side
// (the whole picture when that leaves nothing). Infinity when the two are
// equal there.
double PlanePsnr(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB, int width, int height,
                 int margin);

}  // namespace velmo
