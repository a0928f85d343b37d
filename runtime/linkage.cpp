// The runtime's implementation of every non-virtual host method, installed in
// this process's AVS_linkage table and handed to each plugin's entry point.

#include <avisynth.h>

#include "runtime/error.h"
#include "runtime/frame.h"
#include "runtime/video_format.h"

#include <climits>
#include <initializer_list>
#include <optional>
#include <string>

using velmo::Error;
using velmo::PixelFormat;

// Named friend of IClip: the runtime's access to its reference count.
struct ClipReferenceCount {
  static void AddRef(IClip* clip) { clip->refcnt.fetch_add(1, std::memory_order_relaxed); }
  static void Release(IClip* clip) {
    // acq_rel: the deleting thread must see every other thread's writes.
    if (clip->refcnt.fetch_sub(1, std::memory_order_acq_rel) == 1) delete clip;
  }
};

// Named friend of AVSValue: the runtime's access to its contents. The type
// holds the character AVSValue_Type reports.
struct AVSValueAccess {
  static char Type(const AVSValue* v) { return static_cast<char>(v->type); }

  static void MakeUndefined(AVSValue* v) {
    v->type = 'v';
    v->array_size = 0;
    v->integer = 0;
  }

  // A null clip or string makes an undefined value, so that a defined value
  // never holds a null pointer.
  static void FromClip(AVSValue* v, IClip* clip) {
    MakeUndefined(v);
    if (!clip) return;
    ClipReferenceCount::AddRef(clip);
    v->type = 'c';
    v->clip = clip;
  }
  static void FromBool(AVSValue* v, bool b) {
    MakeUndefined(v);
    v->type = 'b';
    v->boolean = b;
  }
  static void FromInt(AVSValue* v, int i) {
    MakeUndefined(v);
    v->type = 'i';
    v->integer = i;
  }
  static void FromFloat(AVSValue* v, float f) {
    MakeUndefined(v);
    v->type = 'f';
    v->floating_pt = f;
  }
  static void FromString(AVSValue* v, const char* s) {
    MakeUndefined(v);
    if (!s) return;
    v->type = 's';
    v->string = s;
  }
  static void FromArray(AVSValue* v, const AVSValue* a, int size) {
    if (size < 0 || size > SHRT_MAX || (size > 0 && !a)) {
      throw Error("an array of " + std::to_string(size) + " values cannot be made");
    }
    MakeUndefined(v);
    v->type = 'a';
    v->array_size = static_cast<short>(size);
    v->array = a;
  }

  static void Copy(AVSValue* v, const AVSValue* other) {
    switch (Type(other)) {
      case 'c': FromClip(v, other->clip); break;
      case 'b': FromBool(v, other->boolean); break;
      case 'i': FromInt(v, other->integer); break;
      case 'f': FromFloat(v, other->floating_pt); break;
      case 's': FromString(v, other->string); break;
      case 'a': FromArray(v, other->array, other->array_size); break;
      default: MakeUndefined(v); break;
    }
  }

  static void Release(AVSValue* v) {
    if (Type(v) == 'c') ClipReferenceCount::Release(v->clip);
    MakeUndefined(v);
  }

  static IClip* AsClip(const AVSValue* v) {
    if (Type(v) == 'v') return nullptr;
    Expect(v, 'c');
    return v->clip;
  }
  static bool AsBool(const AVSValue* v, bool def) {
    if (Type(v) == 'v') return def;
    Expect(v, 'b');
    return v->boolean;
  }
  static int AsInt(const AVSValue* v, int def) {
    if (Type(v) == 'v') return def;
    Expect(v, 'i');
    return v->integer;
  }
  static double AsFloat(const AVSValue* v, float def) {
    if (Type(v) == 'v') return def;
    if (Type(v) == 'i') return v->integer;
    Expect(v, 'f');
    return v->floating_pt;
  }
  static const char* AsString(const AVSValue* v, const char* def) {
    if (Type(v) == 'v') return def;
    Expect(v, 's');
    return v->string;
  }
  static int ArraySize(const AVSValue* v) {
    Expect(v, 'a');
    return v->array_size;
  }
  static const AVSValue* Index(const AVSValue* v, int index) {
    Expect(v, 'a');
    if (index < 0 || index >= v->array_size) {
      throw Error("index " + std::to_string(index) + " is outside an array of " +
                  std::to_string(v->array_size) + " values");
    }
    return &v->array[index];
  }

 private:
  static const char* TypeName(char type) {
    switch (type) {
      case 'c': return "a clip";
      case 'b': return "a bool";
      case 'i': return "an int";
      case 'f': return "a float";
      case 's': return "a string";
      case 'a': return "an array";
      default: return "an undefined value";
    }
  }
  // Reading a value as another type is a fault of the caller; say so rather
  // than reinterpret the bits.
  static void Expect(const AVSValue* v, char type) {
    if (Type(v) != type) {
      throw Error(std::string(TypeName(Type(v))) + " was used as " + TypeName(type));
    }
  }
};

namespace {

// The host's answers, from the format's family and depth: IsRGB24, IsRGB32 and IsY8 hold for
// those layouts at 8 bits only; IsPlanar for every planar format of every depth.
bool Answer(const VideoInfo* vi, bool (*test)(PixelFormat)) {
  const std::optional<PixelFormat> format = velmo::FindFormat(*vi);
  return format && test(*format);
}

bool IsPlanar(const VideoInfo* vi) {
  return Answer(vi, [](PixelFormat f) { return !velmo::IsPacked(f); });
}
bool IsRGB(const VideoInfo* vi) { return Answer(vi, velmo::IsRgbFamily); }
bool IsRGB32(const VideoInfo* vi) {
  return Answer(vi, [](PixelFormat f) { return f == PixelFormat::RGB32; });
}
// The YUV family bit, which YUVA lacks.
bool IsYUV(const VideoInfo* vi) {
  return Answer(vi, [](PixelFormat f) { return (static_cast<uint32_t>(f) & 0x20000000u) != 0; });
}
bool IsYUY2(const VideoInfo* vi) {
  return Answer(vi, [](PixelFormat f) { return f == PixelFormat::YUY2; });
}
bool IsY8(const VideoInfo* vi) {
  return Answer(vi, [](PixelFormat f) { return f == PixelFormat::Y8; });
}
bool IsFieldBased(const VideoInfo* vi) { return velmo::GetFieldBased(*vi); }
int BytesFromPixels(const VideoInfo* vi, int pixels) {
  const std::optional<PixelFormat> format = velmo::FindFormat(*vi);
  return format ? pixels * velmo::BytesPerPixel(*format) : 0;
}

const velmo::Frame::Plane* PlaneOf(const VideoFrame* f, int plane) {
  return velmo::AsFrame(*f).Find(plane);
}
int GetPitch(const VideoFrame* f, int plane) {
  const velmo::Frame::Plane* p = PlaneOf(f, plane);
  return p ? p->pitch : 0;
}
int GetRowSize(const VideoFrame* f, int plane) {
  const velmo::Frame::Plane* p = PlaneOf(f, plane);
  return p ? p->rowSize : 0;
}
int GetHeight(const VideoFrame* f, int plane) {
  const velmo::Frame::Plane* p = PlaneOf(f, plane);
  return p ? p->height : 0;
}
BYTE* GetWritePtr(const VideoFrame* f, int plane) {
  const velmo::Frame::Plane* p = PlaneOf(f, plane);
  return p ? velmo::AsFrame(*f).Data(*p) : nullptr;
}
const BYTE* GetReadPtr(const VideoFrame* f, int plane) { return GetWritePtr(f, plane); }
void FrameAddRef(VideoFrame* f) { velmo::AsFrame(*f).AddRef(); }
void FrameRelease(VideoFrame* f) { velmo::AsFrame(*f).Release(); }

constexpr AVS_Linkage kLinkage = {
    sizeof(AVS_Linkage),
    IsPlanar,
    IsRGB,
    IsRGB32,
    IsYUV,
    IsYUY2,
    IsY8,
    IsFieldBased,
    BytesFromPixels,
    GetPitch,
    GetRowSize,
    GetHeight,
    GetReadPtr,
    GetWritePtr,
    FrameAddRef,
    FrameRelease,
    ClipReferenceCount::AddRef,
    ClipReferenceCount::Release,
    AVSValueAccess::FromClip,
    AVSValueAccess::FromBool,
    AVSValueAccess::FromInt,
    AVSValueAccess::FromFloat,
    AVSValueAccess::FromString,
    AVSValueAccess::FromArray,
    AVSValueAccess::MakeUndefined,
    AVSValueAccess::Copy,
    AVSValueAccess::Release,
    AVSValueAccess::Type,
    AVSValueAccess::AsClip,
    AVSValueAccess::AsBool,
    AVSValueAccess::AsInt,
    AVSValueAccess::AsFloat,
    AVSValueAccess::AsString,
    AVSValueAccess::ArraySize,
    AVSValueAccess::Index,
};

}  // namespace

// Constant-initialised, so the table is in place before any code of this
// process runs.
const AVS_Linkage* AVS_linkage = &kLinkage;
