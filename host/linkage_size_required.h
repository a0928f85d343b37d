#pragma once
// How much of the host's linkage table the module needs.

#include <avisynth.h>

#include <cstddef>

namespace velmo::avs {

// The table's bytes up to and including entry 98 (ArraySize): what every host of interface 6
// provides, and where every entry the module calls lies. The entry point refuses a table whose
// Size is smaller.
inline constexpr int kLinkageSizeRequired =
    static_cast<int>(offsetof(AVS_Linkage, ArraySize) + sizeof(AVS_Linkage::ArraySize));

}  // namespace velmo::avs
