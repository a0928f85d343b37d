#include "core/deblur/deblur_factory.h"

#include "core/filter/argument_checks.h"

namespace velmo {

std::unique_ptr<DeblurFilter> MakeDeblurFilter(const DeblurArguments& arguments,
                                               const ClipGeometry& clip) {
  CheckHasPicture("ZvDeblur", clip.width, clip.height);
  const DeblurSettings settings = CheckDeblurArguments(arguments);
  return std::make_unique<DeblurFilter>(clip.width, clip.height, clip.bottomUp, settings);
}

}  // namespace velmo
