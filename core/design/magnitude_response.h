#pragma once
// The last design step of both filters.

#include "core/fft/fft_engine.h"

namespace velmo {

// Transforms the engine's realBuffer forward and writes, for every bin of the half spectrum,
// its magnitude times the rounded reciprocal of fftWidth * fftHeight into response
// (spectrumWidth * fftHeight floats). The engine must be planned.
void DesignMagnitudeResponse(FftEngine& engine, float* response);

}  // namespace velmo
