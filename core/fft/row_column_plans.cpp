/*
 * Plans the four batched passes of an in-place real 2-D transform and later destroys them.
 * Planning stops at the first null plan, and destruction skips null members, so a partly filled
 * struct can go straight to it. The caller holds the planner lock for planning but must not hold
 * it for destruction, which locks it itself.
 */
#include "core/fft/row_column_plans.h"

#include <mutex>

namespace velmo {

namespace {

// The library's FFTW_MEASURE planner flag and its transform directions.
constexpr unsigned kMeasure = 0;
constexpr int kForward = -1;
constexpr int kBackward = 1;

}  // namespace

bool MakeRowColumnPlans(const FftApi& api, int fftWidth, int fftHeight, int binStride,
                        int rowGroup, int columnBlock, float* buffer, RowColumnPlans& plans) {
  const FftFusedEntryPoints& f = api.fused;
  // Real samples and bins share memory, so a row's stride in floats is twice that in bins:
  // binStride 264 gives 528.
  const int stride = 2 * binStride;
  fftwf_complex* const bins = reinterpret_cast<fftwf_complex*>(buffer);
  plans.forwardRows = f.fftwf_plan_many_dft_r2c(1, &fftWidth, rowGroup, buffer, nullptr, 1,
                                                stride, bins, nullptr, 1, binStride, kMeasure);
  if (plans.forwardRows == nullptr) return false;
  plans.inverseRows = f.fftwf_plan_many_dft_c2r(1, &fftWidth, rowGroup, bins, nullptr, 1,
                                                binStride, buffer, nullptr, 1, stride, kMeasure);
  if (plans.inverseRows == nullptr) return false;
  // Stepping binStride between elements and 1 between transforms walks down adjacent columns.
  plans.forwardColumns =
      f.fftwf_plan_many_dft(1, &fftHeight, columnBlock, bins, nullptr, binStride, 1, bins,
                            nullptr, binStride, 1, kForward, kMeasure);
  if (plans.forwardColumns == nullptr) return false;
  plans.inverseColumns =
      f.fftwf_plan_many_dft(1, &fftHeight, columnBlock, bins, nullptr, binStride, 1, bins,
                            nullptr, binStride, 1, kBackward, kMeasure);
  return plans.inverseColumns != nullptr;
}

void DestroyRowColumnPlans(const FftApi& api, RowColumnPlans& plans) {
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  for (fftwf_plan* plan : {&plans.forwardRows, &plans.forwardColumns, &plans.inverseColumns,
                           &plans.inverseRows}) {
    if (*plan != nullptr) api.fftwf_destroy_plan(*plan);
    *plan = nullptr;
  }
}

}  // namespace velmo
