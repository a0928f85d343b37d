/*
 * Switches the planner to thread-safe mode through the optional thread library; call_once makes
 * racing callers wait until the switch is done.
 */
#include "cli/fftw_planner.h"

#include "cli/fftw_library.h"

#include <mutex>

namespace velmo {

bool AllowConcurrentPlanning() {
  const FftwLibrary* fftw = FindFftwLibrary();
  if (!fftw || !fftw->threads.fftwf_make_planner_thread_safe) return false;
  static std::once_flag once;
  std::call_once(once, fftw->threads.fftwf_make_planner_thread_safe);
  return true;
}

}  // namespace velmo
