// The value functions of the C interface, over the runtime's AVSValue.
#include "runtime/c_interface/handles.h"

using velmo::c_interface::BorrowValue;
using velmo::c_interface::RuntimeValue;
using velmo::c_interface::StoreValue;

namespace velmo::c_interface {

AVSValue RuntimeValue(const AVS_Value& value) {
  switch (value.type) {
    case AVS_TYPE_CLIP: return AVSValue(static_cast<IClip*>(value.d.clip));
    case AVS_TYPE_BOOL: return AVSValue(value.d.boolean != 0);
    case AVS_TYPE_INT: return AVSValue(value.d.integer);
    case AVS_TYPE_LONG: return AVSValue(static_cast<int>(value.d.longlong));
    case AVS_TYPE_FLOAT: return AVSValue(value.d.floating_pt);
    case AVS_TYPE_DOUBLE: return AVSValue(value.d.double_pt);
    case AVS_TYPE_STRING: return AVSValue(value.d.string);
    // The runtime's arrays refer to their elements, as the C value does.
    case AVS_TYPE_ARRAY: return BorrowValue(value);
    default: return AVSValue();
  }
}

}  // namespace velmo::c_interface

namespace {

// The C interface's reading of a number, by its tag.
double AsFloat(const AVS_Value& v) {
  switch (v.type) {
    case AVS_TYPE_INT: return v.d.integer;
    case AVS_TYPE_LONG: return static_cast<double>(v.d.longlong);
    case AVS_TYPE_DOUBLE: return v.d.double_pt;
    default: return v.d.floating_pt;
  }
}

void SetTo(AVS_Value* v, short type) {
  *v = AVS_Value{};
  v->type = type;
}

}  // namespace

extern "C" {

void AVSC_CC avs_copy_value(AVS_Value* dest, AVS_Value src) { StoreValue(dest, RuntimeValue(src)); }

void AVSC_CC avs_release_value(AVS_Value v) {
  // Only a clip value owns something here (the runtime's arrays refer to their elements): the
  // runtime value it is gives its reference back.
  if (v.type == AVS_TYPE_CLIP) reinterpret_cast<AVSValue*>(&v)->~AVSValue();
}

void AVSC_CC avs_set_to_clip(AVS_Value* v, AVS_Clip* clip) { StoreValue(v, AVSValue(clip->clip)); }

void AVSC_CC avs_set_to_error(AVS_Value* v, const char* message) {
  SetTo(v, AVS_TYPE_ERROR);
  v->d.string = message;
}

void AVSC_CC avs_set_to_int(AVS_Value* v, int i) {
  SetTo(v, AVS_TYPE_INT);
  v->d.integer = i;
}

void AVSC_CC avs_set_to_float(AVS_Value* v, float f) {
  SetTo(v, AVS_TYPE_FLOAT);
  v->d.floating_pt = f;
}

void AVSC_CC avs_set_to_string(AVS_Value* v, const char* s) {
  SetTo(v, AVS_TYPE_STRING);
  v->d.string = s;
}

void AVSC_CC avs_set_to_void(AVS_Value* v) { SetTo(v, AVS_TYPE_VOID); }

double AVSC_CC avs_get_as_float(AVS_Value v) { return AsFloat(v); }

int AVSC_CC avs_get_as_int(AVS_Value v) {
  return v.type == AVS_TYPE_LONG ? static_cast<int>(v.d.longlong) : v.d.integer;
}

const char* AVSC_CC avs_get_as_string(AVS_Value v) {
  return v.type == AVS_TYPE_STRING || v.type == AVS_TYPE_ERROR ? v.d.string : nullptr;
}

AVS_Value AVSC_CC avs_get_array_elt(AVS_Value v, int index) {
  return v.type == AVS_TYPE_ARRAY ? v.d.array[index] : v;
}

int AVSC_CC avs_get_array_size(AVS_Value v) { return v.type == AVS_TYPE_ARRAY ? v.array_size : 1; }

}  // extern "C"
