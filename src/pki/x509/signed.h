// What the certificate, the CRL, the request and the SPKAC share: the count of the three that are counted,
// the signed part kept as it was read, one signing and one verifying routine, and their lists of extensions.
#pragma once

#include <functional>
#include <new>
#include <utility>

#include "frame/asn1/item.h"
#include "frame/asn1/values.h"
#include "frame/base/lock.h"
#include "frame/base/shared.h"
#include "gost/evp/digest.h"
#include "gost/key/key.h"

namespace tarnwell {

/// The engine's callback of a counted record: a new one has one holder, a free drops one and frees the
/// record only with the last, and the members that are not encoded go with it.
template <class T>
int counted_record(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  auto* record = reinterpret_cast<T*>(*value);
  switch (operation) {
    case ASN1_OP_NEW_POST: new (&record->references) ReferenceCount; return 1;
    case ASN1_OP_FREE_PRE: return record->references.drop() > 0 ? 2 : 1;
    case ASN1_OP_FREE_POST:
      if constexpr (requires { record->verified_key; }) {
        EVP_PKEY_free(std::exchange(record->verified_key, nullptr));
      }
      if constexpr (requires { record->sha1_hash; }) delete[] std::exchange(record->sha1_hash, nullptr);
      return 1;
    default: return 1;
  }
}

/// A `d2i_` of a counted record: the new record takes the place of the one at `*slot`, whose reference is
/// dropped, and is also the result.
template <class T>
T* decode_counted(T** slot, const uint8_t** in, long length, const ASN1_ITEM* item, Asn1Function function,
                  void (*free)(T*)) {
  auto* read = reinterpret_cast<T*>(read_item(in, length, item, function));
  if (read != nullptr && slot != nullptr) free(std::exchange(*slot, read));
  return read;
}

/// A new record read back from the DER of `record`; null when it cannot be written or read.
template <class T>
T* duplicate(const T* record, int (*i2d)(const T*, uint8_t**), T* (*d2i)(T**, const uint8_t**, long)) {
  if (record == nullptr) return nullptr;
  const Der der = der_of(i2d, record);
  return der.empty() ? nullptr : decode_whole(der, d2i).release();
}

/// The engine writes the signed part afresh from its members.
inline void mark_modified(ASN1_ENCODING& encoding) { encoding.modified = 1; }

/// What a signature covers and where it is kept. `inner` is null for a record that names its algorithm
/// once only.
struct SignedParts {
  ASN1_ENCODING& encoding;
  std::function<Der()> encode;  ///< The signed part, as the engine writes it.
  X509_ALGOR* inner;
  X509_ALGOR* outer;
  ASN1_BIT_STRING* signature;
};

/// Names the digest record's signature algorithm in both places and signs the signed part written afresh;
/// the signature's length, or 0 with an entry.
int sign_parts(const SignedParts& parts, const EVP_PKEY* key, const EVP_MD* digest);

/// 1 good, 0 bad (also for algorithm identifiers that differ), -1 when the signature cannot be checked:
/// unknown algorithm, a key that does not fit it, or unused bits in the BIT STRING. An entry unless 1.
int verify_parts(ByteView signed_part, const X509_ALGOR* inner, const X509_ALGOR* outer,
                 const ASN1_BIT_STRING* signature, const EVP_PKEY* key);

/// The verification cache of a certificate or a CRL, under `lock`: 1 at once when the record was last found
/// good with this key; otherwise `verify`, whose result 1 is kept with a reference to the key.
template <class T>
int verify_cached(T* record, EVP_PKEY* key, Lock lock, int (*verify)(const T*, const EVP_PKEY*)) {
  if (record == nullptr || key == nullptr) return verify(record, key);
  Owned<EVP_PKEY> dropped;  // Released once the lock is, as a key's last release may take other locks.
  Owned<EVP_PKEY> replaced;
  {
    const GlobalLock held{lock};
    if (record->verified_key == key && record->signature_verified == 1) return 1;
    if (record->verified_key != key) dropped.reset(std::exchange(record->verified_key, nullptr));
    record->signature_verified = 0;
  }
  const int result = verify(record, key);
  if (result == 1) {
    const GlobalLock held{lock};
    replaced.reset(std::exchange(record->verified_key, add_reference(key)));
    record->signature_verified = 1;
  }
  return result;
}

/// Forgets what was learnt of the record as it was: the signature's verification and the thumbprint.
template <class T>
void drop_caches(T& record, Lock lock) {
  Owned<EVP_PKEY> dropped;  // Released once the lock is.
  const GlobalLock held{lock};
  dropped.reset(std::exchange(record.verified_key, nullptr));
  record.signature_verified = 0;
  if constexpr (requires { record.sha1_hash; }) delete[] std::exchange(record.sha1_hash, nullptr);
}

/// Inserts a copy of the extension as `X509v3_add_ext` does, making the list when there is none: at
/// `position`, or at the end when that is negative or past it. 1, or 0 with an entry for null.
int add_extension_copy(STACK_OF(X509_EXTENSION) * *list, const X509_EXTENSION* extension, int position);

/// Replaces `*slot` by a copy of `value`, which must not be null; libcrypto's duplicates are given.
template <class T>
int replace_with_copy(T** slot, const T* value, T* (*dup)(const T*), void (*free)(T*)) {
  if (value == nullptr) return 0;
  const LibcryptoErrorScope scope;
  T* copy = allocated(dup(value));
  free(std::exchange(*slot, copy));
  return 1;
}

/// The version INTEGER, or null for `absent`.
int set_version(ASN1_INTEGER** slot, long version, long absent);

/// The password callback of every certificate reader: encrypted blocks are refused, never prompted for.
int refuse_password(char* destination, int size, int use, void* user_data);

}  // namespace tarnwell
