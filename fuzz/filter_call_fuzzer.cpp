// ZvRestore, ZvBlur and ZvDeblur called through the runtime with arbitrary argument
// values on small clips of every format, size and field flag. A refusal must
// be one of the function's own messages, an accepted call must have had every
// argument within its range, and the filter must give frames of the clip's
// format whose unfiltered parts (chroma, alpha) are the source's.
#include "core/script/module_functions.h"
#include "fuzz/fuzz_input.h"
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace velmo;

// The fuzzer's bytes select an entry by index, so reordering or extending this list changes what
// saved inputs mean.
constexpr PixelFormat kFormats[] = {PixelFormat::YUV420, PixelFormat::YUV422, PixelFormat::YUV444,
                                    PixelFormat::YUV411, PixelFormat::Y8,     PixelFormat::YUY2,
                                    PixelFormat::RGB24,  PixelFormat::RGB32};

// The values an argument arrives with: the bool, int, float or string the script gave.
struct Given {
  // Stays false both for an argument left out and for one passed as undefined, so the range checks
  // treat the two alike.
  bool present = false;
  bool line = true;
  int integer = 0;
  double real = 0.0;  // a float argument as AsFloat returns it
  std::string text;
};

float SpecialFloat(FuzzedDataProvider& in) {
  // Beside the non-finite values stand the ends of the float ranges: 0.0001 and 0.99 for wn,
  // 0.000001 and 1000000 for scale, 0.01 and 40 for fr, 0.5 for spike.
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min(),
                          -0.0f,
                          0.0001f,
                          0.99f,
                          0.000001f,
                          1000000.0f,
                          0.01f,
                          40.0f,
                          0.5f};
  const float v = in.PickValueInArray(values);
  // A neighbour of a bound as often as the bound itself.
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return v;
    // One step up from 40.0f is about 40.000004, the nearest float that fr must not accept. NaN
    // stays NaN in either direction.
    case 1: return std::nextafter(v, std::numeric_limits<float>::infinity());
    default: return std::nextafter(v, -std::numeric_limits<float>::infinity());
  }
}

float ConsumeFloatArgument(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    // This draw spans the finite floats but never yields NaN or infinity; those come from
    // SpecialFloat.
    case 0: return in.ConsumeFloatingPoint<float>();
    case 1: return in.ConsumeFloatingPointInRange<float>(-2.0f, 60.0f);
    default: return SpecialFloat(in);
  }
}

int ConsumeIntArgument(FuzzedDataProvider& in) {
  // The narrow range straddles limits such as 50 for x and 20 for iter, which draws over the whole
  // int range would rarely come near.
  return in.ConsumeBool() ? in.ConsumeIntegralInRange(-64, 64) : in.ConsumeIntegral<int>();
}

// Adds the argument for p to args (by name) as the fuzzer chooses, and records
// what the function receives.
void AddArgument(FuzzedDataProvider& in, const ParameterDescription& p,
                 std::vector<Argument>& args, Given& given) {
  const int how = in.ConsumeIntegralInRange(0, 3);
  if (how == 0) return;  // left out
  if (how == 1) {        // given, undefined
    args.push_back({p.name, AVSValue()});
    return;
  }
  given.present = true;
  if (p.type == ParameterType::String) {
    const char* words[] = {"sparse", "smooth", "Smooth", "SPARSE", "", "sparse ", "l1"};
    given.text = in.ConsumeBool() ? in.PickValueInArray(words) : in.ConsumeRandomLengthString(8);
    // The value points into given, which outlives the call.
    args.push_back({p.name, AVSValue(given.text.c_str())});
    return;
  }
  if (p.type == ParameterType::Bool) {
    given.line = in.ConsumeBool();
    args.push_back({p.name, AVSValue(given.line)});
  } else if (p.type == ParameterType::Int || how == 3) {
    // An int where a float is expected arrives as that int in single precision.
    given.integer = ConsumeIntArgument(in);
    given.real = static_cast<float>(given.integer);
    args.push_back({p.name, AVSValue(given.integer)});
  } else {
    const float value = ConsumeFloatArgument(in);
    given.real = value;
    args.push_back({p.name, AVSValue(value)});
  }
}

PClip MakeSource(Environment& env, FuzzedDataProvider& in, PixelFormat format) {
  const int width =
      WidthMultiple(format) * in.ConsumeIntegralInRange(1, 64 / WidthMultiple(format));
  const int height = in.ConsumeIntegralInRange(1, 64);
  VideoInfo vi = MakeVideoInfo(format, width, height, 25, 1, 2);
  SetFieldBased(vi, in.ConsumeIntegralInRange(0, 3) != 0);
  uint32_t state = in.ConsumeIntegral<uint32_t>();
  std::vector<PVideoFrame> frames;
  for (int n = 0; n < vi.num_frames; ++n) {
    PVideoFrame frame = env.NewVideoFrame(vi);
    for (int i = 0; i < PlaneCount(format); ++i) {
      const int plane = PlaneId(i);
      BYTE* base = frame->GetWritePtr(plane);
      for (int r = 0; r < frame->GetHeight(plane); ++r) {
        for (int c = 0; c < frame->GetRowSize(plane); ++c) {
          state = state * 1664525u + 1013904223u;
          base[r * frame->GetPitch(plane) + c] = static_cast<BYTE>(state >> 24);
        }
      }
    }
    frames.push_back(frame);
  }
  return MakeMemoryClip(vi, frames);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare clamps the length to the text, so a text shorter than the prefix is simply unequal and
  // nothing is thrown.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether message is one that ZvRestore gives for a clip of vi.
bool IsRestoreMessage(const std::string& message, const VideoInfo& vi) {
  const std::string size = std::to_string(vi.width) + "x" + std::to_string(vi.height);
  // These must match the filter's texts character for character, doubled spaces included, so a
  // message reworded there has to be reworded here too.
  const std::string exact[] = {
      "ZvRestore:Frame width and height must be  divisible by 4",
      "ZvRestore:Input must be field separated. If separated use assumefieldbased().If not please "
      "use assume framebased() and separatefields()",
      "ZvRestore:  wn value must be between 0.0001 and 0.99 only",
      "ZvRestore: value of x must be between zero and 50",
      "ZvRestore: value of y must  be between  -50 and 50",
      "ZvRestore: Only one of x and y can be zero",
      "ZvZvRestore:scale should be between 0.000001 and 1000000",
      "ZvRestore: fr value must be between 0.01 and 39.99",
      "ZvRestore: the frame is too small: its smaller side is " +
          std::to_string(std::min(vi.width, vi.height)) +
          " pixels, and a border of at least 1 pixel needs 8",
  };
  // Each of these ends where the filter appends a limit it has computed; that number is not
  // checked. The part before it is, so a 40x24 clip must be told "fr x 24 / 200".
  const std::string prefixes[] = {
      "ZvRestore: fr is too small for this frame size: the border (fr x " +
          std::to_string(std::min(vi.width, vi.height)) +
          " / 200) must be at least 1 pixel; use fr of at least ",
      "ZvRestore: the blur does not fit a " + size + " frame; this frame size allows x up to ",
      "ZvRestore: the disk does not fit a " + size +
          " frame; this frame size allows a radius x up to ",
  };
  return std::find(std::begin(exact), std::end(exact), message) != std::end(exact) ||
         std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](const std::string& p) { return StartsWith(message, p); });
}

// Whether message is one that ZvBlur gives for a clip of vi.
bool IsBlurMessage(const std::string& message, const VideoInfo& vi) {
  // The limits are recomputed from the clip with integer division: a width of 44 must be reported
  // as "between 0 and 5 ", trailing space included.
  const std::string exact[] = {
      "ZvBlur:Frame width and height must be  divisible by 4",
      "ZvBlur:Input must be fieldseparated.Please use assume framebased() and separatefields()",
      "ZvBlur: x must be between 0 and " + std::to_string(vi.width / 8) + " ",
      "ZvBlur: y must be between plus minus " + std::to_string(vi.height / 8) + " ",
      "ZvBlur: absolute value of only one of x or y can be less than 2 ",
      "ZvBlur: x being radius must be between 1 and " +
          std::to_string(std::min(vi.width, vi.height) / 8) + " ",
      "ZvBlur:value of spike must be 0.0 to 0.5 only",
  };
  return std::find(std::begin(exact), std::end(exact), message) != std::end(exact);
}

// Whether message is one that ZvDeblur gives.
bool IsDeblurMessage(const std::string& message) {
  const std::string exact[] = {
      "ZvDeblur: x must be between 0 and 50",
      "ZvDeblur: y must be between -50 and 50",
      "ZvDeblur: a line needs x or y other than 0",
      "ZvDeblur: a disk needs a radius x of at least 1",
      "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)",
      "ZvDeblur: prior must be \"sparse\" or \"smooth\"",
      "ZvDeblur: iter must be between 0 and 20",
      "ZvDeblur: sigma must be between 0 and 20",
      "ZvDeblur: a kernel is the whole blur: give no line, x, y or sigma with it",
  };
  // A kernel file the fuzzer names (the words it picks, or random text) that is missing or
  // no kernel: the reason follows the file's name.
  const bool kernelFile = message.rfind("ZvDeblur: cannot open the kernel file ", 0) == 0 ||
                          message.rfind("ZvDeblur: cannot read the kernel file ", 0) == 0 ||
                          (message.rfind("ZvDeblur: ", 0) == 0 &&
                           message.find(": the kernel", 10) != std::string::npos);
  return kernelFile ||
         std::find(std::begin(exact), std::end(exact), message) != std::end(exact);
}

// Float arguments are held to their ranges in single precision, bounds included.
bool Within(const Given& g, float low, float high) {
  // Both comparisons are false for NaN, so an accepted NaN fails the check. In double precision
  // 0.0001f lies just below 0.0001 and 0.99f just above 0.99, so bounds written as doubles would
  // reject the end values themselves.
  return !g.present || (static_cast<float>(g.real) >= low && static_cast<float>(g.real) <= high);
}

bool WithinInt(const Given& g, long low, long high) {
  // Meant for int parameters only: a float argument given as a float leaves integer at 0.
  return !g.present || (g.integer >= low && g.integer <= high);
}

// Whether every argument given to an accepted call lies in its documented range.
bool RestoreArgumentsInRange(const Given* g) {
  // Each argument is held to its own range only; rules that join several, such as whether the blur
  // fits the frame, are not tested here.
  return Within(g[1], 0.0001f, 0.99f) && WithinInt(g[2], 0, 50) && WithinInt(g[3], -50, 50) &&
         Within(g[4], 0.000001f, 1000000.0f) && Within(g[5], 0.01f, 40.0f);
}

bool BlurArgumentsInRange(const Given* g, const VideoInfo& vi) {
  const bool line = !g[0].present || g[0].line;
  const Given& x = g[1];
  const Given& y = g[2];
  // The minus applies before the division, which truncates toward zero, so a height of 20 gives -2
  // to 2. For a disk y is ignored, and a smaller side under 8 leaves no valid x, so any x given
  // must have been refused.
  const bool xy = line
                      ? WithinInt(x, 0, vi.width / 8) && WithinInt(y, -vi.height / 8, vi.height / 8)
                      : WithinInt(x, 1, std::min(vi.width, vi.height) / 8);
  return xy && Within(g[3], 0.0f, 0.5f);
}

bool DeblurArgumentsInRange(const Given* g) {
  const bool line = !g[0].present || g[0].line;
  const float x = g[1].present ? static_cast<float>(g[1].real) : 2.0f;
  const float y = g[2].present ? static_cast<float>(g[2].real) : 2.0f;
  const float sigma = g[6].present ? static_cast<float>(g[6].real) : 0.0f;
  // The module reads a string up to its first NUL.
  const bool kernel = g[7].present && g[7].text.c_str()[0] != '\0';
  std::string prior = g[4].present ? g[4].text.c_str() : "sparse";
  for (char& ch : prior) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const bool shape = sigma > 0.0f || (line ? (x != 0.0f || y != 0.0f) : x >= 1.0f);
  // With a kernel, the shape is left out altogether: named at its default it is refused too.
  const bool shapeGiven = g[0].present || g[1].present || g[2].present || g[6].present;
  return x >= 0.0f && x <= 50.0f && y >= -50.0f && y <= 50.0f && shape &&
         (!g[3].present || g[3].real <= 255.0) && (prior == "sparse" || prior == "smooth") &&
         WithinInt(g[5], 0, 20) && sigma >= 0.0f && sigma <= 20.0f && (!kernel || !shapeGiven);
}

bool SameBytes(const PVideoFrame& a, const PVideoFrame& b, int plane) {
  for (int r = 0; r < a->GetHeight(plane); ++r) {
    // Rows are compared one at a time because the two frames may differ in pitch and their padding
    // means nothing. Both must have the same geometry, which CheckFrame establishes first.
    if (std::memcmp(a->GetReadPtr(plane) + r * a->GetPitch(plane),
                    b->GetReadPtr(plane) + r * b->GetPitch(plane), a->GetRowSize(plane)) != 0) {
      return false;
    }
  }
  return true;
}

// Bytes at offset, step apart, of every pixel of plane 0 are the same in both.
bool SameChannel(const PVideoFrame& a, const PVideoFrame& b, int width, int offset, int step) {
  for (int r = 0; r < a->GetHeight(); ++r) {
    const BYTE* p = a->GetReadPtr() + r * a->GetPitch();
    const BYTE* q = b->GetReadPtr() + r * b->GetPitch();
    for (int c = 0; c < width; ++c) {
      // With offset 1 and step 4 this reads bytes 1, 5, 9 and so on; width counts steps, not
      // always pixels.
      if (p[c * step + offset] != q[c * step + offset]) return false;
    }
  }
  return true;
}

// chromaFiltered: the call restores YUV's chroma (ZvDeblur unless chroma=false), whose planes
// are then not copied; alpha always is.
void CheckFrame(const PClip& source, const PClip& filtered, int n, Environment& env,
                bool chromaFiltered) {
  const VideoInfo& vi = source->GetVideoInfo();
  const PVideoFrame in = source->GetFrame(n, &env);
  const PVideoFrame out = filtered->GetFrame(n, &env);
  fuzz::Require(static_cast<bool>(out), "the filter gives a frame");
  const PixelFormat format = FormatOf(vi);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    fuzz::Require(out->GetRowSize(plane) == in->GetRowSize(plane) &&
                      out->GetHeight(plane) == in->GetHeight(plane),
                  "the filtered frame has the source's geometry");
    if (plane != 0 && (i == 3 || !chromaFiltered))
      fuzz::Require(SameBytes(in, out, plane), "chroma and alpha planes are copied");
  }
  if (format == PixelFormat::YUY2 && !chromaFiltered) {
    fuzz::Require(
        SameChannel(in, out, vi.width / 2, 1, 4) && SameChannel(in, out, vi.width / 2, 3, 4),
        "YUY2 chroma bytes are copied");
  }
  if (format == PixelFormat::RGB32) {
    fuzz::Require(SameChannel(in, out, vi.width, 3, 4), "RGB32 alpha is copied");
  }
}

// The call as a script would write it, for the report of a failed check.
std::string Describe(const char* function, const VideoInfo& vi, const std::vector<Argument>& args) {
  std::string text = std::string(FormatName(FormatOf(vi))) + " " + std::to_string(vi.width) + "x" +
                     std::to_string(vi.height) + (vi.IsFieldBased() ? " fields: " : " frames: ") +
                     function + "(";
  // Entry 0 is the source clip, already described by its format and size.
  for (size_t i = 1; i < args.size(); ++i) {
    const AVSValue& v = args[i].value;
    char value[64] = "undefined";
    if (v.IsBool()) std::snprintf(value, sizeof value, "%s", v.AsBool(false) ? "true" : "false");
    if (v.IsInt()) std::snprintf(value, sizeof value, "%d", v.AsInt(0));
    // IsFloat is true for ints too, hence the second test. Nine significant digits are enough to
    // reproduce any float exactly.
    if (v.IsFloat() && !v.IsInt()) std::snprintf(value, sizeof value, "%.9g", v.AsFloat(0.0f));
    if (v.IsString()) std::snprintf(value, sizeof value, "\"%s\"", v.AsString(""));
    text += (i > 1 ? ", " : "") + args[i].name + "=" + value;
  }
  return text + ")";
}

bool SameVideoInfo(const VideoInfo& a, const VideoInfo& b) {
  // The audio fields are not compared.
  return a.width == b.width && a.height == b.height && a.fps_numerator == b.fps_numerator &&
         a.fps_denominator == b.fps_denominator && a.num_frames == b.num_frames &&
         a.pixel_type == b.pixel_type && a.image_type == b.image_type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Environment env;
  static const std::string description = env.LoadPlugin(VELMO_MODULE_FILE);

  FuzzedDataProvider in(data, size);
  const PixelFormat format = in.PickValueInArray(kFormats);
  const PClip source = MakeSource(env, in, format);
  const VideoInfo& vi = source->GetVideoInfo();
  // ZvRestore, ZvBlur, ZvDeblur.
  const int which = in.ConsumeIntegralInRange(0, 2);
  const bool restore = which == 0;
  const bool deblur = which == 2;
  const FunctionDescription& called = *ModuleFunctions()[which];

  std::vector<Argument> args{{"", AVSValue(source)}};
  std::vector<Given> given(called.parameters.size());
  for (size_t i = 0; i < given.size(); ++i)
    AddArgument(in, called.parameters[i], args, given[i]);

  const char* function = called.avisynthName;
  PClip filtered;
  try {
    filtered = env.Invoke(function, args).AsClip();
  } catch (const Error& e) {
    const std::string message = e.what();
    const bool known = restore  ? IsRestoreMessage(message, vi)
                       : deblur ? IsDeblurMessage(message)
                                : IsBlurMessage(message, vi);
    if (!known) {
      std::fprintf(stderr, "%s\nrefused with: %s\n", Describe(function, vi, args).c_str(),
                   message.c_str());
      fuzz::Require(false, "a refusal is one of the function's messages");
    }
    return 0;
  }
  // Every check below fails with the call it was made on.
  fuzz::SetContext(Describe(function, vi, args));
  fuzz::Require(restore  ? RestoreArgumentsInRange(given.data())
                : deblur ? DeblurArgumentsInRange(given.data())
                         : BlurArgumentsInRange(given.data(), vi),
                "an accepted call had its arguments in range");
  fuzz::Require(SameVideoInfo(filtered->GetVideoInfo(), vi),
                "the filter keeps the clip's description");
  // ZvDeblur's chroma argument (given, and false, or not).
  const bool chromaFiltered = deblur && !(given[8].present && !given[8].line);
  for (int n = 0; n < vi.num_frames; ++n) CheckFrame(source, filtered, n, env, chromaFiltered);
  return 0;
}
