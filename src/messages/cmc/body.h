// The two bodies of a CMC message (RFC 2797, 3.2 and 3.4): PKIData, the request, and ResponseBody, the
// answer, with the parts that they carry besides controls and requests.
//
// A body is the content of a CMS signedData whose eContentType is id-cct-PKIData or id-cct-PKIResponse,
// carried as its own DER, not in an OCTET STRING. The four codec operations of each type follow the rules
// stated in pki/crmf/template.h, their entries those of frame/asn1/item.h. Every list of a body is written,
// an empty one as 30 00, and must be there to be read. A body also travels on a stream or a stdio file.
#pragma once

#include <cstdio>

#include "frame/base/shared.h"
#include "messages/cmc/tagged_attribute.h"
#include "messages/cmc/tagged_request.h"

namespace tarnwell {

/// TaggedContentInfo ::= SEQUENCE { bodyPartID BodyPartID, contentInfo ContentInfo }. The ContentInfo is kept
/// as a generic value. A new one holds an empty INTEGER and an empty generic value.
struct CMP_TAGGED_CONTENT_INFO {
  ASN1_INTEGER* bodyPartID;
  ASN1_TYPE* contentInfo;
};

const ASN1_ITEM* CMP_TAGGED_CONTENT_INFO_it();
CMP_TAGGED_CONTENT_INFO* CMP_TAGGED_CONTENT_INFO_new();
void CMP_TAGGED_CONTENT_INFO_free(CMP_TAGGED_CONTENT_INFO* record);
TARNWELL_OWNED(CMP_TAGGED_CONTENT_INFO, CMP_TAGGED_CONTENT_INFO_free);
TARNWELL_STACK(CMP_TAGGED_CONTENT_INFO);
TARNWELL_ASN1_SET_OF(CMP_TAGGED_CONTENT_INFO);
int i2d_CMP_TAGGED_CONTENT_INFO(const CMP_TAGGED_CONTENT_INFO* record, uint8_t** out);
CMP_TAGGED_CONTENT_INFO* d2i_CMP_TAGGED_CONTENT_INFO(CMP_TAGGED_CONTENT_INFO** slot, const uint8_t** in,
                                                     long length);

/// OtherMsg ::= SEQUENCE { bodyPartID BodyPartID, otherMsgType OBJECT IDENTIFIER, otherMsgValue ANY DEFINED
/// BY otherMsgType }. A new one holds an empty INTEGER, object identifier and generic value.
struct CMP_OTHER_MSG {
  ASN1_INTEGER* bodyPartID;
  ASN1_OBJECT* otherMsgType;
  ASN1_TYPE* otherMsgValue;
};

const ASN1_ITEM* CMP_OTHER_MSG_it();
CMP_OTHER_MSG* CMP_OTHER_MSG_new();
void CMP_OTHER_MSG_free(CMP_OTHER_MSG* record);
TARNWELL_OWNED(CMP_OTHER_MSG, CMP_OTHER_MSG_free);
TARNWELL_STACK(CMP_OTHER_MSG);
TARNWELL_ASN1_SET_OF(CMP_OTHER_MSG);
int i2d_CMP_OTHER_MSG(const CMP_OTHER_MSG* record, uint8_t** out);
CMP_OTHER_MSG* d2i_CMP_OTHER_MSG(CMP_OTHER_MSG** slot, const uint8_t** in, long length);

/// All of a PKIData but its count. A new one holds four empty lists.
struct PkiDataContent {
  Owned<Stack<CMP_TAGGED_ATTRIBUTE>> controlSequence{new Stack<CMP_TAGGED_ATTRIBUTE>};
  Owned<Stack<CMP_TAGGED_REQUEST>> reqSequence{new Stack<CMP_TAGGED_REQUEST>};
  Owned<Stack<CMP_TAGGED_CONTENT_INFO>> cmsSequence{new Stack<CMP_TAGGED_CONTENT_INFO>};
  Owned<Stack<CMP_OTHER_MSG>> otherMsgSequence{new Stack<CMP_OTHER_MSG>};
};

/// PKIData ::= SEQUENCE { controlSequence SEQUENCE OF TaggedAttribute, reqSequence SEQUENCE OF
/// TaggedRequest, cmsSequence SEQUENCE OF TaggedContentInfo, otherMsgSequence SEQUENCE OF OtherMsg }. It is
/// counted: each holder takes a reference with `add_reference`, and `CMP_PKI_DATA_free` releases it when the
/// last one is dropped.
struct CMP_PKI_DATA : PkiDataContent {
  ReferenceCount references;
};

CMP_PKI_DATA* CMP_PKI_DATA_new();
void CMP_PKI_DATA_free(CMP_PKI_DATA* body);
TARNWELL_OWNED(CMP_PKI_DATA, CMP_PKI_DATA_free);
int i2d_CMP_PKI_DATA(const CMP_PKI_DATA* body, uint8_t** out);
/// Filling a caller's body in place leaves its count as it was.
CMP_PKI_DATA* d2i_CMP_PKI_DATA(CMP_PKI_DATA** slot, const uint8_t** in, long length);

/// All of a ResponseBody but its count. A new one holds three empty lists.
struct ResponseBodyContent {
  Owned<Stack<CMP_TAGGED_ATTRIBUTE>> controlSequence{new Stack<CMP_TAGGED_ATTRIBUTE>};
  Owned<Stack<CMP_TAGGED_CONTENT_INFO>> cmsSequence{new Stack<CMP_TAGGED_CONTENT_INFO>};
  Owned<Stack<CMP_OTHER_MSG>> otherMsgSequence{new Stack<CMP_OTHER_MSG>};
};

/// ResponseBody ::= SEQUENCE { controlSequence SEQUENCE OF TaggedAttribute, cmsSequence SEQUENCE OF
/// TaggedContentInfo, otherMsgSequence SEQUENCE OF OtherMsg }, RFC 5272's PKIResponse. Counted as PKIData is.
struct CMP_RESPONSE_BODY : ResponseBodyContent {
  ReferenceCount references;
};

CMP_RESPONSE_BODY* CMP_RESPONSE_BODY_new();
void CMP_RESPONSE_BODY_free(CMP_RESPONSE_BODY* body);
TARNWELL_OWNED(CMP_RESPONSE_BODY, CMP_RESPONSE_BODY_free);
int i2d_CMP_RESPONSE_BODY(const CMP_RESPONSE_BODY* body, uint8_t** out);
/// Filling a caller's body in place leaves its count as it was.
CMP_RESPONSE_BODY* d2i_CMP_RESPONSE_BODY(CMP_RESPONSE_BODY** slot, const uint8_t** in, long length);

/// One element of BER off the stream, read as `d2i_` reads it; what follows stays there. The writers return
/// 1 when the whole DER was written, else 0.
CMP_PKI_DATA* d2i_CMP_PKI_DATA_bio(BIO* stream, CMP_PKI_DATA** slot);
int i2d_CMP_PKI_DATA_bio(BIO* stream, const CMP_PKI_DATA* body);
CMP_PKI_DATA* d2i_CMP_PKI_DATA_fp(FILE* file, CMP_PKI_DATA** slot);
int i2d_CMP_PKI_DATA_fp(FILE* file, const CMP_PKI_DATA* body);
CMP_RESPONSE_BODY* d2i_CMP_RESPONSE_BODY_bio(BIO* stream, CMP_RESPONSE_BODY** slot);
int i2d_CMP_RESPONSE_BODY_bio(BIO* stream, const CMP_RESPONSE_BODY* body);
CMP_RESPONSE_BODY* d2i_CMP_RESPONSE_BODY_fp(FILE* file, CMP_RESPONSE_BODY** slot);
int i2d_CMP_RESPONSE_BODY_fp(FILE* file, const CMP_RESPONSE_BODY* body);

}  // namespace tarnwell
