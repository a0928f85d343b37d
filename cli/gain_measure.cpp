#include "cli/gain_measure.h"

#include "cli/picture_format_of.h"
#include "core/filter/channel_plan.h"
#include "runtime/call_matching.h"
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velmo {
namespace {

// Frames of the grey clip: enough for a script that weaves twice.
constexpr int kGreyFrames = 4;

// Bounds of the scales tried while looking for an unsaturated centre, inside
// the range ZvRestore accepts.
constexpr double kMinTrialScale = 1e-5;
constexpr double kMaxTrialScale = 1e5;

// The top sample value of an integer format (255 at 8 bits), or 1 for float samples: a level
// in 8-bit units is level * top / 255 in the format's samples.
double TopSample(PixelFormat format) {
  return IsFloatSamples(format) ? 1.0 : (1 << SampleBits(format)) - 1;
}

// Writes the 8-bit level as a sample of the format at `at`.
void PutLevel(PixelFormat format, double level, BYTE* at) {
  const double value = level * TopSample(format) / 255.0;
  if (SampleBytes(format) == 1) {
    *at = static_cast<BYTE>(value);
  } else if (SampleBytes(format) == 2) {
    const auto sample = static_cast<uint16_t>(value + 0.5);
    std::memcpy(at, &sample, sizeof sample);
  } else {
    const auto sample = static_cast<float>(value);
    std::memcpy(at, &sample, sizeof sample);
  }
}

// The sample of the format at `at`, in 8-bit units.
double GetLevel(PixelFormat format, const BYTE* at) {
  double value = *at;
  if (SampleBytes(format) == 2) {
    uint16_t sample;
    std::memcpy(&sample, at, sizeof sample);
    value = sample;
  } else if (SampleBytes(format) == 4) {
    float sample;
    std::memcpy(&sample, at, sizeof sample);
    value = sample;
  }
  return value * 255.0 / TopSample(format);
}

PClip MakeGreyClip(Environment& env, VideoInfo vi) {
  vi.num_frames = kGreyFrames;
  const PixelFormat format = FormatOf(vi);
  const PVideoFrame frame = env.NewVideoFrame(vi);
  const int sampleBytes = SampleBytes(format);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    BYTE* row = frame->GetWritePtr(plane);
    for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
      for (int at = 0; at < frame->GetRowSize(plane); at += sampleBytes) {
        PutLevel(format, kMeasureGrey, row + at);
      }
    }
  }
  return MakeMemoryClip(vi, std::vector<PVideoFrame>(kGreyFrames, frame));
}

double CentreOfResult(Environment& env, const Script& script, const PClip& grey) {
  const PClip result = ApplyScript(script, env, grey);
  const VideoInfo& vi = result->GetVideoInfo();
  if (vi.num_frames < 1) throw Error("--measure-gain: the script leaves no frame to measure");
  return CentreValue(result->GetFrame(0, &env), vi);
}

// Whether a centre of value (in 8-bit units) is clipped at an end of the
// format's range. Float samples are neither rounded nor clamped, so their
// gain is measured as well beyond it as inside.
bool Clipped(PixelFormat format, double value) {
  return !IsFloatSamples(format) && (value <= 0.0 || value >= 255.0);
}

// A value in 8-bit units as a sample of the format, e.g. 255 as 1023 at 10 bits.
double InFormatTerms(PixelFormat format, double value) {
  return value * TopSample(format) / 255.0;
}

std::string SampleText(double sample) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", sample);
  return text;
}

double AsNumber(const ScriptValue& value) {
  if (const int* i = std::get_if<int>(&value)) return *i;
  if (const float* f = std::get_if<float>(&value)) return *f;
  return 1.0;  // a bool or string: the module refuses it before this matters
}

}  // namespace

double CentreValue(const PVideoFrame& frame, const VideoInfo& vi) {
  const PixelFormat format = FormatOf(vi);
  const ChannelPlan plan =
      PlanChannels(PictureFormatOf(format), PackedRgbRows::BottomUp, PlanarRgbOrder::Gbr);
  // Row vi.height / 2 as stored, either way up: the picture measured is grey throughout.
  const BYTE* row = frame->GetReadPtr() + static_cast<ptrdiff_t>(vi.height / 2) * frame->GetPitch();
  const ptrdiff_t x = vi.width / 2;
  auto levelOf = [&](const PlannedChannel& channel) {
    return GetLevel(format, row + channel.offset + x * channel.step);
  };
  // The plan's channels of the first plane, which come first in it: the luma (YUY2's luma
  // samples), packed RGB's three colours, or planar RGB's first plane.
  double sum = levelOf(plan.filtered[0]);
  int count = 1;
  for (; count < plan.filteredCount && plan.filtered[count].plane == 0; ++count) {
    sum += levelOf(plan.filtered[count]);
  }
  return sum / count;
}

std::string SaturationNote(const GainReport& report) {
  if (!report.saturated) return {};
  if (!report.floatSamples) {
    return "the centre is clipped at " + SampleText(report.centre) + " with this scale";
  }
  return "the centre is " + SampleText(report.centre) +
         " with this scale, outside the nominal range 0 to 1; float samples are not clipped";
}

GainReport MeasureGain(Environment& env, const Script& script, const VideoInfo& vi) {
  const PixelFormat format = FormatOf(vi);
  const PClip grey = MakeGreyClip(env, vi);
  GainReport report;
  const double asWritten = CentreOfResult(env, script, grey);
  report.gain = asWritten / kMeasureGrey;
  report.centre = InFormatTerms(format, asWritten);
  report.floatSamples = IsFloatSamples(format);
  report.saturated = report.floatSamples ? report.centre < 0.0 || report.centre > 1.0
                                         : Clipped(format, asWritten);

  const std::string params = FunctionParams(env, "ZvRestore");
  auto last = std::find_if(script.calls.rbegin(), script.calls.rend(),
                           [](const ScriptCall& call) { return SameName(call.name, "ZvRestore"); });
  if (params.empty() || last == script.calls.rend()) {
    if (report.saturated) {
      throw Error("--measure-gain: the centre of the result is clipped at " +
                  SampleText(report.centre) + ", so its gain cannot be measured");
    }
    return report;
  }

  report.adjustable = true;
  const ScriptValue* written = FindArgument(*last, params, "scale");
  report.scale = written ? AsNumber(*written) : 1.0;

  // The output is proportional to the scale, so the gain per unit of scale
  // can be measured at any scale that keeps the centre off 0 and 255; the
  // closer the centre lies to the input grey, the less 8-bit rounding costs.
  Script trial = script;
  ScriptCall& call = trial.calls[static_cast<size_t>(script.calls.rend() - last - 1)];
  double scale = report.scale;
  double value = asWritten;
  auto measureAt = [&](double s) {
    SetArgument(call, params, "scale", static_cast<float>(s));
    scale = static_cast<float>(s);
    value = CentreOfResult(env, trial, grey);
  };
  // Sixteen steps of 16 span the whole range of trial scales.
  for (int step = 0; Clipped(format, value); ++step) {
    if (step == 16) {
      throw Error("--measure-gain: the centre of the result stays at " +
                  SampleText(InFormatTerms(format, value)) + " for every scale");
    }
    measureAt(std::clamp(value > 0 ? scale / 16 : scale * 16, kMinTrialScale, kMaxTrialScale));
  }
  double perScale = value / kMeasureGrey / scale;
  measureAt(std::clamp(1.0 / perScale, kMinTrialScale, kMaxTrialScale));
  if (!Clipped(format, value)) perScale = value / kMeasureGrey / scale;

  report.gain = perScale * report.scale;
  report.keepingScale = 1.0 / perScale;
  return report;
}

}  // namespace velmo
