// The values of the CMC controls that carry records of their own (RFC 2797, 5): the status of a request,
// with the PendInfo of a pending one, a revocation request and the extensions to add to certificates.
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h, their entries
// those of frame/asn1/item.h. A new record holds empty values for the members that must be written, and none
// of the optional ones. Each BodyPartID is an INTEGER of 0 to 2^32 - 1, which a `long` of i386 cannot hold.
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/asn1/string.h"
#include "frame/base/stack.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

// The lists of BodyPartIDs, and of other strings; an INTEGER is an ASN1_STRING.
TARNWELL_ASN1_SET_OF(ASN1_INTEGER);
TARNWELL_ASN1_SET_OF(ASN1_STRING);

/// RFC 2797, 5.1: PendInfo ::= SEQUENCE { pendToken INTEGER, pendTime GeneralizedTime }. RFC 5272 made the
/// token an OCTET STRING; this is the INTEGER of RFC 2797. A pendTime that is no possible time is refused.
struct CMP_PEND_INFO {
  ASN1_INTEGER* pendToken;
  ASN1_GENERALIZEDTIME* pendTime;
};

const ASN1_ITEM* CMP_PEND_INFO_it();
CMP_PEND_INFO* CMP_PEND_INFO_new();
void CMP_PEND_INFO_free(CMP_PEND_INFO* record);
TARNWELL_OWNED(CMP_PEND_INFO, CMP_PEND_INFO_free);
int i2d_CMP_PEND_INFO(const CMP_PEND_INFO* record, uint8_t** out);
CMP_PEND_INFO* d2i_CMP_PEND_INFO(CMP_PEND_INFO** slot, const uint8_t** in, long length);

/// The alternatives of CMCStatusInfo's otherInfo.
enum class CmcOtherInfo : int { none = -1, fail_info = 0, pend_info = 1 };

/// RFC 2797, 5.1: CMCStatusInfo ::= SEQUENCE { cMCStatus CMCStatus, bodyList SEQUENCE SIZE (1..MAX) OF
/// INTEGER, statusString UTF8String OPTIONAL, otherInfo CHOICE { failInfo CMCFailInfo, pendInfo PendInfo }
/// OPTIONAL }. CMCStatus and CMCFailInfo are INTEGERs.
struct CMP_STATUS_INFO {
  Owned<ASN1_INTEGER> cMCStatus{allocated(::ASN1_INTEGER_new())};
  Owned<Stack<ASN1_INTEGER>> bodyList{new Stack<ASN1_INTEGER>};  ///< Written as it is, empty or not.
  Owned<ASN1_UTF8STRING> statusString;                           ///< Null when absent.
  CmcOtherInfo otherInfo = CmcOtherInfo::none;
  Owned<ASN1_INTEGER> failInfo;   ///< The value of `fail_info`; none is written while it is null.
  Owned<CMP_PEND_INFO> pendInfo;  ///< The value of `pend_info`; likewise.
};

CMP_STATUS_INFO* CMP_STATUS_INFO_new();
void CMP_STATUS_INFO_free(CMP_STATUS_INFO* record);
TARNWELL_OWNED(CMP_STATUS_INFO, CMP_STATUS_INFO_free);
TARNWELL_STACK(CMP_STATUS_INFO);
TARNWELL_ASN1_SET_OF(CMP_STATUS_INFO);
int i2d_CMP_STATUS_INFO(const CMP_STATUS_INFO* record, uint8_t** out);
CMP_STATUS_INFO* d2i_CMP_STATUS_INFO(CMP_STATUS_INFO** slot, const uint8_t** in, long length);

/// RFC 2797, 5.11: RevRequest ::= SEQUENCE { issuerName Name, serialNumber INTEGER, reason CRLReason,
/// invalidityDate GeneralizedTime OPTIONAL, sharedSecret OCTET STRING OPTIONAL, comment UTF8String OPTIONAL
/// }. CRLReason is an ENUMERATED (RFC 5280, 5.3.1). An invalidityDate that is no possible time is refused.
struct CMP_REVOKE_REQUEST {
  X509_NAME* issuerName;
  ASN1_INTEGER* serialNumber;
  ASN1_ENUMERATED* reason;
  ASN1_GENERALIZEDTIME* invalidityDate;  ///< Null when absent, as the next two.
  ASN1_OCTET_STRING* sharedSecret;
  ASN1_UTF8STRING* comment;
};

const ASN1_ITEM* CMP_REVOKE_REQUEST_it();
CMP_REVOKE_REQUEST* CMP_REVOKE_REQUEST_new();
void CMP_REVOKE_REQUEST_free(CMP_REVOKE_REQUEST* record);
TARNWELL_OWNED(CMP_REVOKE_REQUEST, CMP_REVOKE_REQUEST_free);
TARNWELL_STACK(CMP_REVOKE_REQUEST);
TARNWELL_ASN1_SET_OF(CMP_REVOKE_REQUEST);
int i2d_CMP_REVOKE_REQUEST(const CMP_REVOKE_REQUEST* record, uint8_t** out);
CMP_REVOKE_REQUEST* d2i_CMP_REVOKE_REQUEST(CMP_REVOKE_REQUEST** slot, const uint8_t** in, long length);

/// RFC 2797, 5.5: AddExtensions ::= SEQUENCE { pkiDataReference BodyPartID, certReferences SEQUENCE OF
/// BodyPartID, extensions SEQUENCE OF Extension }.
struct CMP_ADD_EXTENSIONS {
  Owned<ASN1_INTEGER> pkiDataReference{allocated(::ASN1_INTEGER_new())};
  Owned<Stack<ASN1_INTEGER>> certReferences{new Stack<ASN1_INTEGER>};
  Owned<STACK_OF(X509_EXTENSION)> extensions{allocated(sk_X509_EXTENSION_new_null())};
};

CMP_ADD_EXTENSIONS* CMP_ADD_EXTENSIONS_new();
void CMP_ADD_EXTENSIONS_free(CMP_ADD_EXTENSIONS* record);
TARNWELL_OWNED(CMP_ADD_EXTENSIONS, CMP_ADD_EXTENSIONS_free);
TARNWELL_STACK(CMP_ADD_EXTENSIONS);
TARNWELL_ASN1_SET_OF(CMP_ADD_EXTENSIONS);
int i2d_CMP_ADD_EXTENSIONS(const CMP_ADD_EXTENSIONS* record, uint8_t** out);
CMP_ADD_EXTENSIONS* d2i_CMP_ADD_EXTENSIONS(CMP_ADD_EXTENSIONS** slot, const uint8_t** in, long length);

}  // namespace tarnwell
