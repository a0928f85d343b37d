// Start-up cost of ZvRestore's defaults at 1920x1080: the first filter instance plans its
// transforms with FFTW_MEASURE; the instances after it, in the same process, find those plans
// in the planner's wisdom; and a process that imports wisdom saved by an earlier one plans at
// once. Instances are built one after another on this thread, through the module.
//
// Usage: startup_bench [--chains N] (default: one per core)
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clips.h"

namespace velmo::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds count chains over clip and returns the seconds it took; the chains are kept in
// chains, so that each build sees the plans of the ones before it alive.
double BuildChains(Environment& env, const PClip& clip, int count, std::vector<PClip>& chains) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) chains.push_back(RestoreChain(env, clip));
  return SecondsSince(start);
}

int Run(int chainCount) {
  Environment env;
  LoadModule(env);
  const PClip card = MakeCardClip(env, PixelFormat::YUV420, 1920, 1080, 1);
  fftwf_forget_wisdom();

  std::vector<PClip> chains;
  const double first = BuildChains(env, card, 1, chains);
  const double rest = BuildChains(env, card, chainCount - 1, chains);
  chains.clear();

  char* wisdom = fftwf_export_wisdom_to_string();
  const std::string saved = wisdom != nullptr ? wisdom : "";
  fftwf_free(wisdom);
  fftwf_forget_wisdom();
  if (!fftwf_import_wisdom_from_string(saved.c_str())) {
    std::fprintf(stderr, "startup_bench: the exported wisdom does not import\n");
    return 1;
  }
  const double withWisdom = BuildChains(env, card, 1, chains);

  std::printf("Start-up of ZvRestore's defaults at 1920x1080 YV12, instances built one after "
              "another\n");
  std::printf("%-44s %8.3f s\n", "first instance (plans with FFTW_MEASURE)", first);
  std::printf("%-44s %8.3f s  %.2fx one\n",
              (std::to_string(chainCount) + " instances").c_str(), first + rest,
              (first + rest) / first);
  if (chainCount > 1) {
    std::printf("%-44s %8.3f s\n", "each instance after the first", rest / (chainCount - 1));
  }
  std::printf("%-44s %8.3f s\n", "one instance after importing saved wisdom", withWisdom);
  return 0;
}

}  // namespace
}  // namespace velmo::bench

int main(int argc, char** argv) {
  int chains = static_cast<int>(std::thread::hardware_concurrency());
  if (argc == 3 && std::string(argv[1]) == "--chains") {
    chains = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: startup_bench [--chains N]\n");
    return 2;
  }
  if (chains < 1) chains = 1;
  try {
    return velmo::bench::Run(chains);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    return 1;
  }
}
