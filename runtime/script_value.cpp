// The host's side of AVSValue as the runtime implements it. The type field holds the character
// the Is... tests look at. Reading a value as another type throws Error rather than
// reinterpreting its bits or answering a default, so that a caller's mistake shows.

#include <avisynth.h>

#include "runtime/clip_references.h"
#include "runtime/error.h"

#include <climits>
#include <string>

namespace {

const char* TypeName(char type) {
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

[[noreturn]] void WrongType(char actual, char wanted) {
  throw velmo::Error(std::string(TypeName(actual)) + " was used as " + TypeName(wanted));
}

}  // namespace

void AVSValue::HostConstructUndefined() {
  type = 'v';
  array_size = 0;
  longlong = 0;
}

// A null clip or string makes an undefined value, so that a defined value never holds a null
// pointer.
void AVSValue::HostConstructClip(IClip* c) {
  HostConstructUndefined();
  if (!c) return;
  velmo::AddClipReference(c->refcnt);
  type = 'c';
  clip = c;
}

void AVSValue::HostConstructClipHandle(const PClip& c) { HostConstructClip(c.operator->()); }

void AVSValue::HostConstructBool(bool b) {
  HostConstructUndefined();
  type = 'b';
  boolean = b;
}

void AVSValue::HostConstructInt(int i) {
  HostConstructUndefined();
  type = 'i';
  integer = i;
}

void AVSValue::HostConstructFloat(float f) {
  HostConstructUndefined();
  type = 'f';
  floating_pt = f;
}

// The runtime keeps floats in single precision, as hosts before interface 8 do.
void AVSValue::HostConstructDouble(double f) { HostConstructFloat(static_cast<float>(f)); }

void AVSValue::HostConstructString(const char* s) {
  HostConstructUndefined();
  if (!s) return;
  type = 's';
  string = s;
}

// The array refers to, and does not own, its elements.
void AVSValue::HostConstructArray(const AVSValue* a, int size) {
  if (size < 0 || size > SHRT_MAX || (size > 0 && !a)) {
    throw velmo::Error("an array of " + std::to_string(size) + " values cannot be made");
  }
  HostConstructUndefined();
  type = 'a';
  array_size = static_cast<short>(size);
  array = a;
}

void AVSValue::HostConstructCopy(const AVSValue& other) {
  switch (other.type) {
    case 'c': HostConstructClip(other.clip); break;
    case 'b': HostConstructBool(other.boolean); break;
    case 'i': HostConstructInt(other.integer); break;
    case 'f': HostConstructFloat(other.floating_pt); break;
    case 's': HostConstructString(other.string); break;
    case 'a': HostConstructArray(other.array, other.array_size); break;
    default: HostConstructUndefined(); break;
  }
}

void AVSValue::HostDestroy() {
  if (type == 'c' && velmo::DropClipReference(clip->refcnt)) delete clip;
  HostConstructUndefined();
}

AVSValue& AVSValue::HostAssign(const AVSValue& other) {
  if (this != &other) {
    const AVSValue keep(other);  // other may live inside *this
    HostDestroy();
    HostConstructCopy(keep);
  }
  return *this;
}

const AVSValue& AVSValue::HostIndex(int index) const {
  if (type != 'a') WrongType(static_cast<char>(type), 'a');
  if (index < 0 || index >= array_size) {
    throw velmo::Error("index " + std::to_string(index) + " is outside an array of " +
                       std::to_string(array_size) + " values");
  }
  return array[index];
}

bool AVSValue::HostDefined() const { return type != 'v'; }
bool AVSValue::HostIsClip() const { return type == 'c'; }
bool AVSValue::HostIsBool() const { return type == 'b'; }
bool AVSValue::HostIsInt() const { return type == 'i'; }
bool AVSValue::HostIsFloat() const { return type == 'f' || type == 'i'; }
bool AVSValue::HostIsString() const { return type == 's'; }
bool AVSValue::HostIsArray() const { return type == 'a'; }

// An undefined value gives an empty handle.
PClip AVSValue::HostAsClip() const {
  if (type == 'v') return PClip();
  if (type != 'c') WrongType(static_cast<char>(type), 'c');
  return PClip(clip);
}

// The conversions without a default need a value of their type.
bool AVSValue::HostAsBool() const {
  if (type != 'b') WrongType(static_cast<char>(type), 'b');
  return boolean;
}

int AVSValue::HostAsInt() const {
  if (type != 'i') WrongType(static_cast<char>(type), 'i');
  return integer;
}

const char* AVSValue::HostAsString() const {
  if (type != 's') WrongType(static_cast<char>(type), 's');
  return string;
}

double AVSValue::HostAsFloat() const {
  if (type == 'i') return integer;
  if (type != 'f') WrongType(static_cast<char>(type), 'f');
  return floating_pt;
}

// The conversions with a default give it for an undefined value.
bool AVSValue::HostAsBoolDefault(bool def) const { return type == 'v' ? def : HostAsBool(); }
int AVSValue::HostAsIntDefault(int def) const { return type == 'v' ? def : HostAsInt(); }
double AVSValue::HostAsDoubleDefault(double def) const {
  return type == 'v' ? def : HostAsFloat();
}
double AVSValue::HostAsFloatDefault(float def) const { return type == 'v' ? def : HostAsFloat(); }
const char* AVSValue::HostAsStringDefault(const char* def) const {
  return type == 'v' ? def : HostAsString();
}

int AVSValue::HostArraySize() const {
  if (type != 'a') WrongType(static_cast<char>(type), 'a');
  return array_size;
}
