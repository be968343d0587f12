// What the time-stamp getters of the copy-out rule give, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "frame/base/bytes.h"

namespace tarnwell {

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

}  // namespace tarnwell
