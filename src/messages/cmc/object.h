// CMP, one CMC message body (RFC 2797, 3.2 and 3.4) as plain values: tagged PKCS #10 and CRMF requests and
// the controls of a PKIData or a ResponseBody. `CMP_get` writes the body's DER; `CMP_split` and `CMP_read`
// turn a body back into plain values. The caller carries the DER as the content of a CMS signedData; this
// object neither signs nor sends.
//
// Each control holds a value of the one type that its NID gives it: `CMP_STATUS` for
// `Nid::cmc_status_info`, `CMP_REVREQ` for `cmc_revoke_request`, and a `BUFFER` for `cmc_transaction_id`,
// `cmc_reg_info`, `cmc_response_info` and any other NID; a value of another type is refused. Texts are
// CP1251 here and UTF-8 on the wire; serials and transaction ids are unsigned big-endian octets.
//
// Failures push (66, function, reason) and a closing entry under the same function. One caller uses an
// object at a time; the bodies, CRMF messages and PKCS #10 requests it shares with others are counted.
#pragma once

#include <cstdint>
#include <variant>

#include "frame/base/buffer.h"
#include "frame/base/shared.h"
#include "messages/cmc/body.h"
#include "messages/crmf/request.h"
#include "pki/objects/request.h"

namespace tarnwell {

TARNWELL_STACK(CRMF);

/// A BodyPartID or a certReqId: RFC 5272 lets it reach 2^32 - 1.
inline constexpr int64_t max_body_part_id = 0xFFFFFFFF;

/// TaggedCertificationRequest as plain values.
struct CMP_TCERTREQ {
  int64_t bodyPartID = 0;
  Owned<PKCS10> request;
};

CMP_TCERTREQ* CMP_TCERTREQ_new();
void CMP_TCERTREQ_free(CMP_TCERTREQ* record);
TARNWELL_OWNED(CMP_TCERTREQ, CMP_TCERTREQ_free);

/// TaggedRequest as plain values: the member of `kind` is set, the other is null.
struct CMP_TREQ {
  TaggedRequestKind kind = TaggedRequestKind::none;
  Owned<CMP_TCERTREQ> pkcs10;  ///< Of kind `tcr`.
  Owned<CRMF> crmf;            ///< Of kind `crm`.
};

CMP_TREQ* CMP_TREQ_new();
void CMP_TREQ_free(CMP_TREQ* record);
TARNWELL_OWNED(CMP_TREQ, CMP_TREQ_free);
TARNWELL_STACK(CMP_TREQ);

/// CMCStatusInfo as plain values, naming a single body part.
struct CMP_STATUS {
  int status = 0;
  int64_t bodyList = 0;
  Owned<BUFFER> statusString;  ///< CP1251, or null.
  int failInfo = -1;           ///< -1: none, as for a pendInfo.
};

CMP_STATUS* CMP_STATUS_new();
void CMP_STATUS_free(CMP_STATUS* record);
TARNWELL_OWNED(CMP_STATUS, CMP_STATUS_free);

/// RevRequest as plain values.
struct CMP_REVREQ {
  Owned<X509_NAME> issuer;
  Owned<BUFFER> serial;        ///< Unsigned big-endian.
  OwnedTime invalidityDate;    ///< UTC, or null.
  int reason = 0;              ///< CRLReason (RFC 5280, 5.3.1).
  Owned<BUFFER> sharedSecret;  ///< Or null; wiped when freed.
  Owned<BUFFER> comment;       ///< CP1251, or null.
};

CMP_REVREQ* CMP_REVREQ_new();
void CMP_REVREQ_free(CMP_REVREQ* record);
TARNWELL_OWNED(CMP_REVREQ, CMP_REVREQ_free);

/// The value of a control, of the type that its NID gives it.
using CmpControlValue = std::variant<std::monostate, Owned<BUFFER>, Owned<CMP_STATUS>, Owned<CMP_REVREQ>>;

/// TaggedAttribute of one value, as a plain value.
struct CMP_TATTR {
  int64_t bodyPartID = 0;
  Nid nid = Nid::undef;
  CmpControlValue value;
};

CMP_TATTR* CMP_TATTR_new();
void CMP_TATTR_free(CMP_TATTR* record);
TARNWELL_OWNED(CMP_TATTR, CMP_TATTR_free);
TARNWELL_STACK(CMP_TATTR);

/// The body last made or read, with one reference of its own.
using CmpBody = std::variant<std::monostate, Shared<CMP_PKI_DATA>, Shared<CMP_RESPONSE_BODY>>;

struct CMP {
  Nid kind = Nid::undef;  ///< `Nid::pki_data`, `Nid::response_body`, or `Nid::undef` when made.
  Owned<Stack<CMP_TREQ>> requests;
  Owned<Stack<CMP_TATTR>> controls;
  CmpBody body;
};

CMP* CMP_new();
/// Null is ignored.
void CMP_free(CMP* object);
TARNWELL_OWNED(CMP, CMP_free);

// The pushes take the record that `*value` names and set `*value` to null; on failure it stays the caller's.
// 1, or 0 with entries closed by (66, function, 77).

/// Appends a request of kind `crm`.
int CMP_push_CRMF(CMP* object, CRMF** request);
/// Appends a request of kind `tcr`; `body_part_id` is 0 to 2^32 - 1.
int CMP_push_PKCS10(CMP* object, int64_t body_part_id, PKCS10** request);

/// Appends a control {`body_part_id`, `nid`, `*value`}. With `replace` the first control of the same NID is
/// released first. A value of a type that the NID does not take is refused (reason 12), as is a
/// `body_part_id` outside 0 to 2^32 - 1.
int CMP_TATTR_push(CMP* object, int64_t body_part_id, Nid nid, BUFFER** value, int replace);
int CMP_TATTR_push(CMP* object, int64_t body_part_id, Nid nid, CMP_STATUS** value, int replace);
int CMP_TATTR_push(CMP* object, int64_t body_part_id, Nid nid, CMP_REVREQ** value, int replace);

/// `CMP_TATTR_push` of a copy of the bytes. The NID is not checked against the controls that `CMP_get` can
/// write, but one that takes a record (a status or a revocation request) is refused.
int CMP_add_octet_string(CMP* object, int64_t body_part_id, Nid nid, const BUFFER* octets, int replace);
/// The transactionId, replacing an earlier one: the octets are an unsigned big-endian number.
int CMP_set_trans_id(CMP* object, int64_t body_part_id, const BUFFER* id);
/// A transactionId of 4 random octets from `RAND_bytes`, below 2^31; 0 when the generator gives none.
int CMP_set_default_trans_id(CMP* object, int64_t body_part_id);
/// Each call adds a control, kept beside the earlier ones.
int CMP_add_reg_info(CMP* object, int64_t body_part_id, const BUFFER* octets);
int CMP_add_response_info(CMP* object, int64_t body_part_id, const BUFFER* octets);

/// A cmcStatusInfo control of a new `CMP_STATUS`; `text` is zero-terminated CP1251 or null, `fail_info` -1
/// for none.
int CMP_add_status_info(CMP* object, int64_t body_part_id, int status, int64_t body_list_id, const char* text,
                        int fail_info);
/// A revokeRequest control of a new `CMP_REVREQ` with copies of the issuer, the serial's octets, the date
/// and the zero-terminated texts (without their zero byte); `secret` and `comment` may be null.
int CMP_add_rev_request(CMP* object, int64_t body_part_id, const X509_NAME* issuer, const BUFFER* serial,
                        int reason, const tm* invalidity_date, const char* secret, const char* comment);

/// A new buffer with the DER of a new PKIData (`Nid::pki_data`: controls and requests) or ResponseBody
/// (`Nid::response_body`: controls only), which becomes the object's body. Null with entries closed by
/// (66, 255, 12) for another kind, which leaves the object as it was, and for a control of a NID that has
/// no writer here or a value or request that cannot be written, after which the object holds no body.
BUFFER* CMP_get(CMP* object, Nid kind);

/// A new object holding a reference to `body`, its controls and requests split into plain values: those
/// of other NIDs are skipped, a status's pendInfo reads as failInfo -1. The kind must be that of the body.
/// Null with entries closed by (66, 257, 66). A request is read whatever its signature or proof of
/// possession: the caller checks the PKCS10's `signature_status` and the CRMF's `pop_result`.
CMP* CMP_split(CMP_PKI_DATA* body, Nid kind);
CMP* CMP_split(CMP_RESPONSE_BODY* body, Nid kind);

/// One body off the stream; null with the decoder's entries and (66, 258, 13).
CMP_PKI_DATA* CMP_PKI_DATA_read_bio(BIO* stream);
CMP_RESPONSE_BODY* CMP_RESPONSE_BODY_read_bio(BIO* stream);

/// The body of `kind` in the `length` bytes of DER, split; the object holds the only reference to it. Null
/// bytes give null without an entry; any failure closes with (66, 256, 66).
CMP* CMP_read(const void* bytes, int length, Nid kind);

}  // namespace tarnwell
