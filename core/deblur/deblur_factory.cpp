/*
 * Builds the clip's main filter and, when chroma is wanted and present, hands it a second filter
 * sized for the chroma planes.
 */
#include "core/deblur/deblur_factory.h"

#include "core/filter/argument_checks.h"

namespace velmo {

std::unique_ptr<DeblurFilter> MakeDeblurFilter(const DeblurArguments& arguments,
                                               const ClipGeometry& clip) {
  CheckHasPicture("ZvDeblur", clip.width, clip.height);
  const DeblurSettings settings = CheckDeblurArguments(arguments);
  auto filter = std::make_unique<DeblurFilter>(clip.width, clip.height, clip.bottomUp, settings);
  if (settings.chroma && clip.chroma.width > 0) {
    // Passes false whatever clip.bottomUp says, to match the kernel, which ChromaSettings also
    // draws top-down.
    filter->SetChromaFilter(std::make_unique<DeblurFilter>(
        clip.chroma.width, clip.chroma.height, false,
        ChromaSettings(settings, clip.chroma.shiftX, clip.chroma.shiftY)));
  }
  return filter;
}

}  // namespace velmo
