// The records of the time-stamp protocol (RFC 3161, 2.4) in plain fields, and their DER.
//
// Every value is one of libcrypto's ASN.1 value objects, owned by its field; an absent optional field is
// null. The codecs are written by hand, not by the template engine, because they take what its decoders
// refuse: outer SEQUENCEs of indefinite length, TSTInfo of any version, an Accuracy of 0 milliseconds.
// Encoders write definite-length DER; each decoder reads exactly one element within the length it is given
// and never writes into its input.
//
// The codecs follow the library's convention: `i2d_X` returns the encoded length, 0 for null, and when `out`
// is given writes there and advances it; `d2i_X` fills `*slot` when that holds a record, else makes one, and
// advances `*in` only on success. A failure pushes one entry of Lib::asn1 with the type's function code
// (Asn1Function) and the reason of the reading: 4 "nested asn1 error", 5 "bad asn1 object header" or 9
// "missing asn1 eos"; a record it made is freed, one that the caller passed is left to the caller.
#pragma once

#include <cstdint>

#include "frame/base/shared.h"
#include "gost/evp/digest.h"
#include "ossl/libcrypto.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {

struct TIME_STAMP_TOKEN;
/// In tsp/token.h.
void TIME_STAMP_TOKEN_free(TIME_STAMP_TOKEN* token);
TARNWELL_OWNED(TIME_STAMP_TOKEN, TIME_STAMP_TOKEN_free);

/// libcrypto frees a list of strings only item by item.
inline void free_strings(STACK_OF(ASN1_UTF8STRING) * strings) {
  sk_ASN1_UTF8STRING_pop_free(strings, ::ASN1_UTF8STRING_free);
}
TARNWELL_OWNED(STACK_OF(ASN1_UTF8STRING), free_strings);

// RFC 3161: MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, hashedMessage OCTET STRING }
struct MESSAGE_IMPRINT {
  Owned<X509_ALGOR> hash_algorithm;         ///< Null until an algorithm is chosen.
  Owned<ASN1_OCTET_STRING> hashed_message;  ///< Null until a hash is set.
  EVP_MD_CTX digest;                        ///< The running digest; no digest record until chosen.
  ReferenceCount references;
};

/// No algorithm, no hash, an empty digest, one reference; null after (asn1, 103, 33).
MESSAGE_IMPRINT* MESSAGE_IMPRINT_new();
/// Drops one reference; the last wipes the running digest and frees all. Null is ignored.
void MESSAGE_IMPRINT_free(MESSAGE_IMPRINT* imprint);
TARNWELL_OWNED(MESSAGE_IMPRINT, MESSAGE_IMPRINT_free);
/// Writes the members it has: 30 00 for an imprint without algorithm and hash.
int i2d_MESSAGE_IMPRINT(const MESSAGE_IMPRINT* imprint, uint8_t** out);
MESSAGE_IMPRINT* d2i_MESSAGE_IMPRINT(MESSAGE_IMPRINT** slot, const uint8_t** in, long length);

// RFC 3161: TimeStampReq ::= SEQUENCE { version INTEGER { v1(1) }, messageImprint MessageImprint,
//   reqPolicy TSAPolicyId OPTIONAL, nonce INTEGER OPTIONAL, certReq BOOLEAN DEFAULT FALSE,
//   extensions [0] IMPLICIT Extensions OPTIONAL }
struct TIME_STAMP_REQ {
  Owned<ASN1_INTEGER> version;  ///< 1 when made; a decoded request has 1.
  Shared<MESSAGE_IMPRINT> message_imprint;
  Owned<ASN1_OBJECT> policy;
  Owned<ASN1_INTEGER> nonce;
  int32_t cert_req = 0;  ///< 255 TRUE, 0 FALSE; a decoded BOOLEAN keeps its content octet.
  Owned<STACK_OF(X509_EXTENSION)> extensions;
};

/// Version 1 and nothing else; null after (asn1, 101, 33).
TIME_STAMP_REQ* TIME_STAMP_REQ_new();
void TIME_STAMP_REQ_free(TIME_STAMP_REQ* request);
TARNWELL_OWNED(TIME_STAMP_REQ, TIME_STAMP_REQ_free);
/// certReq is written only when TRUE, the extensions only when there are some.
int i2d_TIME_STAMP_REQ(const TIME_STAMP_REQ* request, uint8_t** out);
/// A version other than 1 fails, with an entry of reason 13 before the decoder's own.
TIME_STAMP_REQ* d2i_TIME_STAMP_REQ(TIME_STAMP_REQ** slot, const uint8_t** in, long length);

// RFC 3161: PKIStatusInfo ::= SEQUENCE { status PKIStatus, statusString PKIFreeText OPTIONAL,
//   failInfo PKIFailureInfo OPTIONAL }
struct PKI_STATUS_INFO {
  Owned<ASN1_INTEGER> status;  ///< Made empty: it reads as 0 until a value is set.
  /// UTF8Strings; the list is made by the first string added, and an empty one is written as 30 00.
  Owned<STACK_OF(ASN1_UTF8STRING)> status_strings;
  Owned<ASN1_BIT_STRING> fail_info;
};

/// An empty status and nothing else; null after (asn1, 107, 33).
PKI_STATUS_INFO* PKI_STATUS_INFO_new();
void PKI_STATUS_INFO_free(PKI_STATUS_INFO* info);
TARNWELL_OWNED(PKI_STATUS_INFO, PKI_STATUS_INFO_free);
int i2d_PKI_STATUS_INFO(const PKI_STATUS_INFO* info, uint8_t** out);
PKI_STATUS_INFO* d2i_PKI_STATUS_INFO(PKI_STATUS_INFO** slot, const uint8_t** in, long length);

// RFC 3161: TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken TimeStampToken OPTIONAL }
struct TIME_STAMP_RESP {
  Owned<PKI_STATUS_INFO> status;
  /// The whole encoding of the token's ContentInfo, written out as it is kept. A decoded response keeps
  /// the token re-encoded by `i2d_PKCS7`, the form that `TIME_STAMP_RESP_set_token` is given.
  Owned<ASN1_STRING> token;
  /// Made by `TIME_STAMP_RESP_decode` only; one reference.
  Owned<TIME_STAMP_TOKEN> decoded_token;
};

/// A new status and no token; null after (asn1, 105, 33).
TIME_STAMP_RESP* TIME_STAMP_RESP_new();
void TIME_STAMP_RESP_free(TIME_STAMP_RESP* response);
TARNWELL_OWNED(TIME_STAMP_RESP, TIME_STAMP_RESP_free);
int i2d_TIME_STAMP_RESP(const TIME_STAMP_RESP* response, uint8_t** out);
/// The token is parsed as a ContentInfo (messages/pkcs7/record.h) and kept re-encoded; it is not decoded
/// as a token here.
TIME_STAMP_RESP* d2i_TIME_STAMP_RESP(TIME_STAMP_RESP** slot, const uint8_t** in, long length);

// RFC 3161: Accuracy ::= SEQUENCE { seconds INTEGER OPTIONAL, millis [0] INTEGER (1..999) OPTIONAL,
//   micros [1] INTEGER (1..999) OPTIONAL }   -- in a module of IMPLICIT tags
struct ACCURACY {
  Owned<ASN1_INTEGER> seconds;
  Owned<ASN1_INTEGER> millis;
  Owned<ASN1_INTEGER> micros;
};

/// All three absent; null after (asn1, 111, 33).
ACCURACY* ACCURACY_new();
void ACCURACY_free(ACCURACY* accuracy);
TARNWELL_OWNED(ACCURACY, ACCURACY_free);
int i2d_ACCURACY(const ACCURACY* accuracy, uint8_t** out);
/// millis or micros above 999 fails; 0 and below are read (the setter refuses them).
ACCURACY* d2i_ACCURACY(ACCURACY** slot, const uint8_t** in, long length);

// RFC 3161: TSTInfo ::= SEQUENCE { version INTEGER { v1(1) }, policy TSAPolicyId,
//   messageImprint MessageImprint, serialNumber INTEGER, genTime GeneralizedTime,
//   accuracy Accuracy OPTIONAL, ordering BOOLEAN DEFAULT FALSE, nonce INTEGER OPTIONAL,
//   tsa [0] GeneralName OPTIONAL, extensions [1] IMPLICIT Extensions OPTIONAL }
struct TST_INFO {
  Owned<ASN1_INTEGER> version;  ///< 1 when made; a decoded one keeps any value.
  Owned<ASN1_OBJECT> policy;
  Shared<MESSAGE_IMPRINT> message_imprint;
  Owned<ASN1_INTEGER> serial_number;
  Owned<ASN1_GENERALIZEDTIME> gen_time;
  Owned<ACCURACY> accuracy;
  int32_t ordering = 0;  ///< 255 TRUE, 0 FALSE; a decoded BOOLEAN keeps its content octet.
  Owned<ASN1_INTEGER> nonce;
  Owned<GENERAL_NAME> tsa;  ///< Written as [0] EXPLICIT.
  Owned<STACK_OF(X509_EXTENSION)> extensions;
  ReferenceCount references;
};

/// Version 1 and nothing else, one reference; null after (asn1, 109, 33).
TST_INFO* TST_INFO_new();
/// Drops one reference; the last frees every field. Null is ignored.
void TST_INFO_free(TST_INFO* info);
TARNWELL_OWNED(TST_INFO, TST_INFO_free);
int i2d_TST_INFO(const TST_INFO* info, uint8_t** out);
/// The [0] of tsa may have either length form.
TST_INFO* d2i_TST_INFO(TST_INFO** slot, const uint8_t** in, long length);

}  // namespace tarnwell
