#pragma once
// The factory every host adapter builds ZvDeblur's filter with.

#include <memory>

#include "core/deblur/deblur_filter.h"
#include "core/script/deblur_function.h"

namespace velmo {

// Checks the picture (CheckHasPicture) and the arguments (CheckDeblurArguments) and builds
// the filter for the clip's channels, with chroma=true and chroma channels in the clip a
// filter of its chroma channels too. Throws FilterError.
std::unique_ptr<DeblurFilter> MakeDeblurFilter(const DeblurArguments& arguments,
                                               const ClipGeometry& clip);

}  // namespace velmo
