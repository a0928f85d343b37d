#pragma once
// The blur filter: applies a line (motion) or disk (defocus) blur as the magnitude spectrum of
// its point-spread function.

#include <memory>

#include "core/filter/response_filter.h"

namespace velmo {

// Designs the blur filter of width x height channels for a line of extent (x, y), or a disk
// of radius x with extra centre weight spike when line is false, on a transform enlarged once
// by the blur's extent. bottomUp: the rows are stored bottom-up (packed RGB), so a line is
// drawn with -y to keep its direction on screen. The arguments are taken as CheckBlurArguments
// accepts them for this size. Throws FilterError when the picture is empty (CheckHasPicture)
// or the FFT library cannot be bound, allocated or planned, with the script function's
// messages.
std::unique_ptr<ResponseFilter> MakeBlurFilter(int width, int height, bool bottomUp, bool line,
                                               int x, int y, float spike);

}  // namespace velmo
