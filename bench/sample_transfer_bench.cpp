// The loads and stores of each sample type on an HD channel, one thread: the fast form against
// its plain reference, for 8-bit, 10-bit and float planes and a packed 16-bit RGB channel. The
// Ratios benchmark runs both forms in turn within each repetition and reports plain / fast of
// their fastest times for each routine.
//
// Usage: sample_transfer_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/frame/plane_transfer.h"
#include "tests/reference/plane_transfer_reference.h"

namespace velmo {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The transform size ZvRestore's defaults choose for 1920x1080.
constexpr int kFftWidth = 2016;
constexpr int kFftHeight = 1188;

struct Case {
  const char* name;
  int sampleBytes;
  int step;
  int bits;  // 0 for float
};

const Case kCases[] = {
    {"8-bit plane", 1, 1, 8},
    {"10-bit plane", 2, 2, 10},
    {"float plane", 4, 4, 0},
    {"RGB48 channel", 2, 6, 16},
};

struct Buffers {
  explicit Buffers(const Case& c)
      : pitch(kWidth * c.step + 64),
        samples(static_cast<size_t>(pitch) * kHeight),
        floats(static_cast<size_t>(kFftWidth) * kFftHeight) {
    std::mt19937 rng(3);
    for (uint8_t& b : samples) b = static_cast<uint8_t>(rng());
    if (c.bits == 0) {
      // Floats in [0, 1], where the bytes would give any value.
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      for (size_t at = 0; at + 4 <= samples.size(); at += 4) {
        const float v = unit(rng);
        std::memcpy(&samples[at], &v, 4);
      }
    }
    std::uniform_real_distribution<float> level(-20.0f, 275.0f);
    for (float& v : floats) v = level(rng);
  }
  int pitch;
  std::vector<uint8_t> samples;
  std::vector<float> floats;
};

void Load(const Case& c, bool fast, Buffers& b) {
  float* out = b.floats.data();
  if (c.sampleBytes == 1) {
    (fast ? BytePlaneKernelsFor(velmo::MachineCpuLevel()).loadPlane : LoadPlaneReference)(
        b.samples.data(), c.step, out, b.pitch, kWidth, kHeight, kFftWidth, kFftHeight);
  } else if (c.sampleBytes == 2) {
    (fast ? LoadPlaneUInt16 : LoadPlaneUInt16Reference)(b.samples.data(), c.step, c.bits, out,
                                                        b.pitch, kWidth, kHeight, kFftWidth,
                                                        kFftHeight);
  } else {
    (fast ? LoadPlaneFloat32 : LoadPlaneFloat32Reference)(b.samples.data(), c.step, out, b.pitch,
                                                          kWidth, kHeight, kFftWidth, kFftHeight);
  }
}

void Store(const Case& c, bool fast, Buffers& b) {
  const float* in = b.floats.data();
  if (c.sampleBytes == 1) {
    (fast ? BytePlaneKernelsFor(velmo::MachineCpuLevel()).storePlane : StorePlaneReference)(
        kHeight, kFftWidth, in, kWidth, b.samples.data(), b.pitch, c.step);
  } else if (c.sampleBytes == 2) {
    (fast ? StorePlaneUInt16 : StorePlaneUInt16Reference)(kHeight, kFftWidth, in, kWidth,
                                                          b.samples.data(), b.pitch, c.step,
                                                          c.bits);
  } else {
    (fast ? StorePlaneFloat32 : StorePlaneFloat32Reference)(kHeight, kFftWidth, in, kWidth,
                                                            b.samples.data(), b.pitch, c.step);
  }
}

void RegisterEach() {
  for (const Case& c : kCases) {
    for (bool fast : {true, false}) {
      const std::string form = fast ? "fast" : "plain";
      benchmark::RegisterBenchmark(("load/" + std::string(c.name) + "/" + form).c_str(),
                                   [c, fast](benchmark::State& state) {
                                     Buffers b(c);
                                     for (auto _ : state) {
                                       Load(c, fast, b);
                                       benchmark::ClobberMemory();
                                     }
                                   });
      benchmark::RegisterBenchmark(("store/" + std::string(c.name) + "/" + form).c_str(),
                                   [c, fast](benchmark::State& state) {
                                     Buffers b(c);
                                     for (auto _ : state) {
                                       Store(c, fast, b);
                                       benchmark::ClobberMemory();
                                     }
                                   });
    }
  }
}

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// plain / fast of each routine, from the fastest of the repetitions of each, both forms timed in
// turn within every repetition.
void Ratios(benchmark::State& state) {
  for (auto _ : state) {
    for (const Case& c : kCases) {
      Buffers b(c);
      double best[2][2] = {{1e9, 1e9}, {1e9, 1e9}};  // [load, store][fast, plain]
      for (int repetition = 0; repetition < 5; ++repetition) {
        for (int form = 0; form < 2; ++form) {
          best[0][form] = std::min(best[0][form], Seconds([&] { Load(c, form == 0, b); }));
          best[1][form] = std::min(best[1][form], Seconds([&] { Store(c, form == 0, b); }));
        }
      }
      state.counters[std::string(c.name) + " load plain/fast"] = best[0][1] / best[0][0];
      state.counters[std::string(c.name) + " store plain/fast"] = best[1][1] / best[1][0];
    }
  }
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
  velmo::RegisterEach();
  benchmark::RegisterBenchmark("Ratios", velmo::Ratios)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
