// A long chain in one process: 30 pairs of ZvRestore() and ZvBlur() (their defaults) over a
// 1920x1080 YV12 test card, built by the module's apply-functions in this process so that
// what the filters hold can be counted.
//
// Usage: chain_bench [THREADS] (default: one per core); 30 pairs, 4 seconds of frames.
// Prints, each beside its target:
// - the memory the filters hold after N threads pulled frames through the chain: their
//   responses (each in the order its path reads it) and the workspaces of the
//   process's transforms (one pool per geometry, shared by every filter of it), against the
//   responses plus N workspaces per geometry; beside it what per-filter pools held at most
//   (each filter a workspace for each of the N threads, and the response in both orders);
// - the time to create the 60 filters with a cold planner (its wisdom forgotten) against the
//   planning of one filter of each of the two geometries, and with a warm one (the wisdom
//   of the cold run in the planner, as a process that read the cache has it); one filter's
//   warm creation;
// - the chain's frames per second at N threads, and the growth of the resident size.
#include <fftw3.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_clips.h"
#include "bench/bench_process.h"
#include "bench/concurrent_rate.h"
#include "core/filter/response_filter.h"
#include "core/script/blur_function.h"
#include "core/script/restore_function.h"
#include "host/apply_function.h"
#include "host/channel_filter_clip.h"
#include "runtime/error.h"

namespace velmo::bench {
namespace {

struct Settings {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  double seconds = 4.0;
  int pairs = 30;
};

// chain_bench [THREADS]
Settings Parse(int argc, char** argv) {
  Settings s;
  if (argc > 2) throw std::invalid_argument("usage: chain_bench [THREADS]");
  if (argc == 2) s.threads = std::stoi(argv[1]);
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr double kMiB = 1024.0 * 1024.0;

// A chain of filters over a clip, and the filters, in order.
struct Chain {
  PClip clip;
  std::vector<const ResponseFilter*> filters;
};

// Appends the function (its defaults) over chain's clip.
void Append(Environment& env, Chain& chain, const FunctionDescription& function, int slots) {
  std::vector<AVSValue> args(static_cast<size_t>(slots));
  args[0] = AVSValue(chain.clip);
  void* const user = const_cast<FunctionDescription*>(&function);
  chain.clip = avs::ApplyScriptFunction(AVSValue(args.data(), slots), user, &env).AsClip();
  const auto* clipClass = dynamic_cast<const avs::ChannelFilterClip*>(chain.clip.operator->());
  const auto* filter =
      clipClass ? dynamic_cast<const ResponseFilter*>(&clipClass->filter()) : nullptr;
  if (filter == nullptr) throw Error("a filter built in process holds no response filter");
  chain.filters.push_back(filter);
}

// ZvRestore's and ZvBlur's argument slots: the clip and their parameters.
constexpr int kRestoreSlots = 7;
constexpr int kBlurSlots = 5;

Chain Build(Environment& env, const PClip& card, int pairs) {
  Chain chain{card, {}};
  for (int i = 0; i < pairs; ++i) {
    Append(env, chain, RestoreFunction(), kRestoreSlots);
    Append(env, chain, BlurFunction(), kBlurSlots);
  }
  return chain;
}

// What the filters hold: each its response, in the order its path reads it; each
// geometry's shared pool of workspaces once. *ideal: the responses and `threads` workspaces per
// geometry; *perFilter: what per-filter pools held, `threads` workspaces and the response in
// both orders per filter.
double FilterMiB(const Chain& chain, int threads, double* ideal, double* perFilter) {
  double responses = 0.0;
  std::map<std::pair<int, int>, std::pair<double, size_t>> geometries;  // bytes each, count
  double perFilterWorkspaces = 0.0;
  for (const ResponseFilter* f : chain.filters) {
    const double bins = static_cast<double>(f->spectrumWidth()) * f->fftHeight();
    const double arranged = f->fused() ? FusedTransform::Stride(f->fftWidth(), f->fftHeight()) /
                                             2.0 * f->fftHeight()
                                       : 0.0;
    responses += 4.0 * (f->fused() ? arranged : bins);
    // Before, the fused path kept the response in both orders.
    perFilterWorkspaces += 4.0 * bins;
    const double workspace =
        f->fused() ? 4.0 * FusedTransform::WorkspaceFloats(f->fftWidth(), f->fftHeight())
                   : 4.0 * f->fftWidth() * f->fftHeight() + 8.0 * bins;
    geometries[{f->fftWidth(), f->fftHeight()}] = {workspace, f->engines()};
    perFilterWorkspaces += threads * workspace;
  }
  double held = responses;
  double wanted = responses;
  for (const auto& geometry : geometries) {
    held += geometry.second.first * static_cast<double>(geometry.second.second);
    wanted += geometry.second.first * threads;
  }
  *ideal = wanted / kMiB;
  *perFilter = (responses + perFilterWorkspaces) / kMiB;
  return held / kMiB;
}

int Run(const Settings& s) {
  // The planner starts from nothing but what this run measures, and the user's cache is left
  // alone.
  setenv("VELMO_WISDOM", "off", 1);
  Environment env;
  constexpr int kFrames = 8;
  const PClip card = MakeCardClip(env, PixelFormat::YUV420, 1920, 1080, kFrames);
  const int filters = 2 * s.pairs;
  std::printf("%d pairs of ZvRestore() and ZvBlur() at 1920x1080 YV12, %d threads\n", s.pairs,
              s.threads);

  // Creation with a cold planner: one filter of each geometry, then the whole chain.
  fftwf_forget_wisdom();
  auto start = std::chrono::steady_clock::now();
  {
    Chain one{card, {}};
    Append(env, one, RestoreFunction(), kRestoreSlots);
  }
  const double restoreCold = Seconds(start);
  fftwf_forget_wisdom();
  start = std::chrono::steady_clock::now();
  {
    Chain one{card, {}};
    Append(env, one, BlurFunction(), kBlurSlots);
  }
  const double blurCold = Seconds(start);
  fftwf_forget_wisdom();
  malloc_trim(0);
  const double before = ResidentMiB();
  start = std::chrono::steady_clock::now();
  Chain chain = Build(env, card, s.pairs);
  const double chainCold = Seconds(start);
  const double createdMiB = ResidentMiB() - before;

  // Frames through the chain on every thread.
  std::vector<int> next(static_cast<size_t>(s.threads), 0);
  const double fps = ConcurrentRate(s.threads, s.seconds, [&](int i) {
    chain.clip->GetFrame((next[i]++ * s.threads + i) % kFrames, &env);
  });
  double ideal = 0.0;
  double perFilter = 0.0;
  const double held = FilterMiB(chain, s.threads, &ideal, &perFilter);
  const double grownMiB = ResidentMiB() - before;

  // Warm: the planner keeps the cold run's wisdom once the filters (and so their plans) are
  // gone.
  chain = Chain{};
  start = std::chrono::steady_clock::now();
  {
    Chain one{card, {}};
    Append(env, one, RestoreFunction(), kRestoreSlots);
  }
  const double oneWarm = Seconds(start);
  start = std::chrono::steady_clock::now();
  chain = Build(env, card, s.pairs);
  const double chainWarm = Seconds(start);

  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("memory held by the filters:        %8.1f MiB (RSS grew %.0f MiB; %.0f MiB once "
              "built)\n",
              held, grownMiB, createdMiB);
  std::printf("  responses + %d workspaces/geometry: %6.1f MiB; ratio %.3f, target <= 1.10: %s\n",
              s.threads, ideal, held / ideal, verdict(held <= 1.10 * ideal));
  std::printf("  per-filter pools (before), at most: %6.1f MiB\n", perFilter);
  std::printf("creating %d filters, cold planner: %7.3f s; one ZvRestore %.3f s + one ZvBlur "
              "%.3f s; ratio %.2f, target <= 1.5: %s\n",
              filters, chainCold, restoreCold, blurCold, chainCold / (restoreCold + blurCold),
              verdict(chainCold <= 1.5 * (restoreCold + blurCold)));
  std::printf("creating %d filters, warm planner: %7.3f s, target <= 1 s: %s\n", filters,
              chainWarm, verdict(chainWarm <= 1.0));
  std::printf("one ZvRestore, warm planner:        %7.3f s, target < 0.1 s: %s\n", oneWarm,
              verdict(oneWarm < 0.1));
  std::printf("chain throughput at %d threads:     %7.2f fps\n", s.threads, fps);
  return 0;
}

}  // namespace
}  // namespace velmo::bench

int main(int argc, char** argv) {
  return velmo::bench::RunReportingErrors(
      "chain_bench", [&] { return velmo::bench::Run(velmo::bench::Parse(argc, argv)); });
}
