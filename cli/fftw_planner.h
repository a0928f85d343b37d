#pragma once
// How the tool lets several threads plan FFTW transforms at once.

namespace velmo {

// Makes the planner of the process's single-precision FFTW safe to call from
// several threads: planning is then serialised inside the library, while the
// transforms themselves still run in parallel. The module binds the same
// loaded library, so this covers its filters too. Returns whether threads may
// now plan at once: false when FFTW or its thread support cannot be loaded.
// Safe to call repeatedly.
bool AllowConcurrentPlanning();

}  // namespace velmo
