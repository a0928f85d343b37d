/*
 * Looks up, counts and resets the typed value lists of a property map; Prepare only readies a
 * list, which its caller then fills.
 */
#include "runtime/frame_properties.h"

#include <iterator>

int AVSMap::Values::Size() const {
  switch (type) {
    case PROPTYPE_INT: return static_cast<int>(ints.size());
    case PROPTYPE_FLOAT: return static_cast<int>(floats.size());
    default: return static_cast<int>(data.size());
  }
}

const char* AVSMap::Key(int index) const {
  if (index < 0 || index >= NumKeys()) return nullptr;
  // Steps through the map node by node; the pointer holds until that key is erased.
  return std::next(entries_.begin(), index)->first.c_str();
}

const AVSMap::Values* AVSMap::Find(const std::string& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

AVSMap::Values* AVSMap::Prepare(const std::string& key, char type, int append) {
  auto found = entries_.find(key);
  if (found == entries_.end() || append == PROPAPPENDMODE_REPLACE) {
    Values& values = entries_[key];
    // Drops values of every type, so a replaced key may change type.
    values = Values{type, {}, {}, {}};
    return &values;
  }
  // A mismatch leaves the stored values untouched.
  return found->second.type == type ? &found->second : nullptr;
}
