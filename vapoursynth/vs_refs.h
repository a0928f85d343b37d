#pragma once
// Owning handles for the host's reference-counted nodes and frames: each holds one reference
// and gives it back through the host's table when destroyed.

#include <memory>

#include "abi/vs_api.h"

namespace velmo::vs {

struct NodeRelease {
  const VSAPI* vsapi;
  void operator()(VSNode* node) const { vsapi->freeNode(node); }
};
struct FrameRelease {
  const VSAPI* vsapi;
  void operator()(const VSFrame* frame) const { vsapi->freeFrame(frame); }
};

using NodeRef = std::unique_ptr<VSNode, NodeRelease>;
using FrameRef = std::unique_ptr<const VSFrame, FrameRelease>;
using WritableFrameRef = std::unique_ptr<VSFrame, FrameRelease>;

}  // namespace velmo::vs
