// A stand-in for the FFT library that performs no transforms: it records every call in a log
// the test supplies and can be told to fail one of its allocations or plannings. Built once
// complete and once without each of the six entry points and each of the fused path's entry
// points (FAKE_FFTW_OMIT_<name>) to test binding and release, and once with the optional entry
// point that makes the planner thread-safe (FAKE_FFTW_THREAD_SAFE_PLANNER).

#include <cstddef>
#include <cstdlib>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

typedef struct fftwf_plan_s* fftwf_plan;
typedef float fftwf_complex[2];

namespace {

constexpr int kMaxObjects = 8;

std::string* callLog = nullptr;
int failingCall = 0;  // 1-based among allocations and plannings; 0 fails none
int calls = 0;
void* blocks[kMaxObjects] = {};
int blockCount = 0;
char planTokens[kMaxObjects];
int planCount = 0;

void Record(const std::string& entry) {
  if (callLog != nullptr) *callLog += (callLog->empty() ? "" : " ") + entry;
}

bool ThisCallFails() { return ++calls == failingCall; }

// "b<n>" for the n-th block, "b<n>+<k>" for k floats into it.
std::string BlockName(const void* block) {
  for (int i = 0; i < blockCount; ++i) {
    if (blocks[i] == block) return "b" + std::to_string(i + 1);
  }
  // A block's length is not kept: a pointer is taken to be in the block that starts nearest
  // below it.
  int nearest = -1;
  for (int i = 0; i < blockCount; ++i) {
    if (blocks[i] < block && (nearest < 0 || blocks[i] > blocks[nearest])) nearest = i;
  }
  if (block == nullptr) return "null";
  if (nearest < 0) return "?";
  const std::ptrdiff_t bytes =
      static_cast<const char*>(block) - static_cast<const char*>(blocks[nearest]);
  const std::ptrdiff_t offset = bytes / static_cast<std::ptrdiff_t>(sizeof(float));
  return "b" + std::to_string(nearest + 1) + "+" + std::to_string(offset);
}

std::string PlanName(const fftwf_plan plan) {
  if (plan == nullptr) return "null";
  return "p" + std::to_string(reinterpret_cast<const char*>(plan) - planTokens + 1);
}

fftwf_plan NewPlan() {
  if (ThisCallFails() || planCount == kMaxObjects) return nullptr;
  return reinterpret_cast<fftwf_plan>(&planTokens[planCount++]);
}

std::string PlanEntry(const char* kind, int n0, int n1, const void* in, const void* out,
                      unsigned flags, fftwf_plan plan) {
  return std::string(kind) + "(" + std::to_string(n0) + "," + std::to_string(n1) + "," +
         BlockName(in) + "," + BlockName(out) + "," + std::to_string(flags) +
         ")=" + PlanName(plan);
}

}  // namespace

// Starts a new log in *target (null: none) and makes the failAt-th
// allocation or planning from now on return null (0: none).
FAKE_EXPORT void fake_fftw_record(std::string* target, int failAt) {
  callLog = target;
  failingCall = failAt;
  calls = 0;
  blockCount = 0;
  planCount = 0;
}

#ifndef FAKE_FFTW_OMIT_fftwf_malloc
FAKE_EXPORT void* fftwf_malloc(std::size_t bytes) {
  void* block = nullptr;
  if (!ThisCallFails() && blockCount < kMaxObjects) {
    block = std::malloc(bytes);
    blocks[blockCount++] = block;
  }
  Record("malloc(" + std::to_string(bytes) + ")=" + BlockName(block));
  return block;
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_free
FAKE_EXPORT void fftwf_free(void* block) {
  Record("free(" + BlockName(block) + ")");
  std::free(block);
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_plan_dft_r2c_2d
FAKE_EXPORT fftwf_plan fftwf_plan_dft_r2c_2d(int n0, int n1, float* in, fftwf_complex* out,
                                             unsigned flags) {
  const fftwf_plan plan = NewPlan();
  Record(PlanEntry("r2c", n0, n1, in, out, flags, plan));
  return plan;
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_plan_dft_c2r_2d
FAKE_EXPORT fftwf_plan fftwf_plan_dft_c2r_2d(int n0, int n1, fftwf_complex* in, float* out,
                                             unsigned flags) {
  const fftwf_plan plan = NewPlan();
  Record(PlanEntry("c2r", n0, n1, in, out, flags, plan));
  return plan;
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_destroy_plan
FAKE_EXPORT void fftwf_destroy_plan(fftwf_plan plan) { Record("destroy(" + PlanName(plan) + ")"); }
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_execute
FAKE_EXPORT void fftwf_execute(const fftwf_plan plan) { Record("execute(" + PlanName(plan) + ")"); }
#endif

// The fused path's entry points. Plans are logged as
// kind(n,howmany,in,istride,idist,out,ostride,odist[,sign])=plan.
std::string ManyEntry(const char* kind, int n, int howmany, const void* in, int istride,
                      int idist, const void* out, int ostride, int odist) {
  return std::string(kind) + "(" + std::to_string(n) + "," + std::to_string(howmany) + "," +
         BlockName(in) + "," + std::to_string(istride) + "," + std::to_string(idist) + "," +
         BlockName(out) + "," + std::to_string(ostride) + "," + std::to_string(odist);
}

#ifndef FAKE_FFTW_OMIT_fftwf_plan_many_dft
FAKE_EXPORT fftwf_plan fftwf_plan_many_dft(int, const int* n, int howmany, fftwf_complex* in,
                                           const int*, int istride, int idist, fftwf_complex* out,
                                           const int*, int ostride, int odist, int sign,
                                           unsigned) {
  const fftwf_plan plan = NewPlan();
  Record(ManyEntry("dft", *n, howmany, in, istride, idist, out, ostride, odist) + "," +
         std::to_string(sign) + ")=" + PlanName(plan));
  return plan;
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_plan_many_dft_r2c
FAKE_EXPORT fftwf_plan fftwf_plan_many_dft_r2c(int, const int* n, int howmany, float* in,
                                               const int*, int istride, int idist,
                                               fftwf_complex* out, const int*, int ostride,
                                               int odist, unsigned) {
  const fftwf_plan plan = NewPlan();
  Record(ManyEntry("r2c", *n, howmany, in, istride, idist, out, ostride, odist) +
         ")=" + PlanName(plan));
  return plan;
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_plan_many_dft_c2r
FAKE_EXPORT fftwf_plan fftwf_plan_many_dft_c2r(int, const int* n, int howmany,
                                               fftwf_complex* in, const int*, int istride,
                                               int idist, float* out, const int*, int ostride,
                                               int odist, unsigned) {
  const fftwf_plan plan = NewPlan();
  Record(ManyEntry("c2r", *n, howmany, in, istride, idist, out, ostride, odist) +
         ")=" + PlanName(plan));
  return plan;
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_execute_dft
FAKE_EXPORT void fftwf_execute_dft(const fftwf_plan plan, fftwf_complex* in, fftwf_complex*) {
  Record("execute(" + PlanName(plan) + "," + BlockName(in) + ")");
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_execute_dft_r2c
FAKE_EXPORT void fftwf_execute_dft_r2c(const fftwf_plan plan, float* in, fftwf_complex*) {
  Record("execute(" + PlanName(plan) + "," + BlockName(in) + ")");
}
#endif

#ifndef FAKE_FFTW_OMIT_fftwf_execute_dft_c2r
FAKE_EXPORT void fftwf_execute_dft_c2r(const fftwf_plan plan, fftwf_complex* in, float*) {
  Record("execute(" + PlanName(plan) + "," + BlockName(in) + ")");
}
#endif

#ifdef FAKE_FFTW_THREAD_SAFE_PLANNER
FAKE_EXPORT void fftwf_make_planner_thread_safe() { Record("make_planner_thread_safe()"); }
#endif
