// Records with several holders: the counted twin of `Owned`.
//
//     struct ECURVE { ...; ReferenceCount references; };
//     void ECURVE_free(ECURVE* curve) { drop_reference(curve); }
//     TARNWELL_OWNED(ECURVE, ECURVE_free);
//
//     Shared<ECURVE> made{ECURVE_new(type)};  // takes over the reference that it is given
//     Shared<ECURVE> also = share(curve);     // adds one of its own
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "ossl/owned.h"

namespace tarnwell {

/// The member `references` of a counted record. It starts at 1, for the record's maker, and needs no lock.
class ReferenceCount {
 public:
  void add() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }

  /// Returns the number left. The last holder gets 0, and then sees all that the others wrote.
  [[nodiscard]] int32_t drop() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

  int32_t value() const noexcept { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> count_{1};
};

/// Returns `record` with one more reference, which is the caller's; null stays null.
template <class T>
T* add_reference(T* record) noexcept {
  if (record != nullptr) record->references.add();
  return record;
}

/// The body of a counted record's `_free`: the last reference deletes it. Returns the number of references
/// left, and 0 for null.
template <class T>
int32_t drop_reference(T* record) noexcept {
  const int32_t left = record == nullptr ? 0 : record->references.drop();
  if (left == 0) delete record;
  return left;
}

/// An `Owned` that can be copied: each copy holds a reference of its own. Assignment takes the new
/// reference before it drops the old one, so a record may be assigned over itself.
template <class T>
class Shared : public Owned<T> {
 public:
  using Owned<T>::Owned;
  Shared() = default;
  Shared(Owned<T>&& reference) noexcept : Owned<T>{std::move(reference)} {}
  Shared(const Shared& other) noexcept : Owned<T>{add_reference(other.get())} {}
  Shared(Shared&&) noexcept = default;

  Shared& operator=(Shared other) noexcept {
    this->swap(other);
    return *this;
  }
};

/// A further holder of `record`, which may be null.
template <class T>
Shared<T> share(T* record) noexcept {
  return Shared<T>{add_reference(record)};
}

}  // namespace tarnwell
