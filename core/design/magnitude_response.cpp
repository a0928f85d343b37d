/*
 * Order matters: the transform fills the engine's spectrum, magnitudes are formed there, and the
 * last call scales them into response.
 */
#include "core/design/magnitude_response.h"

#include "core/design/response_design.h"

namespace velmo {

void DesignMagnitudeResponse(FftEngine& engine, float* response) {
  engine.Forward();
  SpectrumMagnitudes(engine.spectrum(), engine.spectrumWidth() * engine.fftHeight());
  ScaleMagnitudes(engine.fftWidth(), engine.fftHeight(), response, engine.spectrum());
}

}  // namespace velmo
