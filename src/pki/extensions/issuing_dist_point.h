// The issuingDistributionPoint CRL extension (RFC 5280, 5.2.5): its value type, DER codec, setters and text.
#pragma once

#include "frame/base/flags.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {

// IssuingDistributionPoint ::= SEQUENCE {
//   distributionPoint          [0] DistributionPointName OPTIONAL,
//   onlyContainsUserCerts      [1] BOOLEAN DEFAULT FALSE,
//   onlyContainsCACerts        [2] BOOLEAN DEFAULT FALSE,
//   onlySomeReasons            [3] ReasonFlags OPTIONAL,
//   indirectCRL                [4] BOOLEAN DEFAULT FALSE,
//   onlyContainsAttributeCerts [5] BOOLEAN DEFAULT FALSE }
//
// The module's tags are IMPLICIT, which makes [0] EXPLICIT, the name being a CHOICE. The record owns its
// members; each flag is 0 for false, 0xFF for true.
struct ISSUING_DIST_POINT {
  DIST_POINT_NAME* distributionPoint = nullptr;
  int onlyContainsUserCerts = 0;
  int onlyContainsCACerts = 0;
  ASN1_BIT_STRING* onlySomeReasons = nullptr;
  int indirectCRL = 0;
  int onlyContainsAttributeCerts = 0;

  ISSUING_DIST_POINT() = default;
  ISSUING_DIST_POINT(const ISSUING_DIST_POINT&) = delete;
  ISSUING_DIST_POINT& operator=(const ISSUING_DIST_POINT&) = delete;
  ~ISSUING_DIST_POINT();
};

/// A new value, all flags false; null, without an entry, when memory runs out.
ISSUING_DIST_POINT* ISSUING_DIST_POINT_new();
/// Accepts null.
void ISSUING_DIST_POINT_free(ISSUING_DIST_POINT* value);
TARNWELL_OWNED(ISSUING_DIST_POINT, ISSUING_DIST_POINT_free);

/// The length of the DER, 0 for null and for a value that cannot be written; unless `out` is null, writes
/// it at `*out` and moves that past it. A flag is written only when true, with the octet FF.
int i2d_ISSUING_DIST_POINT(const ISSUING_DIST_POINT* value, uint8_t** out);

/// Reads one element of BER, never writing to it, into the value at `*slot` in place, or into a new one that
/// it stores there unless `slot` is null; moves `*in` past it. A flag written as false reads as false, any
/// other octet as true. On failure the caller's value stays as it was, and the entry of frame/asn1/item.h is
/// left.
ISSUING_DIST_POINT* d2i_ISSUING_DIST_POINT(ISSUING_DIST_POINT** slot, const uint8_t** in, long length);

enum class IdpFlag : int {
  none = 0,
  only_user_certs = 1,
  only_ca_certs = 2,
  only_attribute_certs = 4,
  indirect_crl = 8,
};
TARNWELL_FLAGS(IdpFlag);

/// Sets each of the four flags that `flags` holds, and clears the others. 1, or 0 after an entry.
int ISSUING_DIST_POINT_flags_set(ISSUING_DIST_POINT* value, IdpFlag flags);

/// The `DIST_POINT_` builders of the same names (pki/extensions/distribution_points.h), on onlySomeReasons
/// and distributionPoint.
int ISSUING_DIST_POINT_reasons_set(ISSUING_DIST_POINT* value, int mask);
int ISSUING_DIST_POINT_fullname_add(ISSUING_DIST_POINT* value, GeneralNameKind kind, const void* name);
int ISSUING_DIST_POINT_relativename_set(ISSUING_DIST_POINT* value, const X509_NAME* relativeName);

/// The "Distribution Point:" block of `i2r_crld`, then a line for each flag that is true, by its name in
/// RFC 5280, and "onlySomeReasons:" with the labels of the reasons. 1, or 0 when a name cannot be listed.
int i2r_issuing_dist_point(const X509V3_EXT_METHOD* method, const ISSUING_DIST_POINT* value, BIO* out,
                           int indent);

extern const X509V3_EXT_METHOD v3_issuing_dist_point;

}  // namespace tarnwell
