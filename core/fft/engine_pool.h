#pragma once
// The pool of planned FFT engines of one transform size that a filter's calls borrow from when
// they run on the plain, out-of-place transform pair.

#include "core/fft/fft_engine.h"
#include "core/fft/lending_pool.h"

namespace velmo {

using EnginePool = LendingPool<FftEngine>;

}  // namespace velmo
