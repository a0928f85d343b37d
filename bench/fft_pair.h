#pragma once
// The floor every filtered channel stands on: one forward real-to-complex and one inverse
// complex-to-real transform over the filter's transform area, made with the FFT library linked
// directly, on buffers of a filter's layout (fftHeight rows of fftWidth floats, and fftHeight
// rows of fftWidth / 2 + 1 complex bins).

#include <fftw3.h>

#include <memory>

namespace velmo::bench {

// Owns the two buffers and the two plans, measured with FFTW_MEASURE. The planner is not
// thread-safe: build pairs on one thread at a time. Run may be called on any thread, on
// different pairs at once.
class FftPair {
 public:
  // Plans a fftWidth x fftHeight pair and clears the real buffer. Throws std::runtime_error
  // when the library cannot allocate or plan.
  FftPair(int fftWidth, int fftHeight);

  // The forward then the inverse transform, unnormalised, realBuffer to realBuffer.
  void Run();

 private:
  struct FreeBlock {
    void operator()(void* block) const { fftwf_free(block); }
  };
  struct DestroyPlan {
    void operator()(fftwf_plan plan) const { fftwf_destroy_plan(plan); }
  };
  using Plan = std::unique_ptr<fftwf_plan_s, DestroyPlan>;

  // Declared before the plans, so that the plans go first.
  std::unique_ptr<float, FreeBlock> real_;
  std::unique_ptr<fftwf_complex, FreeBlock> spectrum_;
  Plan forward_;
  Plan inverse_;
};

}  // namespace velmo::bench
