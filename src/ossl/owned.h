// Ownership of the records that the procedural interface hands out, ours and libcrypto's alike.
#pragma once

#include <memory>
#include <new>

namespace tarnwell {

/// Calls the `_free` function of `T`; `TARNWELL_OWNED` says which that is.
template <class T>
struct Release;

/// Sole owner of a record, or of one reference to a counted record.
template <class T>
using Owned = std::unique_ptr<T, Release<T>>;

/// For a libcrypto call that can fail only for lack of memory: turns its null into `std::bad_alloc`.
template <class T>
T* allocated(T* record) {
  if (record == nullptr) throw std::bad_alloc{};
  return record;
}

}  // namespace tarnwell

/// Makes `Owned<Type>` call `free_function`. It stands in namespace tarnwell, below that function.
#define TARNWELL_OWNED(Type, free_function)                                 \
  template <>                                                               \
  struct Release<Type> {                                                    \
    void operator()(Type* record) const noexcept { free_function(record); } \
  }
