// TARN_SECRET_KEY, the carrier of symmetric keys, derived material and shared secrets between the families of
// the TARN interface, and what the families use of it beyond api/tarn.h.
//
// Between operations the bytes are held XORed with a mask from the private mask generator, and the CRC-32 of
// the clear bytes (frame/base/crc32.h) over the whole length guards them. Bytes are taken from the front: the
// offset moves, the buffers never shrink. No lock: one thread uses a key at a time.
#pragma once

#include <cstdint>

#include "api/tarn.h"
#include "frame/base/buffer.h"
#include "frame/base/type_tag.h"

namespace tarnwell {

struct TARN_SECRET_KEY {
  TypeTag tag = TypeTag::secret_key;
  int32_t length = 0;  ///< Of the key, > 0.
  int32_t offset = 0;  ///< The bytes already taken, 0 to `length`.
  Owned<BUFFER> masked_key;
  Owned<BUFFER> mask;
  uint32_t crc = 0;  ///< Of the clear bytes.
};

/// A clear copy of `length` available bytes from the offset (0: all that are available), or null with last
/// error 12; a non-zero `advance` then takes them. A failed read leaves the key as it was.
BUFFER* TARN_SECRET_KEY_read(TARN_SECRET_KEY* key, int length, int advance);
/// All available bytes; the first leaves them, the second takes them.
BUFFER* TARN_SECRET_KEY_get(TARN_SECRET_KEY* key);
BUFFER* TARN_SECRET_KEY_pull_out(TARN_SECRET_KEY* key);

/// The bytes not yet taken. The caller has checked the handle.
int TARN_SECRET_KEY_available(const TARN_SECRET_KEY* key);

}  // namespace tarnwell
