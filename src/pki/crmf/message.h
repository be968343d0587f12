// A CRMF certificate request message (RFC 4211, 3-4): the request, its proof of possession and its
// registration information, in the form that Tarnwell writes and reads.
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h. The message also
// travels on a stream or a stdio file.
#pragma once

#include <cstdio>

#include "frame/base/shared.h"
#include "pki/crmf/control.h"
#include "pki/crmf/template.h"

namespace tarnwell {

/// RFC 4211, 5: CertRequest. A new request holds an empty INTEGER and an empty template.
///
/// A proof of possession signs the request's DER (RFC 4211, 4.1), so a request read keeps its bytes and is
/// written and verified as it came; whoever changes a member marks them stale with `mark_modified(enc)`.
struct CRMF_CERT_REQUEST {
  ASN1_INTEGER* certReqId;
  CRMF_CERT_TEMPLATE* certTemplate;
  Stack<CRMF_CONTROL>* controls;  ///< May be null; written only while it holds a control.
  ASN1_ENCODING enc;              ///< The bytes read; `enc.modified` makes them stale.
};

const ASN1_ITEM* CRMF_CERT_REQUEST_it();
CRMF_CERT_REQUEST* CRMF_CERT_REQUEST_new();
void CRMF_CERT_REQUEST_free(CRMF_CERT_REQUEST* record);
TARNWELL_OWNED(CRMF_CERT_REQUEST, CRMF_CERT_REQUEST_free);
int i2d_CRMF_CERT_REQUEST(const CRMF_CERT_REQUEST* record, uint8_t** out);
CRMF_CERT_REQUEST* d2i_CRMF_CERT_REQUEST(CRMF_CERT_REQUEST** slot, const uint8_t** in, long length);

/// RFC 4211, 4.1: POPOSigningKey. poposkInput is kept as the generic value of a SEQUENCE, or null; a new
/// one holds an empty algorithm identifier and an empty BIT STRING.
struct CRMF_POPOSIGNINGKEY {
  ASN1_TYPE* poposkInput;
  X509_ALGOR* algorithmIdentifier;
  ASN1_BIT_STRING* signature;
};

const ASN1_ITEM* CRMF_POPOSIGNINGKEY_it();
CRMF_POPOSIGNINGKEY* CRMF_POPOSIGNINGKEY_new();
void CRMF_POPOSIGNINGKEY_free(CRMF_POPOSIGNINGKEY* record);
TARNWELL_OWNED(CRMF_POPOSIGNINGKEY, CRMF_POPOSIGNINGKEY_free);
int i2d_CRMF_POPOSIGNINGKEY(const CRMF_POPOSIGNINGKEY* record, uint8_t** out);
CRMF_POPOSIGNINGKEY* d2i_CRMF_POPOSIGNINGKEY(CRMF_POPOSIGNINGKEY** slot, const uint8_t** in, long length);

/// RFC 4211, 4: the alternatives of ProofOfPossession, by their tags.
enum class PopoKind : int {
  none = -1,
  ra_verified = 0,
  signature = 1,
  key_encipherment = 2,
  key_agreement = 3
};

/// All of a message but its count.
struct CertReqMsgContent {
  Owned<CRMF_CERT_REQUEST> certReq;
  PopoKind popo_kind = PopoKind::none;
  Owned<CRMF_POPOSIGNINGKEY> signature;  ///< The proof of kind `signature`; none is written while it is null.
  /// What a proof of kind `key_encipherment` or `key_agreement` holds, a SEQUENCE, as it was read; it is
  /// written back as read, and none is written while it is null.
  Owned<ASN1_TYPE> popo_value;
  Owned<Stack<ATTRIBUTE_TYPE_AND_VALUE>> regInfo;  ///< May be null; written only while it holds an entry.
};

/// RFC 4211, 3: CertReqMsg. It is counted: each holder takes a reference with `add_reference`, and
/// `CRMF_CERT_REQ_MSG_free` releases it when the last one is dropped.
struct CRMF_CERT_REQ_MSG : CertReqMsgContent {
  ReferenceCount references;
};

/// A message with a new request, and neither proof nor registration information.
CRMF_CERT_REQ_MSG* CRMF_CERT_REQ_MSG_new();
void CRMF_CERT_REQ_MSG_free(CRMF_CERT_REQ_MSG* message);
TARNWELL_OWNED(CRMF_CERT_REQ_MSG, CRMF_CERT_REQ_MSG_free);
int i2d_CRMF_CERT_REQ_MSG(const CRMF_CERT_REQ_MSG* message, uint8_t** out);
/// Filling a caller's message in place leaves its count as it was.
CRMF_CERT_REQ_MSG* d2i_CRMF_CERT_REQ_MSG(CRMF_CERT_REQ_MSG** slot, const uint8_t** in, long length);

/// One element of BER off the stream, read as `d2i_CRMF_CERT_REQ_MSG` reads it; what follows stays there.
CRMF_CERT_REQ_MSG* d2i_CRMF_CERT_REQ_MSG_bio(BIO* stream, CRMF_CERT_REQ_MSG** slot);
/// 1 when the whole DER was written, else 0.
int i2d_CRMF_CERT_REQ_MSG_bio(BIO* stream, const CRMF_CERT_REQ_MSG* message);
CRMF_CERT_REQ_MSG* d2i_CRMF_CERT_REQ_MSG_fp(FILE* file, CRMF_CERT_REQ_MSG** slot);
int i2d_CRMF_CERT_REQ_MSG_fp(FILE* file, const CRMF_CERT_REQ_MSG* message);

}  // namespace tarnwell
