// CRMF, one CRMF certificate request message (RFC 4211, 3) with two faces: a builder that fills the
// message's certificate template and proof of possession and gives its DER, and a reader that splits a
// message into plain fields, as PKCS10 splits a request, and checks a signature proof.
//
// A message is read and split when its proof of possession does NOT verify: `CRMF_read` and `CRMF_split`
// succeed all the same and say so only in `pop_result`. Whoever issues a certificate from the template
// checks `pop_kind` and `pop_result` first; the issuing code does not.
//
// The record holds one reference to its message, which others (a CMC tagged request) may share. One caller
// uses a record at a time.
#pragma once

#include <cstdint>
#include <ctime>

#include "frame/base/buffer.h"
#include "frame/text/attribute.h"
#include "keystore/key/summary.h"
#include "pki/crmf/message.h"
#include "pki/decomposed/extension.h"
#include "pki/decomposed/values.h"
#include "pki/extensions/list.h"
#include "pki/objects/certificate.h"
#include "pki/objects/request.h"

namespace tarnwell {

struct CRMF {
  int64_t certReqId = 0;  ///< RFC 5272 lets it reach 2^32 - 1.
  int version = -1;       ///< Of the template; -1 when absent.
  Nid key_algorithm = Nid::undef;
  int key_bits = 0;
  Nid signing_algorithm = Nid::undef;  ///< The template's signingAlg, or `Nid::undef`.
  PopoKind pop_kind = PopoKind::none;
  int pop_result = -1;   ///< Of a signature proof: 1 valid, 0 invalid, -1 not checked or not checkable.
  Owned<BUFFER> serial;  ///< The magnitude of serialNumber, big-endian, without its sign.
  OwnedTime not_before;  ///< UTC.
  OwnedTime not_after;
  Owned<ATTRIBUTE> subject;  ///< In the output character set; null when absent or empty.
  Owned<ATTRIBUTE> issuer;
  Owned<Stack<CADB_V3EXT>> decomposed_extensions;  ///< Null when the template has none.
  Owned<V3EXTS> extensions;
  Shared<CRMF_CERT_REQ_MSG> message;
  Owned<BUFFER> fingerprint;  ///< `EVP_PKEY_get_finger_print` of the template's key, and so REVERSED.
};

/// A record with a new empty message; all else as the members say.
CRMF* CRMF_new();
/// Frees all that the record holds, its reference to the message too, and zeroes it: version, POP kind
/// and POP result included. Null is ignored.
void CRMF_clean(CRMF* record);
/// Null is ignored.
void CRMF_free(CRMF* record);
TARNWELL_OWNED(CRMF, CRMF_free);

// The setters fill the message's template, mark the request's kept bytes stale and leave the split members
// of the record as they are. 1, or 0 with entries closed by (66, function, 77); what they placed in the
// template before a failure stays.

/// certReqId := `id`.
int CRMF_set_id(CRMF* record, int64_t id);
/// A copy of the name.
int CRMF_set_subject(CRMF* record, const X509_NAME* name);
int CRMF_set_issuer(CRMF* record, const X509_NAME* name);
/// A new validity from `not_before`, or the present when it is null, to `not_after`, or when that is null
/// `days` after the start. Each is a UTCTime from 1950 to 2049 and a GeneralizedTime for other years
/// (RFC 5280, 4.1.2.5); a time that neither can hold gives reason 13.
int CRMF_set_validity(CRMF* record, const tm* not_before, const tm* not_after, int days);
/// The bytes read as an unsigned big-endian number: leading zero bytes vanish and it is never negative.
int CRMF_set_serial(CRMF* record, const BUFFER* serial);
/// Issues each entry of the list into the template (pki/extensions/list.h), with the certificate of
/// `issuer`, when there is one, as the context's issuer; an empty list succeeds at once.
int CRMF_set_extensions(CRMF* record, const V3EXTS* extensions, const CERT* issuer);
/// The public key of the request, or of the key, written with its parameters as `save_parameters` says, and
/// always for DSA; the key itself keeps its own setting.
int CRMF_set_pubkey_PKCS10(CRMF* record, const PKCS10* request, int save_parameters);
int CRMF_set_pubkey_PKEY(CRMF* record, const PKEY* key, int save_parameters);

/// A new POPOSigningKey without poposkInput as the message's proof: the private key signs the DER of certReq
/// (RFC 4211, 4.1) with the digest that `EVP_PKEY_fix_digest` takes for the key and `digest`. Set the
/// template first: a later change leaves the proof stale.
int CRMF_sign(CRMF* record, const PKEY* key, Nid digest);

/// Makes the proof raVerified, releasing any other; 0 for a null record, without an entry.
int CRMF_set_pop_ra_verified(CRMF* record);

/// A new buffer with the DER of the message, a request read coming back in the bytes it was read from; null
/// for a null record or one without a message.
BUFFER* CRMF_get(const CRMF* record);

/// A new record holding a reference of its own to the message, split into the members; its signature
/// proof is checked under the template's key, whose entries are then dropped. Null without an entry for a
/// null message and one without a template; null with entries closed by (66, 247, 66) for a key that does
/// not decode (124), a certReqId that an `int64_t` cannot hold, extensions that do not decode, a signature
/// proof without a key and a proof of kind `key_encipherment` or `key_agreement`. The second argument is not
/// used.
CRMF* CRMF_split(CRMF_CERT_REQ_MSG* message, int unused);

/// One DER message off the stream; null with the decoder's entries and (66, 248, 13).
CRMF_CERT_REQ_MSG* CRMF_CERT_REQ_MSG_read_bio(BIO* stream);

/// The message in the `length` bytes, split; the record holds the only reference to it. Null bytes give null
/// without an entry; any failure closes with (66, 249, 66).
CRMF* CRMF_read(const void* bytes, int length);

/// Signs the DER of certReq into the message's POPOSigningKey, which must be its proof and have no
/// poposkInput (a proof over that is not made here). The signature's length, or 0 with an entry.
int CRMF_CERT_REQ_MSG_sign(CRMF_CERT_REQ_MSG* message, const EVP_PKEY* key, const EVP_MD* digest);

/// The message's signature proof over the DER of certReq, as it was read: 1 valid, 0 invalid, -1 when it
/// cannot be checked, as for a message whose proof is of another kind or carries poposkInput. An entry
/// unless 1.
int CRMF_CERT_REQ_MSG_verify(const CRMF_CERT_REQ_MSG* message, const EVP_PKEY* key);

}  // namespace tarnwell
