#pragma once
// A point-spread function of one's own, read from a file the script names: a grey PNG of 8 or
// 16 bits, or a plain text matrix.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/design/psf_shape.h"

namespace velmo {

// The largest kernel taken, in samples along each side.
constexpr int kMaxKernelSide = 127;
// The largest kernel file read, in bytes: a text matrix of 127 x 127 values of 60 characters.
constexpr long kMaxKernelFileBytes = 1 << 20;

// The kernel in a file's bytes: a PNG (by its signature) or text: rows of numbers, one row a
// line, separated by spaces, tabs or commas, blank lines and lines starting with '#' skipped.
// The kernel's centre is its middle sample, for an even side the one after the middle (a zero
// row or column is added after it, so that the grid's sides are odd); it is normalised to sum
// 1. Throws std::runtime_error with a sentence for a picture or text that is no kernel, one
// larger than kMaxKernelSide, with a value that is not finite, or with a sum not above 0.
PsfGrid ParseKernel(const std::vector<uint8_t>& bytes);

// ParseKernel of the file at path, opened for reading only. Throws std::runtime_error naming
// the reason when it cannot be opened or read or is larger than kMaxKernelFileBytes (checked
// before anything is allocated).
PsfGrid ReadKernelFile(const std::string& path);

}  // namespace velmo
