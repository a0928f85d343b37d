#pragma once
// The module's script functions, as their descriptions.

#include <vector>

#include "core/script/function_description.h"

namespace velmo {

// ZvRestore, ZvBlur and ZvDeblur, in this order.
const std::vector<const FunctionDescription*>& ModuleFunctions();

// The blur switch every function of the module takes first: a line or a disk.
ParameterDescription LineParameter();

}  // namespace velmo
