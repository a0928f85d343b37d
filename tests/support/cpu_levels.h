#pragma once
// Kernel tests run at every CPU level the machine has: a suite of TEST_P cases whose parameter
// is the level, instantiated with VELMO_AT_EVERY_CPU_LEVEL(Suite).

#include <gtest/gtest.h>

#include <string>

#include "core/cpu_level.h"

namespace velmo {

inline std::string CpuLevelParamName(const testing::TestParamInfo<CpuLevel>& info) {
  return CpuLevelName(info.param);
}

}  // namespace velmo

#define VELMO_AT_EVERY_CPU_LEVEL(Suite)                                              \
  INSTANTIATE_TEST_SUITE_P(AtEveryCpuLevel, Suite,                                   \
                           testing::ValuesIn(velmo::MachineCpuLevels()), \
                           velmo::CpuLevelParamName)
