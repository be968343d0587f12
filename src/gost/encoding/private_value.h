// The private value of a GOST key as it travels, in the library's own key forms and in PKCS #8.
//
//     PrivateValue ::= CHOICE {
//       clear   INTEGER,
//       opaque  SEQUENCE { ciphertext INTEGER, mac INTEGER } }
//
// As INTEGERs all are BIG-endian and lose their leading zeros.
#pragma once

#include <optional>

#include "frame/asn1/values.h"
#include "gost/ecgost/key.h"
#include "gost/r3410/key.h"

namespace tarnwell {

struct PrivateValue {
  Owned<MaskedNumber> number;  ///< x or d; with `mac`, its ciphertext under a PSE.
  Owned<BIGNUM> mac;
};

/// Reads the next element; the number is masked at once.
std::optional<PrivateValue> read_private_value(BerReader& reader);

/// Empty for a number that is absent or damaged, and for a clear zero, which a key holds until it has a
/// value.
Der der_private_value(const PrivateValue& value);

/// A copy, taken under the lock that guards the key's passage between clear and opaque.
PrivateValue private_value_of(const GOSTS& key);
PrivateValue private_value_of(const ECGOST& key);

/// Also drops what was prepared for signing with the old value.
void set_private_value(GOSTS& key, PrivateValue value);
void set_private_value(ECGOST& key, PrivateValue value);

/// The opaque choice; 0 for a key that is null or not opaque.
int i2d_R3410PrivateKey_opaque(const GOSTS* key, uint8_t** out);
int i2d_ECGOSTPrivateKey_opaque(const ECGOST* key, uint8_t** out);

}  // namespace tarnwell
