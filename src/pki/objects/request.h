// PKCS10, a certification request (RFC 2986) split into plain fields, as CERT splits a certificate: the key's
// type and size, the subject and the attributes as ATTRIBUTE chains, the extensions asked for decomposed, the
// fingerprints, and what came of checking the request's signature with its own key.
//
// It keeps the X509_REQ it was split from. A request whose signature is bad is still split when its key is
// sound: the caller reads `signature_status`. One caller uses a record at a time.
#pragma once

#include "frame/base/flags.h"
#include "pki/extensions/list.h"
#include "pki/objects/certificate.h"
#include "pki/x509/request.h"

namespace tarnwell {

/// How a request was read.
enum class RequestKind : int {
  none = 0,
  encoded = 2,  ///< Read as DER or PEM, or made here.
  msie = 3,     ///< Read as bare base64, the form in which Microsoft's enrolment controls give it.
};

enum class RequestFlag : int {
  none = 0,
  /// Before it signs, a token key that can digest is shown the DER of the request info.
  digest_on_token = 0x01,
};
TARNWELL_FLAGS(RequestFlag);

struct PKCS10 {
  RequestKind kind = RequestKind::none;
  int version = 0;  ///< As encoded; only 0 (version 1) is split.
  Nid key_algorithm = Nid::undef;
  int key_bits = 0;
  Nid signature_algorithm = Nid::undef;
  int signature_status = -1;            ///< Under the request's own key: 1 good, 0 bad, -1 not checked.
  Owned<ATTRIBUTE> subject;             ///< In the output character set; null for an empty subject.
  Owned<ATTRIBUTE> attributes;          ///< All but the extensionRequest, which gives `extensions`.
  Owned<Stack<CADB_V3EXT>> extensions;  ///< Null when the request asks for none.
  Shared<X509_REQ> request;
  Owned<BUFFER> key_fingerprint;      ///< `EVP_PKEY_get_finger_print`, and so REVERSED.
  Owned<BUFFER> subject_fingerprint;  ///< `X509_NAME_finger_print` of the DER subject.
  const CADB_PKEY_USAGE_PERIOD* key_usage_period = nullptr;  ///< Inside `extensions`, or null.
};

/// An empty record, with signature status -1.
PKCS10* PKCS10_new();
/// Frees all that the record holds and zeroes it, the signature status included. Null is ignored.
void PKCS10_clean(PKCS10* record);
/// Null is ignored.
void PKCS10_free(PKCS10* record);
TARNWELL_OWNED(PKCS10, PKCS10_free);

/// A new record holding a reference of its own to `request`, or null: without an entry for a null request,
/// with entries for a version other than 0, a key that cannot be decoded, extensions that do not decode, and
/// a signature that does not verify under a key that fails the full check (`EVP_PKEY_is_pubkey_valid`). The
/// request info's extension list is filled from the extensionRequest attribute. The thread's error queue is
/// cleared after the signature check. The second argument is not used.
PKCS10* PKCS10_split(X509_REQ* request, int unused);

// The request's signature under another key: 1 good, 0 bad, -1 when it cannot be checked; 0 when an
// argument, the request or the key is missing, or the record was neither read nor made.
int PKCS10_verify_by_CERT(const PKCS10* record, const CERT* cert);
int PKCS10_verify_by_PKCS10(const PKCS10* record, const PKCS10* other);
int PKCS10_verify_by_PKEY(const PKCS10* record, const PKEY* key);

/// One request off the stream, as DER (`Format::der`) or PEM; no other format.
X509_REQ* PKCS10_read_bio(Format format, BIO* stream);

/// A request of kind `RequestKind::encoded` from `length` bytes of DER, PEM or, with `Format::detect`,
/// either. When the form asked for gives no record, the bytes are read as bare base64, and a record read so
/// is of kind `RequestKind::msie`. The thread's error queue is cleared after each failed attempt, so a
/// failure leaves the entries of the last. Null bytes give null without an entry. `split_argument` goes to
/// the split.
PKCS10* PKCS10_read_buffer(Format format, const void* bytes, int length, int split_argument);

/// A request of kind `RequestKind::msie` from `length` bytes of bare base64 (0: up to the first zero byte),
/// in lines or in one. It is read once, as a PEM block around the text; nothing else is tried.
PKCS10* PKCS10_MSIE_read_buffer(const void* text, int length, int split_argument);
PKCS10* PKCS10_MSIE_read(const void* text, int length);

/// The most tolerant reader: `PKCS10_read_buffer` with `Format::detect`, then the bytes as bare base64, then
/// both again on a copy that keeps only the characters of base64 and line ends, so that base64 pasted with
/// blanks or quotes between its lines reads.
PKCS10* PKCS10_read(const void* bytes, int length);

/// A new buffer: `Format::pem` under the label "CERTIFICATE REQUEST", `Format::text` as `X509_REQ_print`
/// writes it, `Format::base64` the DER in base64 on one line, and the DER for any other format. The signed
/// part is the one that was read.
BUFFER* PKCS10_get(const PKCS10* record, Format format);

/// A new request for the public key of `key`, signed by the private key of `signer` or, when that is null
/// or `key` itself, of `key`, and read back from its DER: its signature status tells which it was. The
/// subject is a copy of `subject`, or empty; each node of `attributes` becomes an attribute of its NID and
/// string type; `extensions` are issued (pki/extensions/list.h) into one extensionRequest attribute. The key
/// is written as `save_parameters` says (always with its parameters for DSA); the key itself keeps its own
/// setting. The digest is the one that `EVP_PKEY_fix_digest` takes for the signer and `digest`. Null with
/// entries on failure.
PKCS10* PKCS10_make(const X509_NAME* subject, const PKEY* key, const PKEY* signer, Nid digest,
                    const ATTRIBUTE* attributes, const V3EXTS* extensions, int save_parameters,
                    RequestFlag flags);

/// 1 when the public key of the request is that of the certificate, with the same parameters, else 0; no
/// entry.
int CERT_PKCS10_is_pair(const CERT* cert, const PKCS10* record);

/// 1 when the key holds the request's public value (`EVP_PKEY_cmp`), else 0; no entry.
int PKEY_PKCS10_is_pair(const PKEY* key, const PKCS10* record);

}  // namespace tarnwell
