// Helpers for the parameters of algorithms: a look at the next tag, NULL, and the form of GOST 28147-89.
#pragma once

#include <cstdint>

#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The tag number of the element at `data`; -1 for null and for a malformed header.
int ASN1_next_tag(const uint8_t* data, long max_length);

/// 1 when the next element is NULL, else 0. Either way `*in` moves past its header, if that is well formed.
int d2i_ASN1_NULL(const uint8_t** in, long max_length);

/// RFC 4357: Gost28147-89-Parameters ::= SEQUENCE { iv OCTET STRING, encryptionParamSet OBJECT IDENTIFIER }
///
/// Sets `type` to that form; 0 for a `nid` without an OID.
int ASN1_TYPE_set_octetstring_oid(ASN1_TYPE* type, const uint8_t* octets, int length, Nid nid);

/// Reads that form, copies at most `max_length` octets and returns how many there are; -1 for any other
/// content. `octets` and `nid` may be null.
int ASN1_TYPE_get_octetstring_oid(const ASN1_TYPE* type, uint8_t* octets, int max_length, Nid* nid);

}  // namespace tarnwell
