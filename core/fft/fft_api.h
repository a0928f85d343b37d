#pragma once
// Run-time binding of the single-precision FFTW 3 library: the library is loaded by file name
// and its entry points are looked up by their exported names, so nothing links against it and
// no header of it is needed. The filters, and the tool for its wisdom and thread support, bind
// it through here.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/shared_library.h"

// The library's plan handle and complex sample (real part first), as it publishes them.
typedef struct fftwf_plan_s* fftwf_plan;
typedef float fftwf_complex[2];

namespace velmo {

// The entry points of the fused transform path (core/fft/fused_transform.h), with the
// library's signatures: batches of one-dimensional transforms over strided data, and execution
// of a plan on other arrays of the same layout and alignment.
struct FftFusedEntryPoints {
  fftwf_plan (*fftwf_plan_many_dft)(int rank, const int* n, int howmany, fftwf_complex* in,
                                    const int* inembed, int istride, int idist,
                                    fftwf_complex* out, const int* onembed, int ostride,
                                    int odist, int sign, unsigned flags) = nullptr;
  fftwf_plan (*fftwf_plan_many_dft_r2c)(int rank, const int* n, int howmany, float* in,
                                        const int* inembed, int istride, int idist,
                                        fftwf_complex* out, const int* onembed, int ostride,
                                        int odist, unsigned flags) = nullptr;
  fftwf_plan (*fftwf_plan_many_dft_c2r)(int rank, const int* n, int howmany,
                                        fftwf_complex* in, const int* inembed, int istride,
                                        int idist, float* out, const int* onembed, int ostride,
                                        int odist, unsigned flags) = nullptr;
  void (*fftwf_execute_dft)(const fftwf_plan plan, fftwf_complex* in,
                            fftwf_complex* out) = nullptr;
  void (*fftwf_execute_dft_r2c)(const fftwf_plan plan, float* in, fftwf_complex* out) = nullptr;
  void (*fftwf_execute_dft_c2r)(const fftwf_plan plan, fftwf_complex* in, float* out) = nullptr;
};

// Entry points that the library has but the filters do not use; each is null where the
// library lacks it.
struct FftOptionalEntryPoints {
  int (*fftwf_import_wisdom_from_filename)(const char* path) = nullptr;
  int (*fftwf_export_wisdom_to_filename)(const char* path) = nullptr;
  // Reads the machine's wisdom (on Unix /etc/fftw/wisdomf); nonzero when there was some.
  int (*fftwf_import_system_wisdom)() = nullptr;
  // The library's own version text ("fftw-3.3.10-sse2-avx"), a variable it exports.
  const char* fftwf_version = nullptr;
};

// One binding of the library: its handle and the six entry points used, with the library's
// signatures. These six are null exactly when library holds nothing. Whatever is
// obtained through them must be given back through them while library is still held.
struct FftApi {
  velmo::SharedLibrary library;
  void* (*fftwf_malloc)(std::size_t bytes) = nullptr;
  void (*fftwf_free)(void* block) = nullptr;
  fftwf_plan (*fftwf_plan_dft_r2c_2d)(int n0, int n1, float* in, fftwf_complex* out,
                                      unsigned flags) = nullptr;
  fftwf_plan (*fftwf_plan_dft_c2r_2d)(int n0, int n1, fftwf_complex* in, float* out,
                                      unsigned flags) = nullptr;
  void (*fftwf_destroy_plan)(fftwf_plan plan) = nullptr;
  void (*fftwf_execute)(const fftwf_plan plan) = nullptr;

  // Entry points of the fused transform path; all null unless the library exports every one
  // of them (see HasFusedEntryPoints). Binding does not need them.
  FftFusedEntryPoints fused;
  // Looked up with the others; binding does not need them.
  FftOptionalEntryPoints optional;
};

// The library's thread support, which FFTW's builds for Linux ship as a library of its own
// over the one FftApi binds: its handle and the entry point used.
struct FftThreadsApi {
  velmo::SharedLibrary library;
  // Makes the planner safe to call from several threads at once: planning is then serialised
  // inside the library, for every user of the process's FFTW.
  void (*fftwf_make_planner_thread_safe)() = nullptr;
};

// Whether api holds all six entry points of the fused transform path.
bool HasFusedEntryPoints(const FftApi& api);

// The file names tried by default, in order: on Windows "libfftw3f-3.dll", "fftw3.dll" and
// "fftw.dll" in the folder of the DLL (or program) holding this code, then the same names
// where Windows looks for DLLs; "libfftw3f.so.3", "libfftw3f.so" elsewhere.
std::vector<std::string> DefaultFftLibraryNames();

// Binds api to the first library in fileNames that loads, trying them in order. If that
// library lacks any of the six entry points it is released and binding fails without trying
// the remaining names. The fused path's entry points are looked up too and kept only when the
// library has all of them; lacking them does not fail the binding, nor does lacking the
// optional ones. Returns true when bound; on false api holds nothing, and *failure (when
// given) says why: the platform's reason the first name did not load ("<name> cannot be
// loaded" when it gives none), or "<file> has no <entry point>". api must hold nothing when
// called. A library that binds stays mapped
// for the rest of the process, after its last load has been given back, since unmapping it
// would lose the planner memory it keeps. When the library exports
// fftwf_make_planner_thread_safe (an optional entry point), binding calls it.
bool BindFftApi(FftApi& api, const std::vector<std::string>& fileNames,
                std::string* failure = nullptr);

// Binds threads to the thread library with this file name, which stays mapped for the rest of
// the process, as a bound FftApi does. Returns false, holding nothing, when it does not load or
// lacks fftwf_make_planner_thread_safe. threads must hold nothing when called.
bool BindFftThreadsApi(FftThreadsApi& threads, const std::string& fileName);

// The library's planner and its plan destruction share global state and are not safe to run
// on two threads at once; every planning and every destruction of a plan in this module holds
// this process-wide lock. Executing plans needs no lock.
std::mutex& FftPlannerLock();

}  // namespace velmo
