/*
 * Finds a digest record by its identifier, runs it or its HMAC over one piece of data, and returns
 * the result in a buffer that the caller has to free. An unknown identifier or a negative length
 * fails before any buffer is made.
 */
#include "gost/evp/fingerprint.h"

#include "frame/encoding/text.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "gost/evp/hmac.h"
#include "gost/evp/names.h"

namespace tarnwell {

BUFFER* HMAC_get(Nid digest, const void* key, int key_length, const void* data, int length) {
  const Failure fail{Lib::cadb, CadbFunction::HMAC_get};
  const EVP_MD* record = EVP_get_digestbynid(digest);
  if (record == nullptr || length < 0) return fail(Lib::cadb);

  // Owned until `release`, so the failure return below frees the buffer.
  Owned<BUFFER> mac = make_buffer(record->md_size);
  HMAC_CTX context;
  if (!HMAC_Init(&context, key, key_length, record) || !HMAC_Update(&context, data, length) ||
      !HMAC_Final(&context, mac->data, nullptr)) {
    return fail(Lib::cadb);
  }
  return mac.release();
}

BUFFER* FINGER_PRINT_get(Nid digest, const void* data, int length) {
  const Failure fail{Lib::cadb, CadbFunction::FINGER_PRINT_get};
  const EVP_MD* record = EVP_get_digestbynid(digest);
  if (record == nullptr || length < 0) return fail(Lib::cadb);

  Owned<BUFFER> hash = make_buffer(record->md_size);
  if (!EVP_Digest(data, length, hash->data, nullptr, record)) return fail(Lib::cadb);
  return hash.release();
}

BUFFER* FINGER_PRINT_get_hex(Nid digest, const void* data, int length) {
  // The temporary owner lives until the whole expression ends, so the binary digest is freed only
  // after the text has been made from it.
  return BUFFER_bin2hex(Owned<BUFFER>{FINGER_PRINT_get(digest, data, length)}.get());
}

}  // namespace tarnwell
