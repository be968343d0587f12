// What the time-stamp getters and encoders of the copy-out rule (frame/encoding/copy_out.h) give, for the
// tests: asked for the size, then filled.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame/base/bytes.h"

namespace tarnwell {

/// What `get(destination, length)` gives; empty bytes when either call fails.
template <class Get>
Bytes copied_out(Get get) {
  int length = 0;
  if (get(nullptr, &length) != 1) return {};
  Bytes value(static_cast<size_t>(std::max(length, 0)));
  if (get(value.data(), &length) != 1) return {};
  value.resize(static_cast<size_t>(std::max(length, 0)));
  return value;
}

/// What `getter` gives of `object`, with any further arguments (a form, an index); empty bytes when either
/// call fails.
template <class Getter, class Object, class... More>
Bytes copied_out(Getter getter, Object* object, More... more) {
  return copied_out([&](void* to, int* length) { return getter(object, to, length, more...); });
}

/// Asks `getter` for the size and then for the value of `object`, with any further arguments (a form, an
/// index). Both calls must succeed and report one size.
template <class Getter, class Object, class... More>
Bytes got(Getter getter, Object* object, More... more) {
  int length = 0;
  EXPECT_EQ(getter(object, nullptr, &length, more...), 1);
  Bytes value(static_cast<size_t>(std::max(length, 0)));
  EXPECT_EQ(getter(object, value.data(), &length, more...), 1);
  EXPECT_EQ(length, std::ssize(value));
  return value;
}

/// A text that a getter gave, as a string.
inline std::string text(ByteView bytes) { return std::string{text_of(bytes)}; }

}  // namespace tarnwell
