// The pattern test of memory that is about to hold key material.
#pragma once

#include <new>

#include "frame/error/failure.h"

namespace tarnwell {

/// Writes and reads back 0xFF, 0xAA, 0x55 and 0x00, so the buffer is left zeroed. A byte that reads back
/// wrong gives 0 and `LastError::internal`; a length of 0 or less gives 1.
int TARNLIB_check_ram(void* buffer, int length);

/// `new Record{}` in memory that has passed the test; otherwise null.
template <class Record>
Record* new_in_tested_ram() {
  static_assert(alignof(Record) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(noexcept(Record{}));
  void* memory = ::operator new(sizeof(Record));
  if (TARNLIB_check_ram(memory, sizeof(Record))) return new (memory) Record{};
  ::operator delete(memory);
  return nullptr;
}

/// The same, with an entry through `fail`.
template <class Record>
Record* new_in_tested_ram(const Failure& fail) {
  if (auto* record = new_in_tested_ram<Record>()) return record;
  return fail(Reason::check_ram_failure);
}

}  // namespace tarnwell
