// ZvDeblur's kernel reader on arbitrary bytes, a PNG (its chunks' checksums
// mended first) or a text matrix. It either refuses them with a sentence or
// gives a grid of odd sides within the limit whose weights are finite and sum
// to 1.
#include "core/deblur/kernel_file.h"
#include "fuzz/fuzz_input.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  std::vector<uint8_t> bytes(data, data + size);
  velmo::fuzz::MendPngChecksums(bytes);
  PsfGrid grid;
  try {
    grid = ParseKernel(bytes);
  } catch (const std::runtime_error& e) {
    fuzz::Require(e.what()[0] != '\0', "a refusal says why");
    return 0;
  }
  fuzz::Require(grid.rows % 2 == 1 && grid.columns % 2 == 1 && grid.rows <= kMaxKernelSide &&
                    grid.columns <= kMaxKernelSide,
                "the grid has odd sides within the limit");
  fuzz::Require(grid.weights.size() == static_cast<size_t>(grid.rows) * grid.columns,
                "the grid holds its samples");
  double sum = 0.0;
  for (double w : grid.weights) {
    fuzz::Require(std::isfinite(w), "the weights are finite");
    sum += w;
  }
  fuzz::Require(std::abs(sum - 1.0) < 1e-6, "the weights sum to 1");
  return 0;
}
