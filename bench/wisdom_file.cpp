/*
 * Moves FFTW's single-precision planner wisdom, which the whole process shares, between memory and
 * a file; an import helps only the plans made after it.
 */
#include "bench/wisdom_file.h"

#include <fftw3.h>

#include <cstdio>
#include <stdexcept>

namespace velmo::bench {

void ImportWisdomIfPresent(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return;
  std::fclose(file);
  if (!fftwf_import_wisdom_from_filename(path.c_str())) {
    throw std::runtime_error(path + " holds no FFTW wisdom this library reads");
  }
}

void ExportWisdom(const std::string& path) {
  if (!fftwf_export_wisdom_to_filename(path.c_str())) {
    throw std::runtime_error("cannot write FFTW wisdom to " + path);
  }
}

std::string TakeWisdomOption(int& argc, char** argv) {
  std::string path;
  // Kept arguments slide down over the removed pair: {p, --wisdom, f, x} becomes {p, x} with argc
  // 2. A trailing --wisdom without a value stays in argv.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--wisdom" && i + 1 < argc) {
      path = argv[++i];
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return path;
}

}  // namespace velmo::bench
