#pragma once
// The restoration filter: undoes a known line (motion) or disk (defocus) blur with one fixed,
// real and non-negative frequency response, a regularised and tapered inverse of the blur.

#include <memory>

#include "core/filter/response_filter.h"
#include "core/script/restore_function.h"

namespace velmo {

// Half the enlargement of each side of the transform area and the taper radius, in samples:
// fr percent of the smaller side of a width x height picture, halved (fr * m / 200 in double
// precision, truncated).
int RestoreBorder(float fr, int width, int height);

// Designs the restoration filter of the clip's channels for a line of extent (x, y), or a
// disk of radius x when line is false, regularised by wn, with gain scale, on a transform
// enlarged by fr percent of the smaller picture side, the arguments taken in single
// precision. clip.bottomUp: the rows are stored bottom-up (packed RGB), so a line is drawn
// with -y to keep its direction on screen. Throws FilterError when the picture is empty
// (CheckHasPicture), an argument is refused (CheckRestoreArguments), the border is empty, the
// blur does not fit the transform, or the FFT library cannot be bound, allocated or planned,
// in that order, with the script function's messages.
std::unique_ptr<ResponseFilter> MakeRestoreFilter(const RestoreArguments& arguments,
                                                  const ClipGeometry& clip);

}  // namespace velmo
