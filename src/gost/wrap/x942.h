// ANSI X9.42 as RFC 2631 has it: a key-encryption key from a shared secret.
#pragma once

#include <cstdint>
#include <optional>

#include "gost/evp/digest.h"

namespace tarnwell {

/// KeySpecificInfo ::= SEQUENCE { algorithm OBJECT IDENTIFIER, counter OCTET STRING SIZE (4..4) }
struct X942_KEY_SPECIFIC_INFO {
  Nid algorithm = Nid::undef;  ///< The wrap that the key is for.
  uint32_t counter = 0;
};

/// OtherInfo ::= SEQUENCE { keyInfo KeySpecificInfo, partyAInfo [0] OCTET STRING OPTIONAL,
///                          suppPubInfo [2] OCTET STRING }
struct X942_OTHER_INFO {
  X942_KEY_SPECIFIC_INFO key_info;
  std::optional<Bytes> party_a_info;
  uint32_t key_bits = 0;  ///< The suppPubInfo.
};

/// Empty records, or null with an entry (Lib::asn1) when memory runs out. `_free` accepts null.
X942_KEY_SPECIFIC_INFO* X942_KEY_SPECIFIC_INFO_new();
void X942_KEY_SPECIFIC_INFO_free(X942_KEY_SPECIFIC_INFO* info);
X942_OTHER_INFO* X942_OTHER_INFO_new();
void X942_OTHER_INFO_free(X942_OTHER_INFO* info);

/// Both numbers are written BIG-endian in 4 bytes. 0 for null, and for an algorithm without an OID.
int i2d_X942_KEY_SPECIFIC_INFO(const X942_KEY_SPECIFIC_INFO* info, uint8_t** out);
int i2d_X942_OTHER_INFO(const X942_OTHER_INFO* info, uint8_t** out);

/// Section 2.1.2: fills `out` with digest(ZZ | OtherInfo) for the counters 1, 2, ..., each in the byte order
/// of its record. Returns `length`, or 0. `party_a_info` may be null.
int X942_kek_generate(const EVP_MD* digest, const uint8_t* zz, int zz_length, Nid wrap_algorithm,
                      uint8_t* out, int length, const ASN1_OCTET_STRING* party_a_info);

}  // namespace tarnwell
