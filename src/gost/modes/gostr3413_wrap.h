// KExp15 and KImp15, the key export and import of R 1323565.1.017-2018 (RFC 9189 section 8.2.1).
//
// Byte order is that of gostr3413.h, and n is the cipher's block length in bytes.
#pragma once

#include <cstdint>

#include "gost/modes/gostr3413.h"

namespace tarnwell {

/// Serves one export or import for each init.
struct GOSTR3413_WRAP {
  Owned<GOSTR3413> ctr;
  Owned<GOSTR3413> mac;  ///< The init feeds it the initial value, so that only the key is left to come.
};

GOSTR3413_WRAP* GOSTR3413_WRAP_new(const GOSTR3413_METHOD* method);

/// Wipes and frees; null is ignored.
void GOSTR3413_WRAP_free(GOSTR3413_WRAP* wrap);
TARNWELL_OWNED(GOSTR3413_WRAP, GOSTR3413_WRAP_free);

/// The keys have 32 bytes and `iv` has n / 2.
int GOSTR3413_WRAP_init(GOSTR3413_WRAP* wrap, const uint8_t* encryption_key, const uint8_t* mac_key,
                        const uint8_t* iv);

/// Writes the 32-byte key and its MAC, both encrypted, and returns their length, 32 + n.
int GOSTR3413_WRAP_wrap(GOSTR3413_WRAP* wrap, const uint8_t* key, uint8_t* wrapped);

/// Reads 32 + n bytes, writes the key and returns its length, 32. A failure writes nothing.
int GOSTR3413_WRAP_unwrap(GOSTR3413_WRAP* wrap, const uint8_t* wrapped, uint8_t* key);

}  // namespace tarnwell
