// CMP_ATTRIBUTE, a user-registration request or response under the library's private arc, coded as an
// AttributeTypeAndValue (RFC 5280, 4.1.2.4) whose value is an OCTET STRING.
#pragma once

#include "frame/base/buffer.h"
#include "frame/object/nid.h"

namespace tarnwell {

struct CMP_ATTRIBUTE {
  Nid nid = Nid::undef;  ///< `Nid::user_registration_request` or `user_registration_response`.
  Owned<BUFFER> value;   ///< The octets, or null.
};

CMP_ATTRIBUTE* CMP_ATTRIBUTE_new();
/// Null is ignored.
void CMP_ATTRIBUTE_free(CMP_ATTRIBUTE* attribute);
TARNWELL_OWNED(CMP_ATTRIBUTE, CMP_ATTRIBUTE_free);

/// nid := `nid`, which must be one of the two; value := a copy of `length` bytes, or with 0 or less of the
/// text up to its zero byte. 1, or 0 with (66, 316, 12).
int CMP_ATTRIBUTE_set(CMP_ATTRIBUTE* attribute, Nid nid, const void* data, int length);

/// A new buffer with the DER of AttributeTypeAndValue { type, OCTET STRING value }; null with entries closed
/// by (66, 317, 66).
BUFFER* CMP_ATTRIBUTE_get(const CMP_ATTRIBUTE* attribute);

/// An attribute of one of the two types with a copy of its octets; null with entries closed by
/// (66, 318, 66), and without an entry for null bytes.
CMP_ATTRIBUTE* CMP_ATTRIBUTE_read(const void* bytes, int length);

}  // namespace tarnwell
