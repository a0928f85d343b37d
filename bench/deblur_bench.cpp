// The cost of ZvDeblur against ZvRestore on the same channel size, one thread: one 8-bit luma
// channel through each filter (the chroma of a frame costs both the same copy), ZvDeblur on its
// fused transform path and on the plain transform pair, and the fused per-pixel pass of the
// sparse prior in its vectorised and its plain form. The Ratios benchmark runs the filters in
// turn within each repetition and reports the ratios of their fastest times against one
// ZvRestore channel: smooth_ratio, sparse_ratio (iter 6, the default) and fast_ratio (iter 0: a
// smooth start and 3 iterations) on the path the module picks for the size,
// smooth_fused and sparse_fused on the fused path, smooth_plain and sparse_plain on the plain
// pair.
//
// Usage: deblur_bench [--wisdom FILE] [Google Benchmark options]
// --wisdom FILE: plans with the FFTW wisdom in FILE when it exists and saves the wisdom there
// afterwards, so that runs of the program (and of the other benchmarks given the same file) run
// the same plans: FFTW_MEASURE may pick plans of different speeds in every process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/wisdom_file.h"
#include "core/script/deblur_function.h"
#include "core/deblur/gradient_pass.h"
#include "core/deblur/shrink_table.h"
#include "core/filter/restore_filter.h"
#include "tests/reference/gradient_pass_reference.h"

namespace velmo {
namespace {

constexpr SampleFormat kUInt8{SampleType::UInt8, 8};

// A channel with detail and noise, so that the noise estimate and the shrinkage see what they
// see on video.
std::vector<uint8_t> Picture(int width, int height) {
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0.0, 2.0);
  std::vector<uint8_t> p(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const double v = 128 + 60 * ((r / 37 + c / 53) % 2) + 0.1 * ((r * c) % 300) + noise(rng);
      p[static_cast<size_t>(r) * width + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return p;
}

struct Channel {
  int width, height;
  std::vector<uint8_t> in, out;
  explicit Channel(int w, int h) : width(w), height(h), in(Picture(w, h)), out(in.size()) {}
  void Through(const ChannelFilter& filter) {
    filter.Filter({in.data(), width, 1}, {out.data(), width, 1}, kUInt8);
  }
};

std::unique_ptr<ChannelFilter> Restore(int w, int h) {
  return MakeRestoreFilter({true, 0.05f, 6, 2, 1.0f, 10.0f}, {w, h, false});
}

std::unique_ptr<DeblurFilter> Deblur(int w, int h, const char* prior, int iter,
                                     DeblurTransforms transforms) {
  DeblurArguments a;
  a.x = 6;
  a.y = 2;
  a.prior = prior;
  a.iter = iter;
  return std::make_unique<DeblurFilter>(w, h, false, CheckDeblurArguments(a), transforms);
}

DeblurTransforms Transforms(int64_t plain) {
  return plain != 0 ? DeblurTransforms::OutOfPlace : DeblurTransforms::Fused;
}

void BM_Restore(benchmark::State& state) {
  Channel ch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto filter = Restore(ch.width, ch.height);
  for (auto _ : state) ch.Through(*filter);
}

// Arguments: width, height, 0 for the fused path or 1 for the plain pair.
void BM_DeblurSmooth(benchmark::State& state) {
  Channel ch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto filter = Deblur(ch.width, ch.height, "smooth", 1, Transforms(state.range(2)));
  for (auto _ : state) ch.Through(*filter);
}

// Arguments: width, height, iterations, 0 for the fused path or 1 for the plain pair.
void BM_DeblurSparse(benchmark::State& state) {
  Channel ch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto filter = Deblur(ch.width, ch.height, "sparse", static_cast<int>(state.range(2)),
                             Transforms(state.range(3)));
  for (auto _ : state) ch.Through(*filter);
}

// The filters in turn, each repetition; the fastest time of each over the run.
void BM_Ratios(benchmark::State& state) {
  Channel ch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto restore = Restore(ch.width, ch.height);
  const auto smoothFused = Deblur(ch.width, ch.height, "smooth", 1, DeblurTransforms::Fused);
  const auto sparseFused = Deblur(ch.width, ch.height, "sparse", 6, DeblurTransforms::Fused);
  const auto smoothPlain = Deblur(ch.width, ch.height, "smooth", 1, DeblurTransforms::OutOfPlace);
  const auto sparsePlain = Deblur(ch.width, ch.height, "sparse", 6, DeblurTransforms::OutOfPlace);
  const auto sparseDefault = Deblur(ch.width, ch.height, "sparse", 0, DeblurTransforms::Auto);
  constexpr int kFilters = 6;
  double best[kFilters] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
  const ChannelFilter* filters[kFilters] = {restore.get(),     smoothFused.get(),
                                            sparseFused.get(), smoothPlain.get(),
                                            sparsePlain.get(), sparseDefault.get()};
  for (auto _ : state) {
    double total = 0.0;
    for (int i = 0; i < kFilters; ++i) {
      const auto start = std::chrono::steady_clock::now();
      ch.Through(*filters[i]);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      best[i] = std::min(best[i], seconds);
      total += seconds;
    }
    state.SetIterationTime(total);
  }
  // The module's own figures are those of the path it picks for the size.
  const int w = smoothFused->fftWidth();
  const int h = smoothFused->fftHeight();
  const bool smoothOnFused = DeblurFusedPaysOff(w, h, DeblurPrior::Smooth);
  const bool sparseOnFused = DeblurFusedPaysOff(w, h, DeblurPrior::Sparse);
  state.counters["restore_ms"] = best[0] * 1e3;
  state.counters["smooth_ratio"] = (smoothOnFused ? best[1] : best[3]) / best[0];
  state.counters["sparse_ratio"] = (sparseOnFused ? best[2] : best[4]) / best[0];
  state.counters["fast_ratio"] = best[5] / best[0];
  state.counters["smooth_fused"] = best[1] / best[0];
  state.counters["sparse_fused"] = best[2] / best[0];
  state.counters["smooth_plain"] = best[3] / best[0];
  state.counters["sparse_plain"] = best[4] / best[0];
}

// The fused pass over a 1080p transform buffer, vectorised and plain.
void BM_ShrinkDivergence(benchmark::State& state) {
  const int w = 2000, h = 1152;
  std::vector<float> x(static_cast<size_t>(w) * h), z(x.size());
  std::mt19937 rng(2);
  std::normal_distribution<float> value(0.5f, 0.05f);
  for (float& v : x) v = value(rng);
  const ShrinkTable table = MakeShrinkTable(64.0);
  std::vector<float> rows(ShrinkDivergenceRowFloats(w));
  const bool plain = state.range(0) != 0;
  const GradientPass pass(MachineCpuLevel());
  for (auto _ : state) {
    if (plain) {
      ShrinkDivergenceReference(x.data(), z.data(), w, h, table);
      benchmark::DoNotOptimize(z.data());
    } else {
      z = x;
      pass.ShrinkDivergence(z.data(), w, h, table, rows.data());
      benchmark::DoNotOptimize(z.data());
    }
  }
  state.SetLabel(plain ? "plain" : CpuLevelName(MachineCpuLevel()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({1280, 720})->Args({720, 480});
}

BENCHMARK(BM_Restore)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeblurSmooth)
    ->Args({1920, 1080, 0})
    ->Args({1280, 720, 0})
    ->Args({720, 480, 0})
    ->Args({1920, 1080, 1})
    ->Args({720, 480, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeblurSparse)
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 3, 0})
    ->Args({1920, 1080, 6, 0})
    ->Args({720, 480, 6, 0})
    ->Args({1920, 1080, 6, 1})
    ->Args({720, 480, 6, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Apply(Sizes)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkDivergence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
  const std::string wisdom = velmo::bench::TakeWisdomOption(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  try {
    if (!wisdom.empty()) velmo::bench::ImportWisdomIfPresent(wisdom);
    benchmark::RunSpecifiedBenchmarks();
    if (!wisdom.empty()) velmo::bench::ExportWisdom(wisdom);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "deblur_bench: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
