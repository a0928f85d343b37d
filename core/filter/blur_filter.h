#pragma once
// The blur filter: applies a line (motion) or disk (defocus) blur as the magnitude spectrum of
// its point-spread function.

#include <memory>

#include "core/filter/response_filter.h"
#include "core/script/blur_function.h"

namespace velmo {

// Designs the blur filter of the clip's channels for a line of extent (x, y), or a disk of
// radius x with extra centre weight spike (in single precision) when line is false, on a
// transform enlarged once by the blur's extent. clip.bottomUp: the rows are stored bottom-up
// (packed RGB), so a line is drawn with -y to keep its direction on screen. Throws FilterError
// when the picture is empty (CheckHasPicture), an argument is refused for this size
// (CheckBlurArguments) or the FFT library cannot be bound, allocated or planned, with the
// script function's messages.
std::unique_ptr<ResponseFilter> MakeBlurFilter(const BlurArguments& arguments,
                                               const ClipGeometry& clip);

}  // namespace velmo
