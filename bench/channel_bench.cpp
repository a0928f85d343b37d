// Per-channel cost of the filter against its floor, one thread: the bare transform pair of the
// transform size ZvRestore's defaults choose, one channel carried through the fast and the
// plain glue loops around the same pair, and a whole frame through the module; then each glue
// loop alone. Prints a table of the ratios to the floor at the end.
//
// Usage: channel_bench [--wisdom FILE] [Google Benchmark options]
// FILE: FFTW wisdom imported before planning when it exists, and saved after.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clips.h"
#include "bench/fft_pair.h"
#include "bench/wisdom_file.h"
#include "core/fft/fft_engine.h"
#include "core/fft/fused_transform.h"
#include "core/fft/spectrum_product.h"
#include "core/filter/sample_transfer.h"
#include "core/frame/plane_transfer.h"
#include "tests/reference/plane_transfer_reference.h"
#include "runtime/error.h"

namespace velmo::bench {
namespace {

// Frames in each memory clip; GetFrame cycles through them.
constexpr int kClipFrames = 4;

// The glue loops of one form.
struct GlueLoops {
  void (*load)(const uint8_t*, int, float*, int, int, int, int, int);
  void (*multiply)(int, float*, const float*, int);
  void (*store)(int, int, const float*, int, uint8_t*, int, int);
};

// The machine's own product, over a whole spectrum.
void MultiplySpectrum(int spectrumWidth, float* spectrum, const float* response, int fftHeight) {
  const std::ptrdiff_t bins = static_cast<std::ptrdiff_t>(spectrumWidth) * fftHeight;
  SpectrumProductFor(MachineCpuLevel())(bins, 1, spectrum, bins, response);
}

const GlueLoops kFast{BytePlaneKernelsFor(MachineCpuLevel()).loadPlane, MultiplySpectrum,
                      BytePlaneKernelsFor(MachineCpuLevel()).storePlane};
constexpr GlueLoops kPlain{LoadPlaneReference, MultiplySpectrumReference, StorePlaneReference};

// One size in one format: a test-card frame to read channel 0 from and a frame to write it to,
// an engine of the filter's transform size with the filter's response, and the filter through
// the module.
struct Rig {
  std::string key;  // "WxH/FORMAT"
  int width = 0;
  int height = 0;
  int step = 0;
  int channels = 0;
  RestoreDesign design;
  PClip chain;
  PVideoFrame source;
  PVideoFrame destination;
  FftEngine engine;
  // The fused path over the same picture, with its own plans and workspace.
  std::unique_ptr<FusedTransform> fused;
  FusedWorkspace workspace;
  std::vector<float> arranged;  // the response in the fused path's order

  void Load(const GlueLoops& loops) {
    loops.load(source->GetReadPtr(), step, engine.realBuffer(), source->GetPitch(), width,
               height, engine.fftWidth(), engine.fftHeight());
  }
  void Multiply(const GlueLoops& loops, const float* response) {
    loops.multiply(engine.spectrumWidth(), engine.spectrum(), response, engine.fftHeight());
  }
  void Store(const GlueLoops& loops) {
    loops.store(height, engine.fftWidth(), engine.realBuffer(), width,
                destination->GetWritePtr(), destination->GetPitch(), step);
  }
  void Channel(const GlueLoops& loops) {
    Load(loops);
    engine.Forward();
    Multiply(loops, design.response.data());
    engine.Inverse();
    Store(loops);
  }
  void Fused() {
    // The destination is this rig's alone, as a new frame is GetFrame's.
    const SampleTransfer transfer({SampleType::UInt8, 8}, MachineCpuLevel());
    ChannelRows rows({source->GetReadPtr(), source->GetPitch(), step},
                     {destination->GetWritePtr(), destination->GetPitch(), step, true}, transfer,
                     width);
    fused->Filter(workspace.get(), arranged.data(), SpectrumProductFor(MachineCpuLevel()), rows);
  }
};

// What a size shares between its formats: its transform size and a bare pair of its own.
struct SizeRig {
  const ClipSize* size = nullptr;
  std::string key;  // "WxH"
  int fftWidth = 0;
  int fftHeight = 0;
  std::unique_ptr<FftPair> pair;
  std::vector<std::unique_ptr<Rig>> formats;
};

std::string SizeKey(const ClipSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::unique_ptr<Rig> MakeRig(Environment& env, const ClipSize& size, const ClipFormat& format) {
  auto rig = std::make_unique<Rig>();
  rig->key = SizeKey(size) + "/" + format.name;
  rig->width = size.width;
  rig->height = size.height;
  rig->step = BytesPerPixel(format.format);
  rig->channels = format.channels;
  const PClip card = MakeCardClip(env, format.format, size.width, size.height, kClipFrames);
  rig->design = DesignDefaultRestore(env, card);
  rig->chain = RestoreChain(env, card);
  rig->source = card->GetFrame(0, &env);
  rig->destination = env.NewVideoFrame(card->GetVideoInfo());
  if (!rig->engine.Bind() || !rig->engine.Allocate(rig->design.fftWidth, rig->design.fftHeight) ||
      !rig->engine.Plan()) {
    throw Error("cannot plan the engine for " + rig->key);
  }
  const FftApi& api = rig->engine.api();
  if (!HasFusedEntryPoints(api)) throw Error("the FFT library lacks the fused path");
  rig->workspace = FusedWorkspace(
      api, FusedTransform::WorkspaceFloats(rig->design.fftWidth, rig->design.fftHeight));
  rig->fused = std::make_unique<FusedTransform>(api);
  if (!rig->workspace || !rig->fused->Plan(rig->design.fftWidth, rig->design.fftHeight,
                                           rig->height, rig->workspace.get())) {
    throw Error("cannot plan the fused path for " + rig->key);
  }
  rig->arranged.resize(rig->fused->ArrangedFloats());
  rig->fused->ArrangeResponse(rig->design.response.data(), rig->arranged.data());
  return rig;
}

// The fastest repetition: on a machine shared with other work, the one least disturbed by it.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Every repetition warms up first: interleaved, it starts where another benchmark has just
// pushed its data out of the caches, and a cold first call weighs on the few calls that a
// repetition of a large transform makes.
void Register(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), body)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinWarmUpTime(0.05)
      ->ComputeStatistics("min", Fastest);
}

// Each benchmark starts from data an actual frame would give. Repeated alone, a loop or a
// transform pair would otherwise feed on its own output, which grows or shrinks without bound
// into subnormal numbers that cost some processors many times the usual time.
void RegisterSize(Environment& env, SizeRig& s) {
  // The floor: the bare pair on the buffers and with the plans the glue loops run with, so
  // that the ratio holds nothing but the glue (the pair's speed varies by some per cent with
  // where its buffers land in memory). From zeros, which stay zeros.
  // The same pair through FFTW linked directly, on buffers of its own.
  Register("pair/" + s.key, [&s](benchmark::State& state) {
    for (auto _ : state) s.pair->Run();
  });
  for (const auto& owned : s.formats) {
    Rig* rig = owned.get();
    Register("floor/" + rig->key, [rig](benchmark::State& state) {
      FftEngine& e = rig->engine;
      std::fill_n(e.realBuffer(), static_cast<size_t>(e.fftWidth()) * e.fftHeight(), 0.0f);
      for (auto _ : state) {
        e.Forward();
        e.Inverse();
      }
    });
    // The fused floor: the fused path's transforms alone, on its workspace, from zeros.
    Register("fused_floor/" + rig->key, [rig](benchmark::State& state) {
      std::fill_n(rig->workspace.get(),
                  FusedTransform::WorkspaceFloats(rig->design.fftWidth, rig->design.fftHeight),
                  0.0f);
      for (auto _ : state) rig->fused->Transforms(rig->workspace.get());
    });
    Register("fused/" + rig->key, [rig](benchmark::State& state) {
      for (auto _ : state) rig->Fused();
    });
    Register("channel/" + rig->key, [rig](benchmark::State& state) {
      for (auto _ : state) rig->Channel(kFast);
    });
    Register("channel_plain/" + rig->key, [rig](benchmark::State& state) {
      for (auto _ : state) rig->Channel(kPlain);
    });
    Register("getframe/" + rig->key, [rig, &env](benchmark::State& state) {
      int n = 0;
      for (auto _ : state) {
        PVideoFrame frame = rig->chain->GetFrame(n++ % kClipFrames, &env);
        benchmark::DoNotOptimize(frame);
      }
    });
    // The host's share of GetFrame: making the destination frame.
    Register("newframe/" + rig->key, [rig, &env](benchmark::State& state) {
      const VideoInfo vi = rig->chain->GetVideoInfo();
      for (auto _ : state) {
        PVideoFrame frame = env.NewVideoFrame(vi);
        benchmark::DoNotOptimize(frame);
      }
    });
  }
  // The glue loops alone, with the transforms out of the way: what each costs when its data is
  // as warm as a repeated call leaves it.
  const std::pair<const char*, const GlueLoops*> forms[] = {{"", &kFast}, {"_plain", &kPlain}};
  for (const auto& owned : s.formats) {
    Rig* rig = owned.get();
    for (const auto& [suffix, loops] : forms) {
      const GlueLoops* l = loops;
      Register(std::string("load") + suffix + "/" + rig->key, [rig, l](benchmark::State& state) {
        for (auto _ : state) {
          rig->Load(*l);
          benchmark::ClobberMemory();
        }
      });
      Register(std::string("store") + suffix + "/" + rig->key, [rig, l](benchmark::State& state) {
        rig->Load(kFast);  // the picture's values, as after an identity filter
        for (auto _ : state) {
          rig->Store(*l);
          benchmark::ClobberMemory();
        }
      });
    }
  }
  Rig* rig = s.formats.front().get();
  for (const auto& [suffix, loops] : forms) {
    const GlueLoops* l = loops;
    Register(std::string("multiply") + suffix + "/" + s.key, [rig, l](benchmark::State& state) {
      // A picture's spectrum, multiplied by ones so that it stays the same from call to call;
      // the product takes the same time with any gains.
      const std::vector<float> ones(rig->design.response.size(), 1.0f);
      rig->Load(kFast);
      rig->engine.Forward();
      for (auto _ : state) {
        rig->Multiply(*l, ones.data());
        benchmark::ClobberMemory();
      }
    });
  }
}

// Keeps each benchmark's time in milliseconds, the fastest repetition when repetitions ran,
// else the single run, and shows progress on stderr; the full results, medians and spreads
// among them, go where --benchmark_out says.
class CollectingReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) {
        std::fprintf(stderr, "\n%s: %s\n", run.benchmark_name().c_str(),
                     run.error_message.c_str());
        continue;
      }
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "min") times_[name] = run.GetAdjustedRealTime();
        if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
      } else if (run.repetitions <= 1) {
        times_[name] = run.GetAdjustedRealTime();
      }
    }
    std::fputc('.', stderr);
  }

  void Finalize() override { std::fputc('\n', stderr); }

  // The time of that benchmark (its fastest repetition), or a negative number when it did not
  // run.
  double Milliseconds(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? -1.0 : found->second;
  }
  // The median of its repetitions; the single time when it ran once.
  double MedianMilliseconds(const std::string& name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? Milliseconds(name) : found->second;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};

// Prints a time and its ratio to floor, or dashes for what did not run.
void PrintRatio(double value, double floor) {
  if (value < 0 || floor <= 0) {
    std::printf(" %6s %6s", "-", "-");
  } else {
    std::printf(" %6.2f %6.3f", value, value / floor);
  }
}

std::string FormatName(const SizeRig& s, const Rig& rig) {
  return rig.key.substr(s.key.size() + 1);
}

void PrintSummary(const std::vector<SizeRig>& sizes, const CollectingReporter& times) {
  constexpr double kTargetFusedFloor = 1.10;
  std::printf(
      "\nPer channel, one thread: milliseconds (fastest repetition) and the ratio to the floor, "
      "the bare\nout-of-place FFT pair on the filter's own buffers and plans. pair: the same "
      "pair through FFTW\nlinked directly, on buffers of its own. fused floor: the fused path's "
      "transforms alone. fused:\none channel through the fused path; plain pair: one channel "
      "through the fast glue loops around\nthe out-of-place pair, plain loops: the same with the "
      "plain loops. GetFrame: a whole frame\nthrough the module, per channel, also against the "
      "fused floor. NewFrame: the host making one\nframe, within GetFrame. Target: GetFrame <= "
      "%.2f x fused floor, at 1920x1080 as the ratio of the\nmedians of the repetitions, "
      "whose fastest spread more there; at the smaller sizes of the fastest.\n",
      kTargetFusedFloor);
  std::printf("%-16s %-6s %-10s %7s %13s %13s %13s %13s %13s %13s %6s %8s  %s\n", "size",
              "format", "transform", "floor", "pair", "fused floor", "fused", "plain pair",
              "plain loops", "GetFrame", "/fused", "NewFrame", "target");
  int held = 0;
  int measured = 0;
  for (const SizeRig& s : sizes) {
    for (const auto& rig : s.formats) {
      const double floor = times.Milliseconds("floor/" + rig->key);
      const std::string transform = std::to_string(s.fftWidth) + "x" + std::to_string(s.fftHeight);
      std::printf("%-16s %-6s %-10s", s.size->name, FormatName(s, *rig).c_str(),
                  transform.c_str());
      if (floor < 0) {
        std::printf(" %7s", "-");
      } else {
        std::printf(" %7.2f", floor);
      }
      PrintRatio(times.Milliseconds("pair/" + s.key), floor);
      const double fusedFloor = times.Milliseconds("fused_floor/" + rig->key);
      PrintRatio(fusedFloor, floor);
      PrintRatio(times.Milliseconds("fused/" + rig->key), floor);
      PrintRatio(times.Milliseconds("channel/" + rig->key), floor);
      PrintRatio(times.Milliseconds("channel_plain/" + rig->key), floor);
      double frame = times.Milliseconds("getframe/" + rig->key);
      if (frame >= 0) frame /= rig->channels;
      PrintRatio(frame, floor);
      if (frame < 0 || fusedFloor <= 0) {
        std::printf(" %6s", "-");
      } else {
        std::printf(" %6.3f", frame / fusedFloor);
      }
      const double newFrame = times.Milliseconds("newframe/" + rig->key);
      if (newFrame < 0) {
        std::printf(" %8s", "-");
      } else {
        std::printf(" %8.3f", newFrame);
      }
      if (frame >= 0 && fusedFloor > 0) {
        double ratio = frame / fusedFloor;
        const bool frameSize = s.size->width * s.size->height >= 1920 * 1080;
        if (frameSize) {
          ratio = times.MedianMilliseconds("getframe/" + rig->key) / rig->channels /
                  times.MedianMilliseconds("fused_floor/" + rig->key);
        }
        const bool holds = ratio <= kTargetFusedFloor;
        held += holds;
        ++measured;
        std::printf("  %s%s %.3f", holds ? "holds" : "does not hold",
                    frameSize ? ", median" : "", ratio);
      }
      std::printf("\n");
    }
  }
  std::printf("target GetFrame per channel <= %.2f x fused floor: holds at %d of %d\n",
              kTargetFusedFloor, held, measured);

  std::printf("\nThe glue loops alone (their data as warm as repeated calls leave it): "
              "milliseconds (fastest), fast / plain\n");
  std::printf("%-16s %-6s %15s %15s %15s\n", "size", "format", "LoadPlane", "Multiply",
              "StorePlane");
  for (const SizeRig& s : sizes) {
    for (const auto& rig : s.formats) {
      auto pair = [&](const std::string& stage, const std::string& key) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f / %.3f", times.Milliseconds(stage + "/" + key),
                      times.Milliseconds(stage + "_plain/" + key));
        return std::string(text);
      };
      std::printf("%-16s %-6s %15s %15s %15s\n", s.size->name, FormatName(s, *rig).c_str(),
                  pair("load", rig->key).c_str(), pair("multiply", s.key).c_str(),
                  pair("store", rig->key).c_str());
    }
  }
}

}  // namespace
}  // namespace velmo::bench

int main(int argc, char** argv) {
  using namespace velmo::bench;
  const std::string wisdom = TakeWisdomOption(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  try {
    if (!wisdom.empty()) ImportWisdomIfPresent(wisdom);
    velmo::Environment env;
    LoadModule(env);
    std::vector<SizeRig> sizes(ClipSizes().size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      SizeRig& s = sizes[i];
      s.size = &ClipSizes()[i];
      s.key = SizeKey(*s.size);
      for (const ClipFormat& format : ClipFormats()) {
        s.formats.push_back(MakeRig(env, *s.size, format));
      }
      s.fftWidth = s.formats.front()->design.fftWidth;
      s.fftHeight = s.formats.front()->design.fftHeight;
      s.pair = std::make_unique<FftPair>(s.fftWidth, s.fftHeight);
      RegisterSize(env, s);
    }
    if (!wisdom.empty()) ExportWisdom(wisdom);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(sizes, reporter);
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "channel_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
