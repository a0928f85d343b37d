#include "core/filter/engine_setup.h"

#include "core/filter/filter_error.h"

namespace velmo {

std::unique_ptr<FftEngine> BindEngine(const char* bindMessage) {
  auto engine = std::make_unique<FftEngine>();
  if (!engine->Bind()) throw FilterError(bindMessage);
  return engine;
}

void PrepareEngine(FftEngine& engine, int fftWidth, int fftHeight, const char* filterName) {
  if (!engine.Allocate(fftWidth, fftHeight))
    ThrowFilterError("%s: the FFT library could not allocate the buffers of a %dx%d transform",
                     filterName, fftWidth, fftHeight);
  if (!engine.Plan())
    ThrowFilterError("%s: the FFT library could not plan a %dx%d transform", filterName,
                     fftWidth, fftHeight);
}

EnginePool::Factory EngineFactory(int fftWidth, int fftHeight, const char* filterName,
                                  const char* bindMessage) {
  return [=] {
    std::unique_ptr<FftEngine> engine = BindEngine(bindMessage);
    PrepareEngine(*engine, fftWidth, fftHeight, filterName);
    return engine;
  };
}

}  // namespace velmo
