// A generator that gives exactly the bytes that a test wants drawn.
#pragma once

#include <algorithm>
#include <utility>

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// The library's generator while it lives. It fails once the script is used up.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(Bytes script) : script_{std::move(script)} {
    rest_ = script_;
    RAND_set_rand_method(&method_);
  }
  ~ScriptedRandom() { RAND_set_rand_method(nullptr); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  bool used_up() const { return rest_.empty(); }

 private:
  static int give(uint8_t* output, int length) {
    if (length > std::ssize(rest_)) return 0;
    std::copy_n(rest_.begin(), length, output);
    rest_ = rest_.subspan(length);
    return length;
  }

  static constexpr RAND_METHOD method_{.bytes = give};
  static inline ByteView rest_;
  Bytes script_;
};

}  // namespace tarnwell
