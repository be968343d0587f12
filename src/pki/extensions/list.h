// V3EXT lists: X.509v3 extensions (RFC 5280, 4.2 and 5.2-5.3) as typed values, one an extension, in the form
// in which they are handed to the issuing of certificates, requests, CRLs, CRL entries and CRMF templates,
// and in which the extensions of a decoded object are handed out.
//
// A value has the internal form of its extension's method (pki/extensions/method.h). As it is issued, a
// method with an a2i slot completes a COPY of it from the context, so that one list serves any number of
// subjects; the list itself never changes.
#pragma once

#include <string>

#include "frame/base/stack.h"
#include "frame/object/nid.h"
#include "pki/extensions/authority_keyid.h"
#include "pki/extensions/biometric.h"
#include "pki/extensions/context.h"
#include "pki/extensions/directory_attributes.h"
#include "pki/extensions/info_access.h"
#include "pki/extensions/issuing_dist_point.h"
#include "pki/extensions/key_identifier.h"
#include "pki/extensions/method.h"
#include "pki/extensions/name_constraints.h"
#include "pki/extensions/policy_constraints.h"
#include "pki/extensions/policy_mappings.h"
#include "pki/extensions/sign_tool.h"

namespace tarnwell {

struct X509;
struct X509_REQ;
struct X509_CRL;
struct X509_REVOKED;
struct CRMF_CERT_TEMPLATE;

/// The flag of an entry made from a whole extension, which has `Nid::undef`.
inline constexpr int v3ext_whole_extension = 1;

/// One extension. An entry has a decoded value, or a whole extension, or, as the parser leaves an
/// extension that it cannot decode, neither but the raw value.
struct V3EXT {
  V3EXT() = default;
  V3EXT(const V3EXT&) = delete;
  V3EXT& operator=(const V3EXT&) = delete;
  ~V3EXT();

  Nid nid = Nid::undef;  ///< `Nid::undef` for a whole extension, and for an OID that is not registered.
  int critical = 0;
  /// The value in its method's form, or the X509_EXTENSION of a whole-extension entry; the entry's.
  void* value = nullptr;
  /// `v3ext_whole_extension` in an entry made from a whole extension; in the subjectKeyIdentifier entry the
  /// `KeyIdMethod`, which never makes it one.
  int flags = 0;
  std::string oid;               ///< Dotted, as the parser found it; empty in entries that were pushed.
  Owned<ASN1_OCTET_STRING> raw;  ///< The DER value that the parser could not decode, or null.
  /// Frees `value`; the record is static, so entries outlive the registry.
  const X509V3_EXT_METHOD* method = nullptr;
};

/// An empty entry.
V3EXT* V3EXT_new();
/// Frees the value, the raw value and the entry; null is ignored.
void V3EXT_free(V3EXT* entry);
TARNWELL_OWNED(V3EXT, V3EXT_free);
TARNWELL_STACK(V3EXT);

/// Puts the value into the entry, in place of any it held, and the other three members. 1, or 0 when the
/// value cannot be freed: its NID has no registered method, and it is no whole extension. The entry then
/// stays as it was and the value the caller's.
int V3EXT_set(V3EXT* entry, Nid nid, int critical, void* value, int flags);

/// A list, which owns its entries and holds one an extension when filled through the pushes.
using V3EXTS = Stack<V3EXT>;

V3EXTS* V3EXTS_new();
/// Frees every entry and the list; null is ignored.
void V3EXTS_free(V3EXTS* list);

/// The index of the first entry with the NID, or -1, also for a null list.
int V3EXT_get_ext_by_NID(const V3EXTS* list, Nid nid);
/// That entry, which stays the list's; null when there is none.
V3EXT* V3EXT_get_v3ext_by_NID(const V3EXTS* list, Nid nid);

/// Appends an entry that takes `*value`, which becomes null; 1. On failure 0, and the value stays with the
/// caller: null list or value, a NID without a registered method, or one already in the list.
int V3EXT_push(V3EXTS* list, Nid nid, int critical, void** value, int flags);

// `V3EXT_push` under each extension's NID, with flags 0, of values of its method's type.
int V3EXT_AUTHORITY_KEYID_push(V3EXTS* list, int critical, AUTHORITY_KEYID** value);
int V3EXT_MDPREI_REG_CERT_REFERENCE_push(V3EXTS* list, int critical, AUTHORITY_KEYID** value);
int V3EXT_VALIDATA_PREV_CERT_REFERENCE_push(V3EXTS* list, int critical, AUTHORITY_KEYID** value);
int V3EXT_KEY_USAGE_push(V3EXTS* list, int critical, ASN1_BIT_STRING** value);
int V3EXT_PKEY_USAGE_PERIOD_push(V3EXTS* list, int critical, PKEY_USAGE_PERIOD** value);
int V3EXT_CERT_POLICIES_push(V3EXTS* list, int critical, CERTIFICATEPOLICIES** value);
int V3EXT_POLICY_MAPPINGS_push(V3EXTS* list, int critical, POLICY_MAPPINGS** value);
int V3EXT_SUBJECT_ALT_NAME_push(V3EXTS* list, int critical, GENERAL_NAMES** value);
int V3EXT_ISSUER_ALT_NAME_push(V3EXTS* list, int critical, GENERAL_NAMES** value);
int V3EXT_SUBJECT_DIRECTORY_ATTRIBUTES_push(V3EXTS* list, int critical, SUBJECT_DIRECTORY_ATTRIBUTES** value);
int V3EXT_BASIC_CONSTRAINTS_push(V3EXTS* list, int critical, BASIC_CONSTRAINTS** value);
int V3EXT_NAME_CONSTRAINTS_push(V3EXTS* list, int critical, NAME_CONSTRAINTS** value);
int V3EXT_POLICY_CONSTRAINTS_push(V3EXTS* list, int critical, POLICY_CONSTRAINTS** value);
int V3EXT_EXTENDED_KEY_USAGE_push(V3EXTS* list, int critical, EXTENDED_KEY_USAGE** value);
int V3EXT_CRL_DIST_POINTS_push(V3EXTS* list, int critical, CRL_DIST_POINTS** value);
int V3EXT_INHIBIT_ANY_POLICY_push(V3EXTS* list, int critical, ASN1_INTEGER** value);
int V3EXT_BIOMETRIC_INFO_push(V3EXTS* list, int critical, BIOMETRIC_INFO** value);
int V3EXT_SUBJECT_SIGN_TOOL_push(V3EXTS* list, int critical, ASN1_UTF8STRING** value);
int V3EXT_OCSP_NOCHECK_push(V3EXTS* list, int critical, ASN1_TYPE** value);
int V3EXT_FRESHEST_CRL_push(V3EXTS* list, int critical, CRL_DIST_POINTS** value);
int V3EXT_AUTHORITY_INFO_ACCESS_push(V3EXTS* list, int critical, AUTHORITY_INFO_ACCESS** value);
int V3EXT_SUBJECT_INFO_ACCESS_push(V3EXTS* list, int critical, SUBJECT_INFO_ACCESS** value);
int V3EXT_CRL_NUMBER_push(V3EXTS* list, int critical, ASN1_INTEGER** value);
int V3EXT_DELTA_CRL_INDICATOR_push(V3EXTS* list, int critical, ASN1_INTEGER** value);
int V3EXT_ISSUING_DIST_POINT_push(V3EXTS* list, int critical, ISSUING_DIST_POINT** value);
int V3EXT_REASON_CODE_push(V3EXTS* list, int critical, ASN1_ENUMERATED** value);
int V3EXT_HOLD_INSTRUCTION_CODE_push(V3EXTS* list, int critical, ASN1_OBJECT** value);
int V3EXT_INVALIDITY_DATE_push(V3EXTS* list, int critical, ASN1_GENERALIZEDTIME** value);
int V3EXT_CERTIFICATE_ISSUER_push(V3EXTS* list, int critical, GENERAL_NAMES** value);
int V3EXT_NETSCAPE_BASE_URL_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_REVOCATION_URL_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_CA_REVOCATION_URL_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_CERT_RENEWAL_URL_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_CA_POLICY_URL_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_SSL_SERVER_NAME_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_COMMENT_push(V3EXTS* list, int critical, ASN1_IA5STRING** value);
int V3EXT_NETSCAPE_CERT_TYPE_push(V3EXTS* list, int critical, ASN1_BIT_STRING** value);
int V3EXT_ISSUER_SIGN_TOOL_push(V3EXTS* list, int critical, ISSUER_SIGN_TOOL** value);
int V3EXT_MICROSOFT_ENROLL_CERTTYPE_push(V3EXTS* list, int critical, ASN1_STRING** value);

/// The subjectKeyIdentifier, an OCTET STRING that is usually empty, to be computed by `method` as it is
/// issued; the method is stored as the entry's flags.
int V3EXT_SUBJECT_KEYID_push(V3EXTS* list, int critical, ASN1_OCTET_STRING** value, KeyIdMethod method);

/// Appends an entry holding a copy of the extension and its criticality, to be issued as it is; 1 or 0.
int V3EXT_push_X509_EXTENSION(V3EXTS* list, const X509_EXTENSION* extension);

/// The first extension whose identifier has the NID, or null; it stays the stack's.
X509_EXTENSION* X509_EXTENSION_get_by_nid(const STACK_OF(X509_EXTENSION) * extensions, Nid nid);

/// The extension that the entry issues in the context, or null with an entry: a copy of a whole extension,
/// or the value, completed by its method's a2i slot in a copy, encoded under the entry's NID and
/// criticality. The caller owns it.
X509_EXTENSION* V3EXT_i2d(const V3EXT* entry, X509V3_CTX* context);

// The five adds store the list in the context (`extensions`), issue each entry in list order and append a
// copy of what it issues to the object; with a null object they only issue. 1, or 0 at the first entry that
// cannot be issued or appended, after which the extensions appended before it stay.
//
// An authorityKeyIdentifier whose value was made without an issuer (flag 8, pki/extensions/authority_keyid.h)
// is completed, in a copy, from the context's issuer certificate, with the value's flags. The certificate
// that names no issuer issues itself, and then carries its own subjectKeyIdentifier before its authority
// key identifier is made. A certificate, CRL or CRL entry without an issuer to complete it from is not
// issued; a request or a CRMF template whose context names none carries it as it is.

int V3EXT_X509_add_exts(const V3EXTS* list, X509V3_CTX* context, X509* certificate);
/// Into the request info's extension list, which is packed into the extensionRequest attribute later.
int V3EXT_X509_REQ_add_exts(const V3EXTS* list, X509V3_CTX* context, X509_REQ* request);
int V3EXT_CRMF_add_exts(const V3EXTS* list, X509V3_CTX* context, CRMF_CERT_TEMPLATE* certificate_template);
int V3EXT_X509_CRL_add_exts(const V3EXTS* list, X509V3_CTX* context, X509_CRL* crl);
/// The context's CRL, if any, holds the entry: its signed part is marked stale.
int V3EXT_X509_REVOKED_add_exts(const V3EXTS* list, X509V3_CTX* context, X509_REVOKED* entry);

/// A new list of the extensions in their order, each with its NID, criticality and dotted OID. A value that
/// a registered method reads is decoded, from a copy taken under `Lock::asn1`, and must fill its OCTET
/// STRING; any other value, and an empty one, is kept raw. Null for a null stack, without an entry; null with
/// one when a value of a registered extension cannot be read.
V3EXTS* V3EXT_EXTENSIONS_parse(const STACK_OF(X509_EXTENSION) * extensions);

/// `V3EXT_EXTENSIONS_parse` of the object's extensions: null for a null object, one without a signed part or
/// without extensions.
V3EXTS* V3EXT_X509_EXTENSIONS_parse(const X509* certificate);
V3EXTS* V3EXT_X509_CRL_EXTENSIONS_parse(const X509_CRL* crl);
V3EXTS* V3EXT_X509_REVOKED_EXTENSIONS_parse(const X509_REVOKED* entry);

}  // namespace tarnwell
