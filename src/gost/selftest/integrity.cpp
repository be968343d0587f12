/*
 * Hashes all the tables as one stream and compares the digest with that of the first completed
 * run, so it notices changes made after that run.
 */
#include "gost/selftest/integrity.h"

#include "frame/base/lock.h"
#include "gost/hash/gosth.h"

namespace tarnwell {

bool IntegrityReference::matches(std::span<const ByteView> tables) {
  GOSTH hash;
  if (!GOSTH_init(&hash, nullptr, nullptr)) return false;
  for (const ByteView table : tables) {
    const int length = static_cast<int>(table.size());
    // An empty table is skipped, as it adds nothing to the digest.
    if (length > 0 && GOSTH_update(&hash, table.data(), length) != length) return false;
  }
  std::array<uint8_t, gosth_size> digest{};
  if (!GOSTH_final(&hash, digest.data())) return false;

  const GlobalLock lock{Lock::check};
  // The lock lets just one thread set the reference; later digests are only compared with it.
  if (!digest_) digest_ = digest;
  return digest_ == digest;
}

}  // namespace tarnwell
