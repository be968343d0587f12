// The signature value of the plain form signatures, in the form that Tarnwell writes and reads:
//
//     FORM_SIGN ::= SEQUENCE { signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//
// The algorithm identifier is that of RFC 5280, 4.1.1.2, and the BIT STRING holds the bytes that the
// signing call gave, in their order, with no unused bits. A signature whose last byte is zero keeps that
// byte only when the string carries `ASN1_STRING_FLAG_BITS_LEFT`: libcrypto otherwise drops trailing zero
// bits.
//
// `FORM_SIGN_new` makes a record with an empty algorithm identifier and an empty BIT STRING, and throws
// `std::bad_alloc` when memory runs out; `FORM_SIGN_free` accepts null; `i2d_FORM_SIGN` returns the length
// of the DER, 0 for null and for a record that cannot be written, and writes it at `*out` and moves that
// past it unless `out` is null; `d2i_FORM_SIGN` reads one element of BER at `*in` into the record at `*slot`
// in place, or into a new one that it stores there unless `slot` is null, moves `*in` past it and returns
// the record. A failed `d2i_FORM_SIGN` leaves the caller's record as it was, pushes the entry described in
// frame/asn1/item.h and returns null.
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

struct FORM_SIGN {
  X509_ALGOR* signatureAlgorithm;
  ASN1_BIT_STRING* signature;
};

const ASN1_ITEM* FORM_SIGN_it();
FORM_SIGN* FORM_SIGN_new();
void FORM_SIGN_free(FORM_SIGN* record);
TARNWELL_OWNED(FORM_SIGN, FORM_SIGN_free);
int i2d_FORM_SIGN(const FORM_SIGN* record, uint8_t** out);
FORM_SIGN* d2i_FORM_SIGN(FORM_SIGN** slot, const uint8_t** in, long length);

}  // namespace tarnwell
