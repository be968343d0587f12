/*
 * Works out what a certificate's key is and what it may be used for. The type word is put together
 * from a table with one row for each key type, consulted once for the certificate's key and once
 * for its signature algorithm, and narrowed by keyUsage on request. The usage queries split the
 * certificate into a temporary CERT and look up one extension in it, so nothing they return points
 * into the split.
 */
#include "pki/objects/certificate_type.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "gost/key/key.h"
#include "pki/objects/certificate.h"

namespace tarnwell {
namespace {

// keyUsage bits (RFC 5280, 4.2.1.3) as `X509_get_key_usage` gives them.
constexpr int digital_signature = 1 << 0;
constexpr int key_encipherment = 1 << 2;
constexpr int key_agreement = 1 << 4;
// Covers bits 0 to 7, which include the three tested here. Masking also turns the -1 of a
// certificate without keyUsage into 0xFF, so an absent extension allows the same as not asking for
// it.
constexpr int all_usages = 0xFF;

// One row of the table: `key` is set for a certificate that holds such a key, `signed_by` for one
// that is signed with it. The usage masks are tested against keyUsage, and one shared bit is
// enough.
struct KeyTypeBits {
  Nid type;
  CertificateType key;
  CertificateType signed_by;
  int signing_usage;     ///< The keyUsage bits of which one lets the key sign; 0: it never does.
  int agreement_usage;   ///< Likewise for agreeing keys.
  int encryption_usage;  ///< Likewise for encrypting.
  bool always_agrees = false;
  bool may_be_small = false;  ///< A kind whose keys get `small_key` when short.
};

// GOST R 34.10-2001 and 2012 keys also agree keys for key transport, which keyEncipherment allows.
constexpr KeyTypeBits key_types[] = {
    {Nid::rsa_encryption, CertificateType::rsa, CertificateType::signed_by_rsa, digital_signature, 0,
     key_encipherment, false, true},
    {Nid::dsa, CertificateType::dsa, CertificateType::signed_by_dsa, digital_signature, key_agreement, 0,
     false, true},
    {Nid::dh_key_agreement, CertificateType::dh, CertificateType::none, 0, 0, 0, true, true},
    {Nid::r3410, CertificateType::r3410, CertificateType::signed_by_r3410, digital_signature, key_agreement,
     0},
    {Nid::ecr3410, CertificateType::ecr3410, CertificateType::signed_by_ecr3410, digital_signature,
     key_agreement, 0},
    {Nid::gost3410_94, CertificateType::gost3410_94, CertificateType::signed_by_gost3410_94,
     digital_signature, key_agreement, 0},
    {Nid::gost3410_2001, CertificateType::gost3410_2001, CertificateType::signed_by_gost3410_2001,
     digital_signature, key_agreement | key_encipherment, 0},
    {Nid::gost3410_2012_256, CertificateType::gost3410_2012_256, CertificateType::signed_by_gost3410_2012,
     digital_signature, key_agreement | key_encipherment, 0},
    {Nid::gost3410_2012_512, CertificateType::gost3410_2012_512, CertificateType::signed_by_gost3410_2012,
     digital_signature, key_agreement | key_encipherment, 0},
};

// Null for a type outside the table; the caller then adds no bits for it.
const KeyTypeBits* kind_of(Nid type) {
  const auto* kind = std::ranges::find(key_types, type, &KeyTypeBits::type);
  return kind == std::end(key_types) ? nullptr : kind;
}

/// The key's own bits, with what the usage lets it do.
CertificateType key_bits(const KeyTypeBits& kind, const EVP_PKEY& key, int usage) {
  // The masks decide what a usage bit means for each type. With usage 0x04 (keyEncipherment) a
  // long RSA key gives 0x1 | 0x400 = 0x401, while a GOST R 34.10-2001 key gives 0x40 | 0x800 =
  // 0x840.
  CertificateType type = kind.key;
  if ((usage & kind.signing_usage) != 0) type = type | CertificateType::may_sign;
  if ((usage & kind.encryption_usage) != 0) type = type | CertificateType::may_encrypt;
  if (kind.always_agrees || (usage & kind.agreement_usage) != 0) type = type | CertificateType::may_agree;
  // The size is in bytes and the limit is inclusive: a 512-bit RSA key has 64 and is small, a
  // 1024-bit one has 128 and is not.
  if (kind.may_be_small && EVP_PKEY_size(&key) <= 64) type = type | CertificateType::small_key;
  return type;
}

}  // namespace

int X509_certificate_type(X509* certificate, const EVP_PKEY* key, CertificateTypeFlag flags) {
  if (certificate == nullptr) return 0;
  // Owns only a key fetched here; the caller's key is used through the bare pointer and not freed.
  Owned<EVP_PKEY> own;
  if (key == nullptr) {
    own.reset(X509_get_pubkey(certificate));
    key = own.get();
  }
  if (key == nullptr) return 0;

  const int usage =
      has(flags, CertificateTypeFlag::key_usage) ? X509_get_key_usage(certificate) & all_usages : all_usages;
  CertificateType type = CertificateType::none;
  if (const KeyTypeBits* kind = kind_of(key->type)) type = key_bits(*kind, *key, usage);
  // Looked up even when the key's own type is not in the table, so a signed-by bit can stand
  // without a key bit.
  if (const KeyTypeBits* signer = kind_of(EVP_PKEY_type(X509_get_signature_nid(certificate)))) {
    type = type | signer->signed_by;
  }
  return number_of(type);
}

int X509_get_key_usage(X509* certificate) {
  if (certificate == nullptr) return 0;
  const Owned<CERT> cert{CERT_split(certificate, -1)};
  if (!cert) return 0;
  const CADB_V3EXT* usage = CADB_V3EXT_ext_by_nid(cert->extensions.get(), Nid::key_usage);
  if (usage == nullptr) return -1;
  const int* bits = std::get_if<int>(&usage->value);
  return bits == nullptr ? 0 : *bits;
}

int X509_check_ext_key_usage(X509* certificate, Nid nid) {
  const Failure fail{Lib::x509v3, X509V3Function::X509_check_ext_key_usage};
  const Owned<CERT> cert{certificate == nullptr ? nullptr : CERT_split(certificate, -1)};
  if (!cert) return fail(Lib::x509);
  const CADB_V3EXT* usage = CADB_V3EXT_ext_by_nid(cert->extensions.get(), Nid::extended_key_usage);
  // No extension means no restriction, whereas a list that holds neither purpose refuses: a
  // certificate listing only serverAuth gives 0 for clientAuth.
  if (usage == nullptr) return 1;

  const auto* purposes = std::get_if<Owned<Stack<CADB_OID>>>(&usage->value);
  if (purposes != nullptr && *purposes && std::ranges::any_of(**purposes, [&](const CADB_OID* purpose) {
        return purpose->nid == nid || purpose->nid == Nid::any_extended_key_usage;
      })) {
    return 1;
  }
  return fail(Lib::x509);
}

}  // namespace tarnwell
