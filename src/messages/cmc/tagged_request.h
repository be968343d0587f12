// The requests of a CMC PKIData (RFC 2797, 3.2): a PKCS #10 request or a CRMF message, each tagged.
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h, their entries
// those of frame/asn1/item.h.
#pragma once

#include "frame/base/shared.h"
#include "pki/crmf/message.h"
#include "pki/x509/request.h"

namespace tarnwell {

/// TaggedCertificationRequest ::= SEQUENCE { bodyPartID BodyPartID, certificationRequest
/// CertificationRequest }. A new one holds an empty INTEGER and an empty request; the request is counted, so
/// another holder may share it.
struct CMP_TAGGED_CERTIFICATION_REQUEST {
  ASN1_INTEGER* bodyPartID;
  X509_REQ* certificationRequest;
};

const ASN1_ITEM* CMP_TAGGED_CERTIFICATION_REQUEST_it();
CMP_TAGGED_CERTIFICATION_REQUEST* CMP_TAGGED_CERTIFICATION_REQUEST_new();
void CMP_TAGGED_CERTIFICATION_REQUEST_free(CMP_TAGGED_CERTIFICATION_REQUEST* record);
TARNWELL_OWNED(CMP_TAGGED_CERTIFICATION_REQUEST, CMP_TAGGED_CERTIFICATION_REQUEST_free);
int i2d_CMP_TAGGED_CERTIFICATION_REQUEST(const CMP_TAGGED_CERTIFICATION_REQUEST* record, uint8_t** out);
CMP_TAGGED_CERTIFICATION_REQUEST* d2i_CMP_TAGGED_CERTIFICATION_REQUEST(
    CMP_TAGGED_CERTIFICATION_REQUEST** slot, const uint8_t** in, long length);

/// The alternatives of TaggedRequest, by their tags.
enum class TaggedRequestKind : int { none = -1, tcr = 0, crm = 1 };

/// TaggedRequest ::= CHOICE { tcr [0] TaggedCertificationRequest, crm [1] CertReqMsg }, IMPLICIT: the
/// alternative's SEQUENCE with its first octet replaced by the tag, 0xA0 or 0xA1, and no SEQUENCE around it.
/// RFC 5272's orm [2] is refused. A new one has kind `none`, which cannot be written.
struct CMP_TAGGED_REQUEST {
  TaggedRequestKind kind = TaggedRequestKind::none;
  Owned<CMP_TAGGED_CERTIFICATION_REQUEST> tcr;  ///< The value of kind `tcr`.
  Shared<CRMF_CERT_REQ_MSG> crm;                ///< The value of kind `crm`: one of the message's references.
};

CMP_TAGGED_REQUEST* CMP_TAGGED_REQUEST_new();
void CMP_TAGGED_REQUEST_free(CMP_TAGGED_REQUEST* request);
TARNWELL_OWNED(CMP_TAGGED_REQUEST, CMP_TAGGED_REQUEST_free);
TARNWELL_STACK(CMP_TAGGED_REQUEST);
TARNWELL_ASN1_SET_OF(CMP_TAGGED_REQUEST);
int i2d_CMP_TAGGED_REQUEST(const CMP_TAGGED_REQUEST* request, uint8_t** out);
/// Any tag but [0] and [1] fails, so that a list of them is never read without progress.
CMP_TAGGED_REQUEST* d2i_CMP_TAGGED_REQUEST(CMP_TAGGED_REQUEST** slot, const uint8_t** in, long length);

}  // namespace tarnwell
