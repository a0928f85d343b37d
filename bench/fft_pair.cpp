#include "bench/fft_pair.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velmo::bench {

FftPair::FftPair(int fftWidth, int fftHeight) {
  const size_t samples = static_cast<size_t>(fftWidth) * fftHeight;
  const size_t bins = static_cast<size_t>(fftWidth / 2 + 1) * fftHeight;
  real_.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * samples)));
  spectrum_.reset(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * bins)));
  if (real_ && spectrum_) {
    forward_.reset(fftwf_plan_dft_r2c_2d(fftHeight, fftWidth, real_.get(), spectrum_.get(),
                                         FFTW_MEASURE));
    inverse_.reset(fftwf_plan_dft_c2r_2d(fftHeight, fftWidth, spectrum_.get(), real_.get(),
                                         FFTW_MEASURE));
  }
  if (!forward_ || !inverse_) {
    throw std::runtime_error("FFTW cannot plan a " + std::to_string(fftWidth) + "x" +
                             std::to_string(fftHeight) + " transform pair");
  }
  // Zeros stay zeros through the unnormalised pair, where a picture would grow by
  // fftWidth * fftHeight per run until it overflows; the transforms take the same time on any
  // values that are not subnormal.
  std::memset(real_.get(), 0, sizeof(float) * samples);
}

void FftPair::Run() {
  fftwf_execute(forward_.get());
  fftwf_execute(inverse_.get());
}

}  // namespace velmo::bench
