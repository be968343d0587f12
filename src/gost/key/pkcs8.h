// Private keys of every type as PKCS #8 PrivateKeyInfo (RFC 5208).
//
// A GOST key's privateKey holds a PrivateValue (gost/encoding/private_value.h): a BIG-endian INTEGER, or the
// opaque pair. Other tools' raw little-endian bytes and nested OCTET STRING are refused. Every key but an RSA
// one also carries its subjectPublicKey, in the attribute `Nid::public_key`: an opaque key has no other.
#pragma once

#include <vector>

#include "frame/asn1/values.h"
#include "gost/key/key.h"

namespace tarnwell {

/// Each member is a whole element, and is wiped with the record.
struct PKCS8_PRIV_KEY_INFO {
  Der version = der_integer(uint32_t{0});
  Der algorithm;    ///< The OBJECT IDENTIFIER.
  Der parameters;   ///< Empty when absent.
  Der private_key;  ///< An OCTET STRING; some old writers left it out, and put its SEQUENCE here.
  std::vector<Der> attributes;
};

PKCS8_PRIV_KEY_INFO* PKCS8_PRIV_KEY_INFO_new();

/// Null is ignored.
void PKCS8_PRIV_KEY_INFO_free(PKCS8_PRIV_KEY_INFO* info);
TARNWELL_OWNED(PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free);

/// These push no entries, and do not look into the key. The reader fills the record in `*slot`, or else a new
/// one, which it stores there; `slot` may be null. A failure changes nothing.
int i2d_PKCS8_PRIV_KEY_INFO(const PKCS8_PRIV_KEY_INFO* info, uint8_t** out);
PKCS8_PRIV_KEY_INFO* d2i_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO** slot, const uint8_t** in, long length);

/// A key of `SourceFormat::pkcs8`. Without the attribute its public value is computed, unless it is opaque.
EVP_PKEY* EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO* info);

/// Writes the key clear or opaque, as it is, and its parameters as `X509_PUBKEY_set` does, but that a DSA key
/// always has them. A key without its private or its public value fails.
PKCS8_PRIV_KEY_INFO* EVP_PKEY2PKCS8(EVP_PKEY* key);

}  // namespace tarnwell
