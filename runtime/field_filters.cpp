#include "runtime/field_filters.h"

#include "runtime/frame_rows.h"
#include "runtime/runtime_clip.h"
#include "runtime/video_format.h"

#include <climits>
#include <cstring>
#include <optional>

namespace velmo {
namespace {

// Copies `rows` picture rows of one plane: row srcFirst + i * srcStep of src
// to row dstFirst + i * dstStep of dst, for i from 0.
void CopyRowSeries(const PVideoFrame& dst, int dstFirst, int dstStep, const PVideoFrame& src,
                   int srcFirst, int srcStep, int plane, int rows) {
  const std::size_t size = static_cast<std::size_t>(dst->GetRowSize(plane));
  for (int i = 0; i < rows; ++i) {
    std::memcpy(WriteRow(dst, plane, dstFirst + i * dstStep),
                ReadRow(src, plane, srcFirst + i * srcStep), size);
  }
}

// Frame rates scaled exactly: halve a term when it is even, else double the
// other one.
bool DoubleRate(VideoInfo& vi) {
  if (vi.fps_denominator % 2 == 0) {
    vi.fps_denominator /= 2;
  } else if (vi.fps_numerator <= UINT_MAX / 2) {
    vi.fps_numerator *= 2;
  } else {
    return false;
  }
  return true;
}

bool HalveRate(VideoInfo& vi) {
  if (vi.fps_numerator % 2 == 0) {
    vi.fps_numerator /= 2;
  } else if (vi.fps_denominator <= UINT_MAX / 2) {
    vi.fps_denominator *= 2;
  } else {
    return false;
  }
  return true;
}

// The field filters keep no state between frames: one instance serves
// several threads at once.
class FieldFilterClip : public RuntimeClip {
 public:
  using RuntimeClip::RuntimeClip;
  int SetCacheHints(int hints, int) override {
    return hints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
  }
};

// A clip passed through with other field flags; its parity follows them.
class RelabelledClip : public FieldFilterClip {
 public:
  RelabelledClip(PClip child, const VideoInfo& vi) : FieldFilterClip(vi), child_(child) {}
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child_->GetFrame(n, env); }
  bool GetParity(int n) override { return ParityOf(vi_, n); }

 private:
  const PClip child_;
};

// Field n is one field of frame n / 2: the first of the pair is the top field
// when the frame is top field first.
class SeparateFieldsClip : public FieldFilterClip {
 public:
  SeparateFieldsClip(PClip child, const VideoInfo& vi)
      : FieldFilterClip(vi), child_(child), format_(FormatOf(vi)) {}
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    n = ClampFrame(n);
    const PVideoFrame frame = child_->GetFrame(n / 2, env);
    PVideoFrame field = env->NewVideoFrame(vi_);
    // Picture rows are addressed top-down, so for bottom-up RGB the top field
    // comes from the odd rows in memory.
    const int first = GetParity(n) ? 0 : 1;
    for (int p = 0; p < PlaneCount(format_); ++p) {
      const int plane = PlaneId(p);
      CopyRowSeries(field, 0, 1, frame, first, 2, plane, field->GetHeight(plane));
    }
    return field;
  }
  bool GetParity(int n) override { return child_->GetParity(n / 2) != ((n & 1) != 0); }

 private:
  const PClip child_;
  const PixelFormat format_;
};

// Frame n interleaves fields 2n and 2n + 1, the top one on the even rows.
class WeaveClip : public FieldFilterClip {
 public:
  WeaveClip(PClip child, const VideoInfo& vi)
      : FieldFilterClip(vi), child_(child), format_(FormatOf(vi)) {}
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    n = ClampFrame(n);
    const PVideoFrame first = child_->GetFrame(2 * n, env);
    const PVideoFrame second = child_->GetFrame(2 * n + 1, env);
    const bool firstIsTop = child_->GetParity(2 * n);
    const PVideoFrame& top = firstIsTop ? first : second;
    const PVideoFrame& bottom = firstIsTop ? second : first;
    PVideoFrame frame = env->NewVideoFrame(vi_);
    for (int p = 0; p < PlaneCount(format_); ++p) {
      const int plane = PlaneId(p);
      const int rows = top->GetHeight(plane);
      CopyRowSeries(frame, 0, 2, top, 0, 1, plane, rows);
      CopyRowSeries(frame, 1, 2, bottom, 0, 1, plane, rows);
    }
    return frame;
  }
  bool GetParity(int n) override { return child_->GetParity(2 * n); }

 private:
  const PClip child_;
  const PixelFormat format_;
};

// AssumeFieldBased and friends: which flags they set. user_data of their
// apply function points at one of these.
struct Relabelling {
  std::optional<bool> fieldBased;  // nothing: keep the clip's
  FieldOrder order;
};
constexpr Relabelling kAssumeFieldBased{true, FieldOrder::Unknown};
constexpr Relabelling kAssumeFrameBased{false, FieldOrder::Unknown};
constexpr Relabelling kAssumeTff{std::nullopt, FieldOrder::TopFirst};
constexpr Relabelling kAssumeBff{std::nullopt, FieldOrder::BottomFirst};

AVSValue CreateRelabelled(AVSValue args, void* user_data, IScriptEnvironment*) {
  const Relabelling& relabelling = *static_cast<const Relabelling*>(user_data);
  const PClip child = args[0].AsClip();
  VideoInfo vi = child->GetVideoInfo();
  if (relabelling.fieldBased) SetFieldBased(vi, *relabelling.fieldBased);
  SetFieldOrder(vi, relabelling.order);
  return AVSValue(new RelabelledClip(child, vi));
}

// Refuses a clip whose format the runtime does not know.
PixelFormat CheckedFormat(const char* function, const VideoInfo& vi, IScriptEnvironment* env) {
  const std::optional<PixelFormat> format = FindFormat(vi);
  if (!format) env->ThrowError("%s: the clip's pixel type %d is unknown", function, vi.pixel_type);
  return *format;
}

AVSValue CreateSeparateFields(AVSValue args, void*, IScriptEnvironment* env) {
  const PClip child = args[0].AsClip();
  VideoInfo vi = child->GetVideoInfo();
  const PixelFormat format = CheckedFormat("SeparateFields", vi, env);
  if (GetFieldBased(vi)) {
    env->ThrowError(
        "SeparateFields: the clip is already field-based; "
        "use AssumeFrameBased() beforehand");
  }
  if (vi.height % 2 != 0) {
    env->ThrowError("SeparateFields: the height must be even, not %d", vi.height);
  }
  // Each field of 4:2:0 takes every other chroma row, so its chroma rows
  // must be half of the frame's.
  if (ChromaDivisorY(format) == 2 && vi.height % 4 != 0) {
    env->ThrowError("SeparateFields: a %s clip's height must be a multiple of 4, not %d",
                    FormatName(format), vi.height);
  }
  if (vi.num_frames > INT_MAX / 2) {
    env->ThrowError("SeparateFields: %d frames are too many to separate", vi.num_frames);
  }
  const unsigned num = vi.fps_numerator, den = vi.fps_denominator;
  if (!DoubleRate(vi)) {
    env->ThrowError("SeparateFields: the frame rate %u/%u cannot be doubled exactly", num, den);
  }
  vi.height /= 2;
  vi.num_frames *= 2;
  SetFieldBased(vi, true);
  return AVSValue(new SeparateFieldsClip(child, vi));
}

AVSValue CreateWeave(AVSValue args, void*, IScriptEnvironment* env) {
  const PClip child = args[0].AsClip();
  VideoInfo vi = child->GetVideoInfo();
  const PixelFormat format = CheckedFormat("Weave", vi, env);
  if (!GetFieldBased(vi)) {
    env->ThrowError("Weave: the clip is not field-based; use AssumeFieldBased() beforehand");
  }
  // Two fields of 4:2:0 fill the frame's chroma rows only when each has
  // whole chroma rows of its own.
  if (ChromaDivisorY(format) == 2 && vi.height % 2 != 0) {
    env->ThrowError("Weave: a %s clip's height must be even, not %d", FormatName(format),
                    vi.height);
  }
  const unsigned num = vi.fps_numerator, den = vi.fps_denominator;
  if (!HalveRate(vi)) {
    env->ThrowError("Weave: the frame rate %u/%u cannot be halved exactly", num, den);
  }
  vi.height *= 2;
  vi.num_frames /= 2;  // an unpaired last field is dropped
  SetFieldBased(vi, false);
  return AVSValue(new WeaveClip(child, vi));
}

// Relabelling values are never written through user_data.
void* UserData(const Relabelling& relabelling) { return const_cast<Relabelling*>(&relabelling); }

}  // namespace

void RegisterFieldFilters(IScriptEnvironment& env) {
  env.AddFunction("AssumeFieldBased", "c", CreateRelabelled, UserData(kAssumeFieldBased));
  env.AddFunction("AssumeFrameBased", "c", CreateRelabelled, UserData(kAssumeFrameBased));
  env.AddFunction("AssumeTFF", "c", CreateRelabelled, UserData(kAssumeTff));
  env.AddFunction("AssumeBFF", "c", CreateRelabelled, UserData(kAssumeBff));
  env.AddFunction("SeparateFields", "c", CreateSeparateFields, nullptr);
  env.AddFunction("Weave", "c", CreateWeave, nullptr);
}

}  // namespace velmo
