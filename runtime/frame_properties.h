#pragma once
// A frame's property set as the runtime keeps it: keys in sorted order, each holding a list of
// integers, floats or byte strings. The environment's property slots work on these maps.

#include <avisynth.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The interface's opaque map type, defined by the runtime. Copying copies every value.
class AVSMap {
 public:
  struct Values {
    char type;  // PROPTYPE_INT, _FLOAT or _DATA
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::vector<std::string> data;
    int Size() const;
  };

  int NumKeys() const { return static_cast<int>(entries_.size()); }
  // The key at index in sorted order, or nullptr when there is none.
  const char* Key(int index) const;
  // The values of key, or nullptr when the map has no such key.
  const Values* Find(const std::string& key) const;
  // The values of key, made empty of type `type` when the key is new or append is
  // PROPAPPENDMODE_REPLACE; nullptr when key holds another type and append keeps its values.
  Values* Prepare(const std::string& key, char type, int append);
  bool Erase(const std::string& key) { return entries_.erase(key) != 0; }
  void Clear() { entries_.clear(); }

 private:
  std::map<std::string, Values> entries_;
};
