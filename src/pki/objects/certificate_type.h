// What a certificate's key is and may do: its type word, and its keyUsage and extendedKeyUsage (RFC 5280,
// 4.2.1.3 and 4.2.1.12), read from the extensions as `CERT_split` decomposes them.
#pragma once

#include "frame/base/flags.h"
#include "frame/object/nid.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// The bits of `X509_certificate_type`.
enum class CertificateType : int {
  none = 0,
  rsa = 0x1,
  dsa = 0x2,
  dh = 0x4,
  r3410 = 0x8,         ///< GOST R 34.10-94 under our own arc (177).
  ecr3410 = 0x10,      ///< Elliptic-curve GOST under our own arc (181).
  gost3410_94 = 0x20,  ///< CryptoPro GOST R 34.10-94 (272).
  gost3410_2001 = 0x40,
  gost3410_2012_256 = 0x80,
  gost3410_2012_512 = 0x100,
  may_sign = 0x200,     ///< digitalSignature.
  may_encrypt = 0x400,  ///< An RSA key with keyEncipherment.
  may_agree = 0x800,    ///< keyAgreement, or for the GOST R 34.10-2001/2012 keys keyEncipherment too.
  signed_by_rsa = 0x1000,
  signed_by_dsa = 0x2000,
  signed_by_r3410 = 0x4000,
  signed_by_ecr3410 = 0x8000,
  signed_by_gost3410_94 = 0x10000,
  signed_by_gost3410_2001 = 0x20000,
  signed_by_gost3410_2012 = 0x40000,
  small_key = 0x80000,  ///< An RSA, DSA or Diffie-Hellman key whose `EVP_PKEY_size` is at most 64 bytes.
};
TARNWELL_FLAGS(CertificateType);

enum class CertificateTypeFlag : int {
  none = 0,
  /// The may-bits follow the keyUsage, where there is one; without the flag they follow the key's type.
  key_usage = 1,
};
TARNWELL_FLAGS(CertificateTypeFlag);

/// The type word of the certificate with `key`, or with its own public key when `key` is null; 0 for a null
/// certificate and for a key that cannot be had.
int X509_certificate_type(X509* certificate, const EVP_PKEY* key, CertificateTypeFlag flags);

/// The keyUsage bits, bit i the named bit i (bit 0 digitalSignature, ... bit 8 decipherOnly); -1 when the
/// certificate has none; 0 for null, or when the certificate does not split (pki/objects/certificate.h).
int X509_get_key_usage(X509* certificate);

/// 1 when the certificate may serve the purpose `nid`: it has no extendedKeyUsage, or its list holds `nid`
/// or anyExtendedKeyUsage. Otherwise 0 with the entry (x509v3, X509_check_ext_key_usage, x509 lib), also for
/// null and for a certificate that does not split.
int X509_check_ext_key_usage(X509* certificate, Nid nid);

}  // namespace tarnwell
