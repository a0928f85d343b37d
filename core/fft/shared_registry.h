#pragma once
// Values shared by everything in the process that asks for the same key while any of them holds
// one: the first caller for a key has the value made, later callers get that one, and it goes
// when its last holder lets it go. A later caller then has a new one made.

#include <map>
#include <memory>
#include <mutex>

namespace velmo {

template <class Key, class Value>
class SharedRegistry {
 public:
  // The value held under key, or the one make() returns (a std::shared_ptr<Value>), which is
  // then held under key; *made (when given) says which. make runs under the registry's lock,
  // so that two callers never have two values made for one key; what it throws propagates and
  // leaves nothing registered.
  template <class Make>
  std::shared_ptr<Value> Get(const Key& key, Make make, bool* made = nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (made != nullptr) *made = false;
    for (auto it = values_.begin(); it != values_.end();) {
      it = it->second.expired() ? values_.erase(it) : std::next(it);
    }
    std::weak_ptr<Value>& slot = values_[key];
    if (std::shared_ptr<Value> held = slot.lock()) return held;
    std::shared_ptr<Value> value = make();
    slot = value;
    if (made != nullptr) *made = true;
    return value;
  }

 private:
  std::mutex mutex_;
  std::map<Key, std::weak_ptr<Value>> values_;
};

}  // namespace velmo
