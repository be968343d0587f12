// The authorityInfoAccess and subjectInfoAccess extensions (RFC 5280, 4.2.2.1 and 4.2.2.2): their records,
// their DER, their text and a builder.
//
// The codecs follow the rules of pki/extensions/authority_keyid.h; a failed `d2i_` leaves the entry of
// frame/asn1/item.h. The builder returns 1, or 0 after its entries, and throws `std::bad_alloc` when memory
// runs out.
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/base/stack.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {

/// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER, accessLocation GeneralName }. A new one
/// has neither, and it cannot be written or read without both.
struct ACCESS_DESCRIPTION {
  ASN1_OBJECT* method;
  GENERAL_NAME* location;
};

const ASN1_ITEM* ACCESS_DESCRIPTION_it();
ACCESS_DESCRIPTION* ACCESS_DESCRIPTION_new();
void ACCESS_DESCRIPTION_free(ACCESS_DESCRIPTION* record);
TARNWELL_OWNED(ACCESS_DESCRIPTION, ACCESS_DESCRIPTION_free);
TARNWELL_STACK(ACCESS_DESCRIPTION);
TARNWELL_ASN1_SET_OF(ACCESS_DESCRIPTION);
int i2d_ACCESS_DESCRIPTION(const ACCESS_DESCRIPTION* record, uint8_t** out);
ACCESS_DESCRIPTION* d2i_ACCESS_DESCRIPTION(ACCESS_DESCRIPTION** slot, const uint8_t** in, long length);

/// AuthorityInfoAccessSyntax ::= SEQUENCE SIZE (1..MAX) OF AccessDescription; SubjectInfoAccessSyntax is
/// the same.
using INFO_ACCESS = Stack<ACCESS_DESCRIPTION>;
using AUTHORITY_INFO_ACCESS = INFO_ACCESS;
using SUBJECT_INFO_ACCESS = INFO_ACCESS;

INFO_ACCESS* INFO_ACCESS_new();
/// Frees the list with its descriptions; accepts null.
void INFO_ACCESS_free(INFO_ACCESS* list);
int i2d_INFO_ACCESS(const INFO_ACCESS* list, uint8_t** out);
INFO_ACCESS* d2i_INFO_ACCESS(INFO_ACCESS** slot, const uint8_t** in, long length);

/// Appends a description of the method that `method` names (a registered name or dotted text) and of the
/// location that `a2i_GENERAL_NAME` makes of (kind, location). A failure leaves the list as it was.
int INFO_ACCESS_add(INFO_ACCESS* list, const char* method, GeneralNameKind kind, const char* location);

inline constexpr auto AUTHORITY_INFO_ACCESS_new = INFO_ACCESS_new;
inline constexpr auto AUTHORITY_INFO_ACCESS_free = INFO_ACCESS_free;
inline constexpr auto AUTHORITY_INFO_ACCESS_add = INFO_ACCESS_add;
inline constexpr auto SUBJECT_INFO_ACCESS_new = INFO_ACCESS_new;
inline constexpr auto SUBJECT_INFO_ACCESS_free = INFO_ACCESS_free;
inline constexpr auto SUBJECT_INFO_ACCESS_add = INFO_ACCESS_add;

/// For each description, "Access Method: " and the method's long name (or its dotted OID), then "Access
/// Location:", both at `indent`, and under them, two blanks further in, the location as the listing of
/// pki/extensions/general_name.h gives it. 1, or 0 when a location has no text.
int i2r_info_access(const X509V3_EXT_METHOD* method, const INFO_ACCESS* list, BIO* out, int indent);

extern const X509V3_EXT_METHOD v3_auth_info_access;
extern const X509V3_EXT_METHOD v3_subj_info_access;

}  // namespace tarnwell
