// X.509v3 extensions (RFC 5280, 4.2 and 5.2-5.3) decomposed into plain records, as certificates, CRLs, their
// entries, requests and CRMF templates hand them out.
#pragma once

#include <memory>
#include <variant>

#include "pki/decomposed/constraints.h"
#include "pki/decomposed/distribution_points.h"
#include "pki/decomposed/names.h"
#include "pki/decomposed/policies.h"
#include "pki/decomposed/qualified.h"
#include "pki/decomposed/values.h"
#include "pki/extensions/list.h"

namespace tarnwell {

/// The decomposed value of an extension, by its NID:
/// - `int`: the first 32 bits of nsCertType (71) and keyUsage (83), bit i the named bit i; the CRLReason
///   (141); the inhibitAnyPolicy SkipCerts (200);
/// - ATTRIBUTE of one node: nsBaseUrl ... nsComment (72-78), subjectSignTool (343),
///   MicrosoftEnrollCerttypeExtension (421);
/// - BUFFER: the subjectKeyIdentifier (82); the magnitude of crlNumber (88) and deltaCRL (140);
/// - `tm`: invalidityDate (142);
/// - CADB_OID: holdInstructionCode (214);
/// - the record of the same name: privateKeyUsagePeriod (84), basicConstraints (87), authorityKeyIdentifier
///   and the two Russian extensions of its form (90, 304, 306), policyConstraints (203), nameConstraints
///   (204), issuingDistributionPoint (213), issuerSignTool (344);
/// - a list: of CADB_GENERAL_NAME for subjectAltName, issuerAltName and certificateIssuer (85, 86, 215), of
///   CADB_POLICY_INFO for certificatePolicies (89), of CADB_CRL_DIST_POINT for crlDistributionPoints and
///   freshestCRL (103, 201), of CADB_OID for extendedKeyUsage (126), of CADB_POLICY_MAPPING (202), of
///   CADB_ACCESS_DESCRIPTION for the two information accesses (206, 207), of ATTRIBUTE for
///   subjectDirectoryAttributes (220), of CADB_BIOMETRIC_DATA for biometricInfo (340).
using V3extValue =
    std::variant<std::monostate, int, Owned<BUFFER>, Owned<ATTRIBUTE>, OwnedTime, Owned<CADB_OID>,
                 Owned<CADB_PKEY_USAGE_PERIOD>, Owned<CADB_BASIC_CONSTRAINTS>, Owned<CADB_AUTHORITY_KEYID>,
                 Owned<CADB_POLICY_CONSTRAINTS>, Owned<CADB_NAME_CONSTRAINTS>, Owned<CADB_ISSUING_DIST_POINT>,
                 Owned<CADB_ISSUER_SIGN_TOOL>, Owned<Stack<CADB_GENERAL_NAME>>,
                 Owned<Stack<CADB_POLICY_INFO>>, Owned<Stack<CADB_CRL_DIST_POINT>>, Owned<Stack<CADB_OID>>,
                 Owned<Stack<CADB_POLICY_MAPPING>>, Owned<Stack<CADB_ACCESS_DESCRIPTION>>,
                 Owned<Stack<ATTRIBUTE>>, Owned<Stack<CADB_BIOMETRIC_DATA>>>;

struct ExtensionRelease {
  void operator()(X509_EXTENSION* extension) const noexcept { ::X509_EXTENSION_free(extension); }
};

/// One extension.
struct CADB_V3EXT {
  int critical = 0;
  int decoded = 0;  ///< 1 when `value` holds the decomposed value.
  /// 1 for an extension that came without a decoded value (no registered method, or an empty value), and for
  /// one of a NID that has no decomposed form.
  int unknown = 0;
  Nid nid = Nid::undef;
  Owned<BUFFER> oid;  ///< Dotted, where the source had it.
  Owned<BUFFER> raw;  ///< The DER value of an extension that came without a decoded value, where it had one.
  V3extValue value;
  std::unique_ptr<X509_EXTENSION, ExtensionRelease> extension;  ///< Freed with the record; no parse fills it.
};

CADB_V3EXT* CADB_V3EXT_new();
/// Frees the record and all it holds; null is ignored.
void CADB_V3EXT_free(CADB_V3EXT* extension);
TARNWELL_OWNED(CADB_V3EXT, CADB_V3EXT_free);
TARNWELL_STACK(CADB_V3EXT);

/// A new record of the entry, which stays as it was; null after entries of `Lib::cadb` when the entry is
/// null or its value does not decompose.
CADB_V3EXT* CADB_V3EXT_parse(const V3EXT* entry);

/// A new list of the entries' records in their order: empty for an empty list, null for null. One entry that
/// does not decompose makes the whole list fail, with entries.
Stack<CADB_V3EXT>* CADB_V3EXT_parse_extensions(const V3EXTS* entries);

/// Frees the records and the list; null is ignored. Returns null.
Stack<CADB_V3EXT>* CADB_V3EXT_free_extensions(Stack<CADB_V3EXT>* extensions);

/// The index of the first record with the NID, or -1, also for a null list.
int CADB_V3EXT_index_by_nid(const Stack<CADB_V3EXT>* extensions, Nid nid);

/// That record, which stays the list's; null when there is none.
CADB_V3EXT* CADB_V3EXT_ext_by_nid(const Stack<CADB_V3EXT>* extensions, Nid nid);

/// The value of the id-pkix-ocsp-nocheck extension (RFC 6960, 4.2.2.2.1): a NULL, as an ASN1_TYPE.
ASN1_TYPE* OCSP_NOCHECK_new();
/// Null is ignored. Returns null.
ASN1_TYPE* OCSP_NOCHECK_free(ASN1_TYPE* value);

}  // namespace tarnwell
