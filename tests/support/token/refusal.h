// How the stand-in says no: by an exception, which its entry points turn into their return value.
#pragma once

#include "frame/base/bytes.h"
#include "keystore/token/cryptoki.h"

namespace tarnwell::stand_in {

struct Refusal {
  CK_RV result;
};

inline void require(bool condition, CK_RV otherwise) {
  if (!condition) throw Refusal{otherwise};
}

/// What a pointer argument leads to; it must not be null.
template <class T>
T& given(T* pointer) {
  require(pointer != nullptr, CKR_ARGUMENTS_BAD);
  return *pointer;
}

/// An array argument, which may be null only when it is empty.
template <class T>
std::span<T> given(T* items, CK_ULONG count) {
  require(items != nullptr || count == 0, CKR_ARGUMENTS_BAD);
  return {items, count};
}

}  // namespace tarnwell::stand_in
