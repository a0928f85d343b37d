#pragma once
// The script function ZvRestore(clip, line=true, wn=0.05, x=2, y=2, scale=1.0, fr=10.0),
// Restore in VapourSynth: its arguments, their checks and its description.

#include "core/script/function_description.h"

namespace velmo {

// ZvRestore's arguments, each defaulting to the value a script that omits it gets. The float
// ones are held as the host delivers them, in double precision, and checked in single
// precision (InSinglePrecisionRange).
struct RestoreArguments {
  bool line = true;
  double wn = 0.05f;
  int x = 2;
  int y = 2;
  double scale = 1.0f;
  double fr = 10.0f;
};

// wn within 0.0001..0.99, x within 0..50, y within -50..50, x and y not both 0 for a line,
// scale within 0.000001..1000000, fr within 0.01..40, in this order; throws CallError with
// the first refusal.
void CheckRestoreArguments(const RestoreArguments& arguments);

const FunctionDescription& RestoreFunction();

}  // namespace velmo
