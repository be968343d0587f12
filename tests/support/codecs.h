// Short ways to call an `i2d_` or a `d2i_`, and to spell BER in hexadecimal.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ossl/owned.h"
#include "support/hex.h"

namespace tarnwell {

/// In hexadecimal. Measuring and writing must agree, and writing must move the pointer.
template <class T>
std::string encoded(int (*i2d)(const T*, uint8_t**), const T* record) {
  Bytes der(i2d(record, nullptr));
  uint8_t* out = der.data();
  EXPECT_EQ(i2d(record, &out), std::ssize(der));
  EXPECT_EQ(out, der.data() + der.size());
  return to_hex(der);
}

/// Into `*slot`. A success must consume all of the input, and a failure none.
template <class T>
bool decodes(T* (*d2i)(T**, const uint8_t**, long), T** slot, const std::string& hex) {
  const Bytes der = from_hex(hex);
  const uint8_t* in = der.data();
  const bool succeeded = d2i(slot, &in, der.size()) != nullptr;
  EXPECT_EQ(in, der.data() + (succeeded ? der.size() : 0));
  return succeeded;
}

template <class T>
bool decodes(T* (*d2i)(T**, const uint8_t**, long), T* record, const std::string& hex) {
  return decodes(d2i, &record, hex);
}

/// A new record, or null.
template <class T>
Owned<T> decoded(T* (*d2i)(T**, const uint8_t**, long), const std::string& hex) {
  T* record = nullptr;
  decodes(d2i, &record, hex);
  return Owned<T>{record};
}

/// An element of fewer than 65536 bytes.
inline std::string tlv(const std::string& tag, const std::string& contents) {
  const size_t size = contents.size() / 2;
  const uint8_t length[] = {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
  const char* form = size < 0x80 ? "" : size < 0x100 ? "81" : "82";
  return tag + form + to_hex(ByteView{length}.last(size < 0x100 ? 1 : 2)) + contents;
}

inline std::string sequence(const std::string& members) { return tlv("30", members); }

/// From whole bytes, of which the first is not zero.
inline std::string integer(const std::string& magnitude) {
  return tlv("02", (magnitude.front() > '7' ? "00" : "") + magnitude);
}

}  // namespace tarnwell
