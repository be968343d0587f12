// Key agreement for a recipient of an envelope (RFC 5652, 6.2.2): ephemeral-static Diffie-Hellman of
// RFC 2631 on the domain of the recipient's DSA key (type 116) or GOST R 34.10-94 key (type 177), and
// elliptic-curve Diffie-Hellman on the curve of an ECR3410 key (type 181). The KEK comes from the shared
// secret ZZ by the X9.42 function (RFC 2631, 2.1.2), and wraps the CEK as RFC 3217 does, over Triple-DES or
// GOST 28147-89.
//
// The building blocks below serve both this form and the legacy one (legacy.h). Each failure pushes its
// entries with `fail`; the callers close the call.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/base/secret.h"
#include "frame/error/failure.h"
#include "gost/evp/cipher.h"
#include "gost/evp/digest.h"
#include "gost/key/key.h"
#include "messages/recipient/recipient_info.h"

namespace tarnwell {

/// How a Diffie-Hellman public value lies in the originator's BIT STRING: the DER INTEGER of RFC 3279,
/// 2.3.3, or the bare big-endian bytes of the legacy form.
enum class PublicValueForm { integer, bare };

/// A wrap of the CEK under a KEK of `kek_length` bytes: RFC 3217's over Triple-DES when `cipher` is null,
/// otherwise the same construction over that GOST 28147-89 cipher.
struct KeyWrap {
  Nid nid;
  const EVP_CIPHER* cipher;
  int kek_length;
};

/// 3DES-WRAP (186), GOST-WRAP (183) and GOST28147-WRAP (330); none for another.
std::optional<KeyWrap> key_wrap_of(Nid nid);

/// Wraps `cek` into `out` of `size` bytes, and returns the length written, or 0.
int wrap_cek(const KeyWrap& wrap, ByteView kek, ByteView cek, uint8_t* out, int size);
int unwrap_cek(const KeyWrap& wrap, ByteView kek, ByteView wrapped, uint8_t* out, int size);

/// The X9.42 KEK of `length` bytes for `wrap`; `party_a_info` may be null. Reason wrong_kek_length when
/// the function gives another length.
std::optional<SecretBytes> agreed_kek(const Failure& fail, const EVP_MD* digest, ByteView zz, Nid wrap,
                                      int length, const ASN1_OCTET_STRING* party_a_info);

/// Writes {wrap, NULL} as the KeyWrapAlgorithm of the key-encryption algorithm.
void set_wrap_algorithm(PKCS7_RECIP_INFO& info, Nid wrap);

/// The sender's half: an ephemeral key on the domain of `recipient` (types 116 and 181), written as the
/// originator key of `info` (dh-public-number in `form`, or ECR3410 with the DER OCTET STRING of the point,
/// uncompressed), and ZZ, left-padded to the length of the prime.
std::optional<SecretBytes> agree_as_sender(const Failure& fail, const EVP_PKEY& recipient,
                                           PublicValueForm form, PKCS7_RECIP_INFO& info);

/// The recipient's half, with `key` (types 116, 177 and 181) and the originator key, whose algorithm must
/// be `dh_algorithm` for the Diffie-Hellman keys and ECR3410 for the curve, else unsupported_key_type. A
/// Diffie-Hellman value outside 2..p-1 or not of order q is refused (RFC 2631, 2.1.5) before the own
/// private value touches it.
std::optional<SecretBytes> agree_as_recipient(const Failure& fail, const EVP_PKEY& key,
                                              const PKCS7_ORIGINATOR& originator, Nid dh_algorithm,
                                              PublicValueForm form);

/// `PKCS7_cek_encrypt` for types 116 and 181: fills the originator key and the wrap algorithm of `info`
/// (the wrap chosen by `cipher`), uses its ukm as partyAInfo, and returns the length of the wrapped CEK
/// written to `out`, or 0.
int agreement_cek_encrypt(uint8_t* out, int size, ByteView cek, PKCS7_RECIP_INFO& info,
                          const EVP_PKEY& recipient, const EVP_CIPHER* cipher);

/// `PKCS7_cek_decrypt` for types 116, 177 and 181, from a version-3 KeyAgreeRecipientInfo or from the
/// pseudo form that a version-0 one carries as its encrypted key.
int agreement_cek_decrypt(uint8_t* out, int size, ByteView encrypted, const PKCS7_RECIP_INFO& info,
                          const EVP_PKEY& key);

}  // namespace tarnwell
