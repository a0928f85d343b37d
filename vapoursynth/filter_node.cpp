#include "vapoursynth/filter_node.h"

#include <string>
#include <utility>

#include "core/filter/filter_error.h"
#include "vapoursynth/frame_filter.h"
#include "vapoursynth/host_message.h"

namespace velmo::vs {
namespace {

// What a node holds: read-only while frames are made, released by FreeFilter.
struct FilterInstance {
  const char* function;
  NodeRef clip;
  VSVideoInfo vi;
  PictureFormat format;
  std::unique_ptr<const ChannelFilter> filter;
  bool refuseInterlaced;
};

// Throws FilterError when frame n carries _FieldBased 1 (bottom field first) or 2 (top field
// first) and is not a single field (_Field): its rows interleave two fields, which the filter
// would smear into each other.
void CheckProgressive(const VSFrame* frame, int n, const VSAPI* vsapi) {
  const VSMap* properties = vsapi->getFramePropertiesRO(frame);
  int error = peSuccess;
  const int64_t fieldBased = vsapi->mapGetInt(properties, "_FieldBased", 0, &error);
  if (error != peSuccess || (fieldBased != 1 && fieldBased != 2)) return;
  if (vsapi->mapNumElements(properties, "_Field") > 0) return;
  ThrowFilterError(
      "frame %d is interlaced (_FieldBased %d): separate its fields first "
      "(std.SeparateFields), or mark it progressive (_FieldBased 0)",
      n, static_cast<int>(fieldBased));
}

const VSFrame* VELMO_VS_CC GetFilteredFrame(int n, int activationReason, void* instanceData,
                                             void**, VSFrameContext* frameCtx, VSCore* core,
                                             const VSAPI* vsapi) {
  const FilterInstance& instance = *static_cast<const FilterInstance*>(instanceData);
  if (activationReason == arInitial) {
    vsapi->requestFrameFilter(n, instance.clip.get(), frameCtx);
    return nullptr;
  }
  if (activationReason != arAllFramesReady) return nullptr;

  FrameRef source(vsapi->getFrameFilter(n, instance.clip.get(), frameCtx), FrameRelease{vsapi});
  VSFrame* result = nullptr;
  const std::string error = ErrorMessageOf(instance.function, [&] {
    if (instance.refuseInterlaced) CheckProgressive(source.get(), n, vsapi);
    result = FilterFrame(source.get(), instance.vi, instance.format, *instance.filter, core,
                         vsapi);
  });
  if (!error.empty()) vsapi->setFilterError(error.c_str(), frameCtx);
  return result;
}

void VELMO_VS_CC FreeFilter(void* instanceData, VSCore*, const VSAPI*) {
  delete static_cast<FilterInstance*>(instanceData);
}

}  // namespace

void CreateFilterNode(VSMap* out, const char* function, NodeRef clip, const PictureFormat& format,
                      std::unique_ptr<const ChannelFilter> filter, bool refuseInterlaced,
                      VSCore* core, const VSAPI* vsapi) {
  const VSVideoInfo vi = *vsapi->getVideoInfo(clip.get());
  auto instance = std::make_unique<FilterInstance>(
      FilterInstance{function, std::move(clip), vi, format, std::move(filter), refuseInterlaced});
  // Output frame n needs input frame n alone.
  const VSFilterDependency dependency{instance->clip.get(), rpStrictSpatial};
  vsapi->createVideoFilter(out, function, &vi, GetFilteredFrame, FreeFilter, fmParallel,
                           &dependency, 1, instance.get(), core);
  // On success the node owns the instance and frees it through FreeFilter; on failure the
  // host never calls FreeFilter, so the instance is released here.
  if (vsapi->mapGetError(out) == nullptr) instance.release();
}

}  // namespace velmo::vs
