#pragma once
// The script function ZvBlur(clip, line=true, x=6, y=2, spike=0.0), Blur in VapourSynth: its
// arguments, their checks and its description.

#include "core/script/function_description.h"

namespace velmo {

// ZvBlur's arguments, each defaulting as for a script that omits it.
struct BlurArguments {
  bool line = true;
  int x = 6;
  int y = 2;
  double spike = 0.0f;
};

// For a line: x within 0..width / 8, y within -(height / 8)..height / 8, not both |x| and |y|
// below 2; for a disk: radius x within 1..min(width, height) / 8; then spike within 0..0.5.
// Exact for every int x and y. Throws CallError with the first refusal.
void CheckBlurArguments(const BlurArguments& arguments, int width, int height);

const FunctionDescription& BlurFunction();

}  // namespace velmo
