/*
 * Holds a public key both as its encoded SubjectPublicKeyInfo and, once needed, as a decoded key
 * cached in `pkey`. libcrypto's template engine reads, writes and frees the encoded part, and a
 * callback keeps the cached key in step with it. `X509_PUBKEY_set` encodes a key, parses the
 * result into a new record and caches the key; `X509_PUBKEY_get` decodes on first use and shares
 * the result under `Lock::evp_pkey`. The key identifier and fingerprint are digests over a
 * temporary record's public value.
 */
#include "gost/key/public_key_info.h"

#include <utility>

#include "frame/asn1/string.h"
#include "frame/base/lock.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/codes/evp.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/key/forms.h"
#include "gost/key/members.h"

namespace tarnwell {
namespace {

/// The engine knows nothing of the decoded key, which goes with the bytes that it was decoded from.
int drop_decoded_key(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  // Runs after the members are freed, and before new bytes are decoded into a record, so a cached
  // key cannot outlive its encoding. The pointer is cleared as it is released, so a second pass
  // cannot release it again.
  if (operation == ASN1_OP_FREE_POST || operation == ASN1_OP_D2I_PRE) {
    EVP_PKEY_free(std::exchange(reinterpret_cast<X509_PUBKEY*>(*value)->pkey, nullptr));
  }
  return 1;
}

Owned<X509_PUBKEY> read_info(const uint8_t** in, long length) {
  const LibcryptoErrorScope scope;
  // Decodes into a new record and never into the caller's, which therefore survives a failed read.
  return Owned<X509_PUBKEY>{
      reinterpret_cast<X509_PUBKEY*>(::ASN1_item_d2i(nullptr, in, length, X509_PUBKEY_it()))};
}

X509_PUBKEY* replace(X509_PUBKEY** slot, Owned<X509_PUBKEY> info) {
  // With a slot, the returned pointer is the one now stored there, not a second reference, so it
  // must be freed only once. Without a slot the caller owns it.
  if (slot != nullptr) X509_PUBKEY_free(std::exchange(*slot, info.get()));
  return info.release();
}

Owned<EVP_PKEY> decode_key(const X509_PUBKEY& info, const Failure& fail) {
  const ByteView value = bytes_of(*info.public_key);
  const uint8_t* in = value.data();
  Owned<EVP_PKEY> key{d2i_PublicKey(OBJ_obj2nid(info.algor->algorithm), nullptr, &in, std::ssize(value))};
  if (!key) return fail(X509Reason::undecodable_key);

  // The order matters: the point is decoded only after the parameters have been read into the key.
  if (!read_parameters(*key, der_of(::i2d_ASN1_TYPE, info.algor->parameter)) || !decode_point(*key)) {
    return is_gost_type(key->type) ? fail(Reason::internal_error) : fail(X509Reason::undecodable_key);
  }
  return key;
}

}  // namespace

// RFC 5280: SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }
// clang-format off
ASN1_SEQUENCE_cb(X509_PUBKEY, drop_decoded_key) = {
    ASN1_SIMPLE(X509_PUBKEY, algor, X509_ALGOR),
    ASN1_SIMPLE(X509_PUBKEY, public_key, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END_cb(X509_PUBKEY, X509_PUBKEY)

X509_PUBKEY* X509_PUBKEY_new() {
  return reinterpret_cast<X509_PUBKEY*>(allocated(::ASN1_item_new(X509_PUBKEY_it())));
}
// clang-format on

void X509_PUBKEY_free(X509_PUBKEY* info) {
  ::ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(info), X509_PUBKEY_it());
}

int i2d_X509_PUBKEY(const X509_PUBKEY* info, uint8_t** out) {
  if (info == nullptr) return 0;
  const LibcryptoErrorScope scope;
  // libcrypto reports failure as a negative length; callers get 0.
  return std::max(::ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE*>(info), out, X509_PUBKEY_it()), 0);
}

X509_PUBKEY* d2i_X509_PUBKEY(X509_PUBKEY** slot, const uint8_t** in, long length) {
  Owned<X509_PUBKEY> info = in == nullptr || *in == nullptr ? nullptr : read_info(in, length);
  return info ? replace(slot, std::move(info)) : nullptr;
}

int X509_PUBKEY_set(X509_PUBKEY** slot, EVP_PKEY* key) {
  const Failure fail{Lib::x509, X509Function::X509_PUBKEY_set};
  if (slot == nullptr || key == nullptr) return fail(Reason::null_parameter);
  if (key->type == Nid::undef || key->type == Nid::dh_key_agreement) {
    return fail(X509Reason::unsupported_algorithm);
  }

  // Read back from DER, the BIT STRING knows its length; one made by hand would lose its trailing zeros.
  const Der algorithm = der_sequence({der_oid(key->type), write_parameters(*key)});
  const Der der = der_sequence({algorithm, der_bit_string(write_public_value(*key))});
  const uint8_t* in = der.data();
  Owned<X509_PUBKEY> info{d2i_X509_PUBKEY(nullptr, &in, std::ssize(der))};
  if (!info) return fail(Reason::internal_error);

  // `X509_PUBKEY_get` will then return this very key without decoding. No lock is needed, since no
  // other thread can see the record until `replace` stores it.
  info->pkey = add_reference(key);
  replace(slot, std::move(info));
  return 1;
}

EVP_PKEY* X509_PUBKEY_get(const X509_PUBKEY* info) {
  const Failure fail{Lib::x509, X509Function::X509_PUBKEY_get};
  if (info == nullptr) return fail(Reason::null_parameter);
  // The lock covers the test and the new reference, and is released at the end of this statement,
  // before any decoding.
  if (const GlobalLock lock{Lock::evp_pkey}; info->pkey != nullptr) return add_reference(info->pkey);

  // Explicit parameters can be slow to decode, so no lock is held; of racing threads the first one's key
  // stays.
  Owned<EVP_PKEY> key = decode_key(*info, fail);
  if (!key) return nullptr;
  const GlobalLock lock{Lock::evp_pkey};
  // A thread that lost the race keeps its own `key`, which is freed after the lock is released
  // because it was declared first. It then returns the winner's key.
  if (info->pkey == nullptr) info->pkey = key.release();
  return add_reference(info->pkey);
}

int EVP_PKEY_get_keyid(EVP_PKEY* key, const EVP_MD* digest, uint8_t* output, int* length) {
  const Failure fail{Lib::evp, EvpFunction::EVP_PKEY_get_keyid};
  if (digest == nullptr || output == nullptr) return fail(Lib::evp);
  X509_PUBKEY* made = nullptr;
  // Also where a null `key` is caught. `made` starts null, so there is no old record to free.
  if (!X509_PUBKEY_set(&made, key)) return fail(Lib::evp);
  const Owned<X509_PUBKEY> info{made};

  // Only the contents of the BIT STRING are hashed, without tag, length or algorithm, so the same
  // public value under other parameters gives the same identifier.
  const ByteView value = bytes_of(*info->public_key);
  if (!EVP_Digest(value.data(), value.size(), output, length, digest)) return fail(Lib::evp);
  return 1;
}

BUFFER* EVP_PKEY_get_finger_print(EVP_PKEY* key) {
  const Failure fail{Lib::cadb, CadbFunction::FINGER_PRINT_get};
  // Sized by the digest, which fills it whole. The caller owns the buffer on success; on failure
  // it is freed here.
  Owned<BUFFER> fingerprint = make_buffer(EVP_rus_hash()->md_size);
  if (!EVP_PKEY_get_keyid(key, EVP_rus_hash(), fingerprint->data, nullptr)) return fail(Lib::cadb);
  return fingerprint.release();
}

}  // namespace tarnwell
