/*
 * The engine must already be bound, and its buffers are ready for the caller's data only after
 * this returns.
 */
#include "host/transform_setup.h"

void PrepareTransform(FftEngine& engine, int fftWidth, int fftHeight,
                      std::unique_ptr<float[]>& response, const char* filterName,
                      IScriptEnvironment* env) {
  if (!engine.Allocate(fftWidth, fftHeight))
    env->ThrowError("%s: the FFT library could not allocate the buffers of a %dx%d transform",
                    filterName, fftWidth, fftHeight);
  // The cast widens the product before it can overflow an int.
  response.reset(new float[static_cast<size_t>(engine.spectrumWidth()) * fftHeight]);
  if (!engine.Plan())
    env->ThrowError("%s: the FFT library could not plan a %dx%d transform", filterName,
                    fftWidth, fftHeight);
}
