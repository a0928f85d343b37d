/*
 * Keeps the descriptions in one list, built on the first call and shared afterwards, whose order
 * callers index by, and supplies the line switch that RestoreFunction puts first.
 */
#include "core/script/module_functions.h"

#include "core/script/blur_function.h"
#include "core/script/deblur_function.h"
#include "core/script/restore_function.h"

namespace velmo {

const std::vector<const FunctionDescription*>& ModuleFunctions() {
  static const std::vector<const FunctionDescription*> functions = {
      &RestoreFunction(), &BlurFunction(), &DeblurFunction()};
  return functions;
}

ParameterDescription LineParameter() {
  return {"line",
          ParameterType::Bool,
          {"true or false", "the blur: a line from the centre to (x, y), or a disk of radius x"}};
}

}  // namespace velmo
