// The crlDistributionPoints and freshestCRL extensions (RFC 5280, 4.2.1.13 and 4.2.1.15): builders of
// libcrypto's records and their text.
//
// A list is libcrypto's CRL_DIST_POINTS, a stack of DIST_POINT, with its DER codec. A name relative to the
// CRL issuer is libcrypto's stack of X509_NAME_ENTRY, one RelativeDistinguishedName, written as [1] IMPLICIT
// SET. Each builder returns 1, or 0 after an entry, and throws `std::bad_alloc` when memory runs out.
#pragma once

#include "pki/extensions/bits.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {

TARNWELL_OWNED(DIST_POINT, ::DIST_POINT_free);
TARNWELL_OWNED(DIST_POINT_NAME, ::DIST_POINT_NAME_free);

/// The ReasonFlags bits 0-8, "Unused" to "AA Compromise", the `usr_data` of the three methods.
extern const NamedValue reason_flag_table[];

/// A new empty list.
CRL_DIST_POINTS* DIST_POINTS_new();
CRL_DIST_POINTS* FRESHEST_CRL_new();

/// Free the list with its points; accept null.
void DIST_POINTS_free(CRL_DIST_POINTS* points);
void FRESHEST_CRL_free(CRL_DIST_POINTS* points);

/// Appends `*point` to the list, which takes it over: `*point` becomes null. 0, without an entry, for null.
int DIST_POINT_push(CRL_DIST_POINTS* points, DIST_POINT** point);

/// Replaces the point's reasons by the ReasonFlags whose bit i is bit i of `mask`, i = 0 ... 8; the point has
/// none when these bits are all clear.
int DIST_POINT_reasons_set(DIST_POINT* point, int mask);

/// Appends the general name that `a2i_GENERAL_NAME` makes to the full name at `*name`, the distribution
/// point name of a DIST_POINT or an ISSUING_DIST_POINT. A name relative to the CRL issuer gives way to it,
/// and a missing name is made.
int DIST_POINT_fullname_add(DIST_POINT_NAME** name, GeneralNameKind kind, const void* value);

/// Makes the name at `*name` the copy of a name of one relative distinguished name, in place of what it held.
/// A name of no entries, or of several RDNs, is refused: it is no RelativeDistinguishedName.
int DIST_POINT_relativename_set(DIST_POINT_NAME** name, const X509_NAME* relativeName);

/// Appends the general name that `a2i_GENERAL_NAME` makes to the point's cRLIssuer, made when absent.
int DIST_POINT_crl_issuer_add(DIST_POINT* point, GeneralNameKind kind, const void* value);

/// Appends a directoryName holding a copy of the name to the point's cRLIssuer.
int DIST_POINT_crl_issuer_add_dn(DIST_POINT* point, const X509_NAME* name);

/// Each point, headed by "[1]", "[2]" ... when there are several: "Distribution Point:" with its "Full
/// Name:" or "Name Relative To CRL Issuer:", "Reasons:" with their labels, and "CRL Issuer:", each block's
/// lines two blanks further in. 1, or 0 when a name cannot be listed.
int i2r_crld(const X509V3_EXT_METHOD* method, const CRL_DIST_POINTS* points, BIO* out, int indent);

// Shared with the issuing distribution point, whose fields have the same types.

/// `DIST_POINT_reasons_set` of a reasons field.
void set_reason_flags(ASN1_BIT_STRING*& reasons, int mask);

/// The "Distribution Point:" block of a name; false when it cannot be listed.
bool print_distribution_point_name(BIO* out, const DIST_POINT_NAME& name, int indent);

/// The labels of the reasons, joined by ", ", on one line.
void print_reason_flags(BIO* out, const ASN1_BIT_STRING& reasons, int indent);

}  // namespace tarnwell
