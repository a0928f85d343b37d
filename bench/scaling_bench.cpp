// Throughput with every core: N bare transform pairs run as independent instances at once,
// against N ZvRestore chains (own filter instances, built one after another on one thread, as
// the velmo tool builds them) each pulling frames on its own thread.
//
// Usage: scaling_bench [--seconds S] [--repetitions R] [--threads N,N,...] [--size WxH]
//                      [--wisdom FILE]
// Prints one line per thread count, the best of R runs of S seconds for each figure; "vs 1st"
// is relative to the first thread count. scripts/bench.sh compares the velmo tool's frames per
// second against "pairs/s". FILE: FFTW wisdom imported before planning when it exists, and
// saved after.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clips.h"
#include "bench/bench_process.h"
#include "bench/concurrent_rate.h"
#include "bench/fft_pair.h"
#include "bench/wisdom_file.h"

namespace velmo::bench {
namespace {

struct Settings {
  double seconds = 1.0;
  int repetitions = 3;
  std::vector<int> threads;
  int width = 1920;
  int height = 1080;
  std::string wisdom;
};

std::vector<int> ParseList(const std::string& text) {
  std::vector<int> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) values.push_back(std::stoi(item));
  return values;
}

Settings Parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--seconds") {
      s.seconds = std::stod(value);
    } else if (option == "--repetitions") {
      s.repetitions = std::max(1, std::stoi(value));
    } else if (option == "--threads") {
      s.threads = ParseList(value);
    } else if (option == "--wisdom") {
      s.wisdom = value;
    } else if (option == "--size") {
      const size_t x = value.find('x');
      s.width = std::stoi(value.substr(0, x));
      s.height = std::stoi(value.substr(x + 1));
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
  if (argc % 2 == 0) throw std::invalid_argument("an option lacks its value");
  if (s.threads.empty()) {
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int n : {1, 2, 4}) {
      if (n < all) s.threads.push_back(n);
    }
    s.threads.push_back(all);
  }
  return s;
}

int Run(const Settings& s) {
  if (!s.wisdom.empty()) ImportWisdomIfPresent(s.wisdom);
  Environment env;
  LoadModule(env);
  constexpr int kFrames = 4;
  const PClip card = MakeCardClip(env, PixelFormat::YUV420, s.width, s.height, kFrames);
  const RestoreDesign design = DesignDefaultRestore(env, card);
  if (!s.wisdom.empty()) ExportWisdom(s.wisdom);
  std::printf("Throughput at %dx%d YV12 (transform %dx%d, one pair per frame), best of %d x "
              "%.1f s\n",
              s.width, s.height, design.fftWidth, design.fftHeight, s.repetitions, s.seconds);
  std::printf("%7s %10s %6s %14s %6s %14s\n", "threads", "pairs/s", "vs 1st", "ZvRestore fps",
              "vs 1st", "filter / pairs");
  double onePairs = 0.0;
  double oneFilter = 0.0;
  for (int n : s.threads) {
    std::vector<std::unique_ptr<FftPair>> pairs;
    std::vector<PClip> chains;
    for (int i = 0; i < n; ++i) {
      pairs.push_back(std::make_unique<FftPair>(design.fftWidth, design.fftHeight));
      chains.push_back(RestoreChain(env, card));
    }
    std::vector<int> next(n, 0);
    // The two alternate, so that both meet the same moments of the machine's other work; the
    // best of each is kept.
    double pairRate = 0.0;
    double filterRate = 0.0;
    auto pair = [&](int i) { pairs[i]->Run(); };
    auto frame = [&](int i) { chains[i]->GetFrame(next[i]++ % kFrames, &env); };
    for (int r = 0; r < s.repetitions; ++r) {
      pairRate = std::max(pairRate, ConcurrentRate(n, s.seconds, pair));
      filterRate = std::max(filterRate, ConcurrentRate(n, s.seconds, frame));
    }
    if (onePairs == 0.0) {
      onePairs = pairRate;
      oneFilter = filterRate;
    }
    std::printf("%7d %10.2f %6.2f %14.2f %6.2f %14.3f\n", n, pairRate, pairRate / onePairs,
                filterRate, filterRate / oneFilter, filterRate / pairRate);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace velmo::bench

int main(int argc, char** argv) {
  return velmo::bench::RunReportingErrors(
      "scaling_bench", [&] { return velmo::bench::Run(velmo::bench::Parse(argc, argv)); });
}
