#pragma once
// The four plans of an in-place row-column transform pair over a buffer of rows binStride
// complex bins (2 * binStride floats) apart: real-to-complex and complex-to-real row transforms
// of a group of rows, and forward and inverse complex transforms of a block of columns. Each is
// made on the buffer's first group or block and runs, by new-array execution, on any group or
// block starting on a 64-byte boundary, as the library requires of arrays given to a plan made
// on others.

#include "core/fft/fft_api.h"

namespace velmo {

struct RowColumnPlans {
  fftwf_plan forwardRows = nullptr;
  fftwf_plan inverseRows = nullptr;
  fftwf_plan forwardColumns = nullptr;
  fftwf_plan inverseColumns = nullptr;
};

// Makes, measuring, the plans for rows of fftWidth samples in groups of rowGroup rows and
// columns of fftHeight bins in blocks of columnBlock columns, on buffer (which planning
// overwrites), in the order the struct lists them. The caller holds FftPlannerLock. Returns
// false at the first plan that could not be made, leaving those made in plans.
bool MakeRowColumnPlans(const FftApi& api, int fftWidth, int fftHeight, int binStride,
                        int rowGroup, int columnBlock, float* buffer, RowColumnPlans& plans);

// Destroys the plans made, under FftPlannerLock.
void DestroyRowColumnPlans(const FftApi& api, RowColumnPlans& plans);

}  // namespace velmo
