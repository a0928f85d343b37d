// One ZvRestore instance shared by N threads (the host's "nice" mode) against N instances, one
// per thread (its "multi-instance" mode): frames per second and memory, on 1080i fields
// (1920x540 YV12). The filters are built in this process by the module's apply-function, so
// that their transform workspaces can be counted.
//
// Usage: mt_mode_bench [--seconds S] [--repetitions R] [--threads N,N,...] [--size WxH]
// Prints one line per thread count, the best of R runs of S seconds for each mode, the modes
// taking turns. "filter MiB" is what the filters hold at the end of the run: the workspaces of
// the process's transform, which every instance of the geometry shares (one per call that found
// every other busy), and their responses. "RSS MiB" is the growth of the resident size
// from before the instances are built (the allocator's free memory given back first) to the
// end of the run, frames in flight included; it moves with what the allocator keeps.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clips.h"
#include "bench/bench_process.h"
#include "bench/concurrent_rate.h"
#include "core/filter/response_filter.h"
#include "core/script/restore_function.h"
#include "host/apply_function.h"
#include "host/channel_filter_clip.h"
#include "runtime/error.h"

namespace velmo::bench {
namespace {

struct Settings {
  double seconds = 1.0;
  int repetitions = 3;
  std::vector<int> threads;
  int width = 1920;
  int height = 540;
};

Settings Parse(int argc, char** argv) {
  Settings s;
  if (argc % 2 == 0) throw std::invalid_argument("an option lacks its value");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--seconds") {
      s.seconds = std::stod(value);
    } else if (option == "--repetitions") {
      s.repetitions = std::max(1, std::stoi(value));
    } else if (option == "--threads") {
      std::stringstream in(value);
      std::string item;
      while (std::getline(in, item, ',')) s.threads.push_back(std::stoi(item));
    } else if (option == "--size") {
      const size_t x = value.find('x');
      s.width = std::stoi(value.substr(0, x));
      s.height = std::stoi(value.substr(x + 1));
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
  if (s.threads.empty()) {
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int n : {1, 2, 4, 8}) {
      if (n < all) s.threads.push_back(n);
    }
    s.threads.push_back(all);
  }
  return s;
}

struct Figure {
  double fps = 0.0;
  double filterMib = 0.0;
  double rssMib = 0.0;
};

// ZvRestore with its default arguments over clip, and its filter.
PClip BuildRestore(Environment& env, const PClip& clip, const ResponseFilter** filter) {
  AVSValue args[7] = {AVSValue(clip)};
  void* const restore = const_cast<FunctionDescription*>(&RestoreFunction());
  PClip chain = avs::ApplyScriptFunction(AVSValue(args, 7), restore, &env).AsClip();
  const auto* clipClass = dynamic_cast<const avs::ChannelFilterClip*>(chain.operator->());
  *filter = clipClass ? dynamic_cast<const ResponseFilter*>(&clipClass->filter()) : nullptr;
  if (*filter == nullptr) throw Error("ZvRestore built in process holds no response filter");
  return chain;
}

// What the filters of one geometry hold: each its response (in the order its path reads it),
// and once, the workspaces (fused path) or engines (out-of-place path: real buffer and half
// spectrum each) of the process's transform they all share.
double FilterMib(const std::vector<const ResponseFilter*>& filters) {
  const ResponseFilter& filter = *filters.front();
  const double bins = static_cast<double>(filter.spectrumWidth()) * filter.fftHeight();
  const double engine = 4.0 * filter.fftWidth() * filter.fftHeight() + 8.0 * bins;
  const double workspaces =
      filter.fused()
          ? filter.engines() * 4.0 *
                FusedTransform::WorkspaceFloats(filter.fftWidth(), filter.fftHeight())
          : filter.engines() * engine;
  const double arranged =
      FusedTransform::Stride(filter.fftWidth(), filter.fftHeight()) / 2.0 * filter.fftHeight();
  const double response = 4.0 * (filter.fused() ? arranged : bins);
  return (workspaces + response * static_cast<double>(filters.size())) / (1024.0 * 1024.0);
}

// Runs n threads for seconds, thread i pulling frames from chains[i % chains.size()].
Figure Measure(Environment& env, const PClip& card, int n, int instances, double seconds,
               int frames) {
  // Memory freed by the previous measurement goes back to the system, so that this one's
  // instances cannot hide in it.
  malloc_trim(0);
  const double before = ResidentMiB();
  std::vector<PClip> chains;
  std::vector<const ResponseFilter*> filters(instances);
  for (int i = 0; i < instances; ++i) chains.push_back(BuildRestore(env, card, &filters[i]));
  std::vector<int> next(n, 0);
  Figure figure;
  figure.fps = ConcurrentRate(n, seconds, [&](int i) {
    chains[i % chains.size()]->GetFrame(next[i]++ % frames, &env);
  });
  figure.rssMib = ResidentMiB() - before;
  figure.filterMib = FilterMib(filters);
  return figure;
}

int Run(const Settings& s) {
  Environment env;
  constexpr int kFrames = 4;
  const PClip card = MakeCardClip(env, PixelFormat::YUV420, s.width, s.height, kFrames);
  // Plans every transform once, so that neither mode pays for the planner's first measurement
  // nor counts the memory it keeps.
  Measure(env, card, 2, 2, 0.1, kFrames);
  std::printf("One instance for N threads (nice) against N instances (multi-instance), %dx%d "
              "YV12 ZvRestore(), best of %d x %.1f s\n",
              s.width, s.height, s.repetitions, s.seconds);
  std::printf("%7s %10s %10s %11s %17s %17s %15s\n", "threads", "nice fps", "multi fps",
              "nice/multi", "filter MiB nice", "filter MiB multi", "RSS MiB n / m");
  for (int n : s.threads) {
    Figure nice;
    Figure multi;
    for (int r = 0; r < s.repetitions; ++r) {
      // Each mode goes first in every other repetition, so neither always meets the machine's
      // state the other left.
      Figure a;
      Figure b;
      if (r % 2 == 0) {
        a = Measure(env, card, n, 1, s.seconds, kFrames);
        b = Measure(env, card, n, n, s.seconds, kFrames);
      } else {
        b = Measure(env, card, n, n, s.seconds, kFrames);
        a = Measure(env, card, n, 1, s.seconds, kFrames);
      }
      if (a.fps > nice.fps) nice.fps = a.fps;
      if (b.fps > multi.fps) multi.fps = b.fps;
      // Memory of the first repetition: later ones can reuse pages freed by earlier ones.
      if (r == 0) {
        nice.filterMib = a.filterMib;
        nice.rssMib = a.rssMib;
        multi.filterMib = b.filterMib;
        multi.rssMib = b.rssMib;
      }
    }
    std::printf("%7d %10.2f %10.2f %11.3f %17.1f %17.1f %7.0f / %5.0f\n", n, nice.fps,
                multi.fps, nice.fps / multi.fps, nice.filterMib, multi.filterMib, nice.rssMib,
                multi.rssMib);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace velmo::bench

int main(int argc, char** argv) {
  return velmo::bench::RunReportingErrors(
      "mt_mode_bench", [&] { return velmo::bench::Run(velmo::bench::Parse(argc, argv)); });
}
