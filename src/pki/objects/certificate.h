// CERT, a certificate (RFC 5280, 4.1) split into plain fields: numbers, bytes, times in `tm`, names as
// ATTRIBUTE chains and texts, and decomposed extensions, so that callers read it without ASN.1.
//
// It keeps the X509 it was split from. Path verification hangs on it the issuer's CERT, the issuer's CRL and
// the problems it met. A CERT belongs to one caller at a time; the X509 inside may be shared.
#pragma once

#include <ctime>

#include "frame/base/buffer.h"
#include "frame/base/format.h"
#include "frame/base/shared.h"
#include "frame/text/attribute.h"
#include "keystore/key/summary.h"
#include "pki/decomposed/extension.h"
#include "pki/objects/verify_error.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

struct CERT;
/// Frees the record with its whole issuer chain; null is ignored.
void CERT_free(CERT* cert);
TARNWELL_OWNED(CERT, CERT_free);
TARNWELL_STACK(CERT);

struct CRL;
void CRL_free(CRL* crl);
TARNWELL_OWNED(CRL, CRL_free);

/// What path verification checks of the extensions: by default all, and no key usage is required.
struct CERT_EXTENSION_CHECKS {
  int enabled = 1;
  int required_key_usage = 0;  ///< keyUsage bits that the end certificate must carry, bit 0 digitalSignature.
};

struct CERT {
  CERT() = default;
  CERT(const CERT&) = delete;
  CERT& operator=(const CERT&) = delete;
  CERT& operator=(CERT&&) = default;
  /// Frees the issuer chain link by link: a path may be long, and the stack is not.
  ~CERT();

  int version = 0;  ///< As encoded: 0 for version 1, 2 for version 3.
  Nid key_algorithm = Nid::undef;
  int key_bits = 0;
  Nid signature_algorithm = Nid::undef;  ///< As named inside the signed part.
  int self_issued = -1;                  ///< 1 when subject and issuer are the same name, else -1.
  int parameters_missing = 0;            ///< 1 when the key lacks its domain parameters.
  Owned<BUFFER> serial;                  ///< The magnitude of serialNumber, big-endian, without its sign.
  tm not_before{};                       ///< UTC.
  tm not_after{};
  Owned<ATTRIBUTE> subject;  ///< In the output character set.
  Owned<ATTRIBUTE> issuer;
  Owned<Stack<CADB_V3EXT>> extensions;  ///< Null when the certificate has none.

  // Path verification fills these four, and the issuer CRL.
  int depth = 0;      ///< 0 for the end certificate.
  int validity = -1;  ///< -1 until verified, then 1 valid or 0 not.
  Owned<Stack<X509_VERIFY_ERROR>> errors;
  Owned<CERT> issuer_certificate;  ///< The next one up the path.

  Shared<X509> certificate;
  Owned<BUFFER> key_fingerprint;  ///< `EVP_PKEY_get_finger_print`, and so REVERSED.
  Owned<BUFFER> subject_text;     ///< `X509_NAME_buffer_print`.
  Owned<BUFFER> issuer_text;
  Owned<CRL> issuer_crl;              ///< The issuer's CRL that path verification chose.
  Owned<BUFFER> subject_fingerprint;  ///< `X509_NAME_finger_print` of the DER name.
  Owned<BUFFER> issuer_fingerprint;
  const CERT_EXTENSION_CHECKS* extension_checks = nullptr;   ///< Not owned; null means the defaults.
  const CADB_PKEY_USAGE_PERIOD* key_usage_period = nullptr;  ///< Inside `extensions`, or null.
};

/// An empty record: self-issued and validity -1, all else zero or none.
CERT* CERT_new();

/// Frees all that the record holds and zeroes it, self-issued and validity included, but for the issuer
/// certificate, which stays linked. Null is ignored.
void CERT_clean(CERT* cert);

/// A new record holding a reference of its own to `certificate`; null with entries on failure. One
/// extension that does not decode, a name character that CP1251 lacks or a key of a type or curve that is
/// not known makes the whole certificate unreadable (the last with reason 124). The second argument is not
/// used.
CERT* CERT_split(X509* certificate, int unused);

/// One certificate off the stream, as DER (`Format::der`) or PEM; no other format.
X509* CERT_read_bio(Format format, BIO* stream);

/// A certificate from `length` bytes of DER, PEM or, with `Format::detect`, any of those and bare base64.
/// Detection clears the thread's error queue after each form that does not read, the last included, so a
/// failure leaves only the split's entries, if any, and this function's own. An encrypted PEM block always
/// fails: no password is asked for. `split_argument` goes to the split.
CERT* CERT_read_buffer(Format format, const void* bytes, int length, int split_argument);

/// `CERT_read_buffer` with `Format::detect`.
CERT* CERT_read(const void* bytes, int length);

/// A new buffer: `Format::pem` under the label "CERTIFICATE", `Format::text` as `X509_print` writes it, and
/// the DER for any other format. The signed part is the one that was read.
BUFFER* CERT_get(const CERT* cert, Format format);

/// The certificate read back from its DER; the chain, the CRL and the results of verification are not
/// copied.
CERT* CERT_dup(const CERT* cert);

/// 1 when subject and issuer are the same name and the certificate's own key verifies its signature; else
/// 0 with an entry.
int CERT_is_self_signed(const CERT* cert);

/// 1 when the present lies in the privateKeyUsagePeriod (RFC 3280, 4.2.1.4), or there is none; an absent
/// bound sets no limit. Else 0 with an entry.
int CERT_is_private_key_valid(const CERT* cert);

/// 1 when the private key goes with the certificate's public key, else 0; no entry.
int CERT_PKEY_is_pair(const CERT* cert, const PKEY* key);

/// 1 when the key of `issuer` verifies the signature of `cert`, else 0; no entry.
int CERT_verify_by_CERT(const CERT* cert, const CERT* issuer);

}  // namespace tarnwell
