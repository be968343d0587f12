// Writing again what a target read: the encoders must agree with themselves on every input.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "frame/asn1/values.h"

namespace tarnwell::fuzz {

/// What `i2d` writes of a record that a target read, by the library's `der_of`; empty when it writes nothing.
/// An encoder that counts bytes it then does not write alike is a fault, and stops the run.
template <class T>
Der written(int (*i2d)(const T*, std::uint8_t**), const T& record) {
  Der der = der_of(i2d, &record);
  if (der.empty() && i2d(&record, nullptr) > 0) std::abort();
  return der;
}

}  // namespace tarnwell::fuzz
