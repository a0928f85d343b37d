#pragma once
// Run-time binding of the single-precision FFTW 3 library: the library is loaded by file name
// and its entry points are looked up by their exported names, so nothing links against it and
// no header of it is needed.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// The library's plan handle and complex sample (real part first), as it publishes them.
typedef struct fftwf_plan_s* fftwf_plan;
typedef float fftwf_complex[2];

// Owns one load of a shared library; releasing it gives that load back to the platform.
// Move-only.
class LibraryHandle {
 public:
  LibraryHandle() = default;
  ~LibraryHandle();
  LibraryHandle(LibraryHandle&& other) noexcept;
  LibraryHandle& operator=(LibraryHandle&& other) noexcept;
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;

  // Loads the library with this file name (UTF-8), releasing any load held before. Returns
  // whether it loaded.
  bool Load(const std::string& fileName);
  // Returns the address the library exports under name, or null. Requires a loaded library.
  void* Find(const char* name) const;
  // Gives the load back, if one is held.
  void Release();

  // The platform's module handle, or null when nothing is loaded.
  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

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

// One binding of the library: its handle and the six entry points used, with the library's
// signatures. These six are null exactly when library holds nothing. Whatever is
// obtained through them must be given back through them while library is still held.
struct FftApi {
  LibraryHandle library;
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
};

// Whether api holds all six entry points of the fused transform path.
bool HasFusedEntryPoints(const FftApi& api);

// The file names tried by default, in order: "libfftw3f-3.dll", "fftw3.dll", "fftw.dll" on
// Windows; "libfftw3f.so.3", "libfftw3f.so" elsewhere.
std::vector<std::string> DefaultFftLibraryNames();

// Binds api to the first library in fileNames that loads, trying them in order. If that
// library lacks any of the six entry points it is released and binding fails without trying
// the remaining names. The fused path's entry points are looked up too and kept only when the
// library has all of them; lacking them does not fail the binding. Returns true when bound; on
// false api holds nothing. api must hold nothing when called. A library that binds stays mapped
// for the rest of the process, after its last load has been given back, since unmapping it
// would lose the planner memory it keeps. When the library exports
// fftwf_make_planner_thread_safe (an optional entry point), binding calls it.
bool BindFftApi(FftApi& api, const std::vector<std::string>& fileNames);

// The library's planner and its plan destruction share global state and are not safe to run
// on two threads at once; every planning and every destruction of a plan in this module holds
// this process-wide lock. Executing plans needs no lock.
std::mutex& FftPlannerLock();
