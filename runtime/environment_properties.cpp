// The environment's frame-property slots over the runtime's AVSMap. A map holds ints, floats
// and byte strings; clips and frames as values are not supported. A failing getter stores its
// GETPROPERROR_ code in *error, or throws Error naming the key when error is null.

#include "runtime/environment.h"

#include "runtime/error.h"
#include "runtime/frame.h"
#include "runtime/frame_properties.h"

#include <optional>
#include <string>

namespace velmo {
namespace {

// The codes passed here come from Lookup, which knows three failures, so the default branch speaks
// for GETPROPERROR_INDEX.
const char* ErrorText(int code) {
  switch (code) {
    case GETPROPERROR_UNSET: return "is not set";
    case GETPROPERROR_TYPE: return "holds another type";
    default: return "has no value at that index";
  }
}

// Reports a failed get; answers the value a failed get returns.
template <typename T>
T Failed(int code, const char* slot, const char* key, int* error, T none) {
  // A caller that passes no error pointer has no other way to learn of the failure, so it gets an
  // exception; with a pointer the call returns normally.
  if (!error) throw Error(std::string(slot) + ": the property '" + key + "' " + ErrorText(code));
  *error = code;
  return none;
}

// Writing 0 on success clears whatever an earlier call left in *error, so one variable can serve a
// run of gets.
void Succeeded(int* error) {
  if (error) *error = 0;
}

// The two overloads differ only in constness: the getters pass a const map and get a read-only
// reference, the setters a mutable one.
const AVSMap& MapOf(const AVSMap* map, const char* slot) {
  if (!map) throw Error(std::string(slot) + ": there is no property map");
  return *map;
}
AVSMap& MapOf(AVSMap* map, const char* slot) {
  if (!map) throw Error(std::string(slot) + ": there is no property map");
  return *map;
}

// An empty key is refused like a null one, so neither reaches the map.
const char* KeyOf(const char* key, const char* slot) {
  if (!key || !*key) throw Error(std::string(slot) + ": a property needs a key");
  return key;
}

// A const handle does not make its frame const, so this yields a mutable Frame in either case;
// getFramePropsRO adds the const back through its return type.
Frame& FrameOf(const PVideoFrame& frame, const char* slot) {
  if (!frame) throw Error(std::string(slot) + ": the frame handle is empty");
  return AsFrame(*frame.operator->());
}

// The values of key when it holds `type` and has element index (the whole list when there is
// no index); nullptr after reporting the failure otherwise.
const AVSMap::Values* Lookup(const AVSMap* map, const char* key, char type,
                             std::optional<int> index, const char* slot, int* error) {
  // The tests run from the key to the type to the index, and the first that fails decides the
  // code: a wrong index into a list of another type is reported as a type error.
  const AVSMap::Values* values = MapOf(map, slot).Find(KeyOf(key, slot));
  int code = 0;
  if (!values) {
    code = GETPROPERROR_UNSET;
  } else if (values->type != type) {
    code = GETPROPERROR_TYPE;
  } else if (index && (*index < 0 || *index >= values->Size())) {
    // Valid indices run from 0 to Size() - 1: with 3 values, 2 is found while 3 and -1 fail. The
    // array getters pass no index, so an empty list passes for them.
    code = GETPROPERROR_INDEX;
  }
  // The template argument is spelled out because a bare nullptr would be deduced as
  // std::nullptr_t.
  if (code != 0) return Failed<const AVSMap::Values*>(code, slot, key, error, nullptr);
  Succeeded(error);
  return values;
}

// Stores value under key as append says; answers 0, or 1 when key holds another type.
template <typename T>
int Store(AVSMap* map, const char* key, char type, int append, const T* value,
          std::vector<T> AVSMap::Values::*list, const char* slot) {
  // An unknown mode throws before the map is touched, unlike a type conflict, which is answered
  // with 1.
  if (append != PROPAPPENDMODE_REPLACE && append != PROPAPPENDMODE_APPEND &&
      append != PROPAPPENDMODE_TOUCH) {
    throw Error(std::string(slot) + ": " + std::to_string(append) +
                " is not a way to store a property");
  }
  AVSMap::Values* values = MapOf(map, slot).Prepare(KeyOf(key, slot), type, append);
  if (!values) return 1;
  // Replacing and appending both push one value, so what sets them apart happens in Prepare.
  // Touching stops after Prepare and adds no element. The member pointer picks the list, which
  // must be the one that belongs to type.
  if (append != PROPAPPENDMODE_TOUCH) (values->*list).push_back(*value);
  return 0;
}

template <typename T>
int StoreArray(AVSMap* map, const char* key, char type, const T* values, int size,
               std::vector<T> AVSMap::Values::*list, const char* slot) {
  // A bad size or a missing array is answered with 1 before the map or key is looked at, leaving
  // the map as it was. Size 0 with a null array is accepted and stores an empty list.
  if (size < 0 || (size > 0 && !values)) return 1;
  AVSMap::Values* stored = MapOf(map, slot).Prepare(KeyOf(key, slot), type, PROPAPPENDMODE_REPLACE);
  (stored->*list).assign(values, values + size);
  return 0;
}

}  // namespace

void Environment::copyFrameProps(const PVideoFrame& src, PVideoFrame& dst) {
  // Each slot makes this check first, so with interface 6 the caller hears of the version even
  // when its other arguments are wrong too.
  RequireInterface8("copyFrameProps");
  const AVSMap& source = FrameOf(src, "copyFrameProps").Properties();
  // The whole map is assigned, not merged: a property that only dst had is gone afterwards.
  FrameOf(dst, "copyFrameProps").Properties() = source;
}

const AVSMap* Environment::getFramePropsRO(const PVideoFrame& frame) {
  RequireInterface8("getFramePropsRO");
  // The pointer leads into the frame itself, so it must not outlive the caller's hold on the frame
  // and must not be given to freeMap.
  return &FrameOf(frame, "getFramePropsRO").Properties();
}

AVSMap* Environment::getFramePropsRW(PVideoFrame& frame) {
  RequireInterface8("getFramePropsRW");
  // The handle is not replaced by a copy here, so changes made through the map concern the frame
  // that other handles may share.
  return &FrameOf(frame, "getFramePropsRW").Properties();
}

int Environment::propNumKeys(const AVSMap* map) {
  RequireInterface8("propNumKeys");
  return MapOf(map, "propNumKeys").NumKeys();
}

const char* Environment::propGetKey(const AVSMap* map, int index) {
  RequireInterface8("propGetKey");
  const char* key = MapOf(map, "propGetKey").Key(index);
  // This slot has no error parameter, so an index without a key throws.
  if (!key) throw Error("propGetKey: there is no key number " + std::to_string(index));
  return key;
}

int Environment::propNumElements(const AVSMap* map, const char* key) {
  RequireInterface8("propNumElements");
  const AVSMap::Values* values = MapOf(map, "propNumElements").Find(KeyOf(key, "propNumElements"));
  // -1 means the key is absent, while 0 means it exists with no elements.
  return values ? values->Size() : -1;
}

char Environment::propGetType(const AVSMap* map, const char* key) {
  RequireInterface8("propGetType");
  const AVSMap::Values* values = MapOf(map, "propGetType").Find(KeyOf(key, "propGetType"));
  return values ? values->type : static_cast<char>(PROPTYPE_UNSET);
}

int64_t Environment::propGetInt(const AVSMap* map, const char* key, int index, int* error) {
  RequireInterface8("propGetInt");
  const auto* values = Lookup(map, key, PROPTYPE_INT, index, "propGetInt", error);
  // Lookup has already checked the index, so the cast cannot turn a negative into a huge
  // subscript. A stored 0 looks like a failed get; only *error tells them apart.
  return values ? values->ints[static_cast<std::size_t>(index)] : 0;
}

double Environment::propGetFloat(const AVSMap* map, const char* key, int index, int* error) {
  RequireInterface8("propGetFloat");
  const auto* values = Lookup(map, key, PROPTYPE_FLOAT, index, "propGetFloat", error);
  return values ? values->floats[static_cast<std::size_t>(index)] : 0.0;
}

const char* Environment::propGetData(const AVSMap* map, const char* key, int index, int* error) {
  RequireInterface8("propGetData");
  const auto* values = Lookup(map, key, PROPTYPE_DATA, index, "propGetData", error);
  // The text stays owned by the map, so the pointer is good only until that value is changed or
  // removed. Data may contain NUL bytes, so its length must come from propGetDataSize.
  return values ? values->data[static_cast<std::size_t>(index)].c_str() : nullptr;
}

int Environment::propGetDataSize(const AVSMap* map, const char* key, int index, int* error) {
  RequireInterface8("propGetDataSize");
  const auto* values = Lookup(map, key, PROPTYPE_DATA, index, "propGetDataSize", error);
  // The terminating NUL is not counted: "abc" gives 3.
  return values ? static_cast<int>(values->data[static_cast<std::size_t>(index)].size()) : 0;
}

// No map holds a clip or a frame: the getters find the key unset or of another type.
PClip Environment::propGetClip(const AVSMap* map, const char* key, int index, int* error) {
  RequireInterface8("propGetClip");
  Lookup(map, key, PROPTYPE_CLIP, index, "propGetClip", error);
  // Lookup is called only for its error report; this line is reached when the caller gave an error
  // pointer.
  return PClip();
}

PVideoFrame Environment::propGetFrame(const AVSMap* map, const char* key, int index, int* error) {
  RequireInterface8("propGetFrame");
  Lookup(map, key, PROPTYPE_FRAME, index, "propGetFrame", error);
  return PVideoFrame();
}

int Environment::propDeleteKey(AVSMap* map, const char* key) {
  RequireInterface8("propDeleteKey");
  // Here 1 stands for a deleted key, the reverse of the setters, where 0 is success.
  return MapOf(map, "propDeleteKey").Erase(KeyOf(key, "propDeleteKey")) ? 1 : 0;
}

int Environment::propSetInt(AVSMap* map, const char* key, int64_t i, int append) {
  RequireInterface8("propSetInt");
  // Passing the address of a parameter is enough, because Store copies the value into the list.
  return Store(map, key, PROPTYPE_INT, append, &i, &AVSMap::Values::ints, "propSetInt");
}

int Environment::propSetFloat(AVSMap* map, const char* key, double d, int append) {
  RequireInterface8("propSetFloat");
  return Store(map, key, PROPTYPE_FLOAT, append, &d, &AVSMap::Values::floats,
               "propSetFloat");
}

// A negative length stores d up to its NUL.
int Environment::propSetData(AVSMap* map, const char* key, const char* d, int length, int append) {
  RequireInterface8("propSetData");
  // A null d is accepted only with length 0, which stores an empty string; with -1 there would be
  // no text to measure.
  if (!d && length != 0) throw Error("propSetData: no data was given");
  // For d = "abc", length 2 stores "ab" and -1 stores "abc". A length of 0 or more is taken
  // literally, so NUL bytes within it are kept.
  const std::string data = !d ? std::string()
                           : length < 0 ? std::string(d)
                                        : std::string(d, static_cast<std::size_t>(length));
  return Store(map, key, PROPTYPE_DATA, append, &data, &AVSMap::Values::data,
               "propSetData");
}

int Environment::propSetClip(AVSMap*, const char*, PClip&, int) {
  RequireInterface8("propSetClip");
  throw Error("propSetClip: the velmo runtime's properties hold no clips");
}

int Environment::propSetFrame(AVSMap*, const char*, const PVideoFrame&, int) {
  RequireInterface8("propSetFrame");
  throw Error("propSetFrame: the velmo runtime's properties hold no frames");
}

const int64_t* Environment::propGetIntArray(const AVSMap* map, const char* key, int* error) {
  RequireInterface8("propGetIntArray");
  const auto* values = Lookup(map, key, PROPTYPE_INT, std::nullopt, "propGetIntArray", error);
  // The pointer leads into the map's own vector and any change to that list may invalidate it. For
  // an empty list it may be null although *error is 0; the element count comes from
  // propNumElements.
  return values ? values->ints.data() : nullptr;
}

const double* Environment::propGetFloatArray(const AVSMap* map, const char* key, int* error) {
  RequireInterface8("propGetFloatArray");
  const auto* values = Lookup(map, key, PROPTYPE_FLOAT, std::nullopt, "propGetFloatArray", error);
  return values ? values->floats.data() : nullptr;
}

int Environment::propSetIntArray(AVSMap* map, const char* key, const int64_t* i, int size) {
  RequireInterface8("propSetIntArray");
  return StoreArray(map, key, PROPTYPE_INT, i, size, &AVSMap::Values::ints,
                    "propSetIntArray");
}

int Environment::propSetFloatArray(AVSMap* map, const char* key, const double* d, int size) {
  RequireInterface8("propSetFloatArray");
  return StoreArray(map, key, PROPTYPE_FLOAT, d, size, &AVSMap::Values::floats,
                    "propSetFloatArray");
}

AVSMap* Environment::createMap() {
  RequireInterface8("createMap");
  // The caller owns the new map and must hand it to freeMap.
  return new AVSMap;
}

void Environment::freeMap(AVSMap* map) {
  RequireInterface8("freeMap");
  // Only maps from createMap belong here, since a frame's map is part of its frame. Null is
  // accepted and does nothing.
  delete map;
}

void Environment::clearMap(AVSMap* map) {
  RequireInterface8("clearMap");
  // The map object itself remains and still needs freeMap if it came from createMap. Unlike
  // freeMap, this throws on null.
  MapOf(map, "clearMap").Clear();
}

}  // namespace velmo
