#include "cli/fftw_wisdom.h"

#include "cli/fftw_library.h"
#include "runtime/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace velmo {
namespace {

const FftOptionalEntryPoints& Library(const std::string& path) {
  const FftwLibrary* fftw = FindFftwLibrary();
  if (!fftw) throw Error(path + ": cannot use FFTW wisdom without FFTW: " + FftwLibraryProblem());
  return fftw->fftw.optional;
}

}  // namespace

WisdomImport ImportWisdom(const std::string& path) {
  const FftOptionalEntryPoints& fftw = Library(path);
  if (access(path.c_str(), F_OK) != 0) return WisdomImport::NoFile;
  return fftw.fftwf_import_wisdom_from_filename(path.c_str()) ? WisdomImport::Imported
                                                               : WisdomImport::Unreadable;
}

void ExportWisdom(const std::string& path) {
  // Another run may be reading path at the same time: never let it see a
  // half-written file.
  const FftOptionalEntryPoints& fftw = Library(path);
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  if (!fftw.fftwf_export_wisdom_to_filename(temporary.c_str()) ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    throw Error(path + ": cannot write FFTW wisdom: " + std::strerror(error));
  }
}

}  // namespace velmo
