// Control over the time and the tables that the self-tests depend on.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "gost/cipher/sbox_table.h"
#include "gost/selftest/clock.h"

namespace tarnwell {

/// While it lives, the library's time stands still, in a second in which no self-test has run yet.
class StoppedClock {
 public:
  StoppedClock() {
    advance(1000);
    set_clock([] { return now_.load(); });
  }
  ~StoppedClock() { set_clock(nullptr); }
  StoppedClock(const StoppedClock&) = delete;
  StoppedClock& operator=(const StoppedClock&) = delete;

  void advance(int seconds) const { now_ += seconds; }

 private:
  static inline std::atomic<int64_t> now_;
};

/// While it lives, one bit of a built-in S-box's shared table is wrong.
class DamagedTable {
 public:
  explicit DamagedTable(const Sbox& sbox, size_t byte = 0)
      : byte_{const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(find_shared_table(sbox.data())))[byte]} {
    byte_ ^= 1;
  }
  ~DamagedTable() { byte_ ^= 1; }
  DamagedTable(const DamagedTable&) = delete;
  DamagedTable& operator=(const DamagedTable&) = delete;

 private:
  uint8_t& byte_;
};

/// Damages, or mends again, a byte of constant data.
inline void flip_read_only_bit(const void* address) {
  const uintptr_t page_size = sysconf(_SC_PAGESIZE);
  auto* byte = static_cast<uint8_t*>(const_cast<void*>(address));
  uint8_t* page = byte - reinterpret_cast<uintptr_t>(byte) % page_size;
  ASSERT_EQ(mprotect(page, page_size, PROT_READ | PROT_WRITE), 0);
  *byte ^= 1;
}

}  // namespace tarnwell
