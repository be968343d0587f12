/*
 * Reads an encoded certificate into an X509, splits that into the plain fields of a CERT, and
 * answers questions about its keys and signatures. CERT_read passes through CERT_read_buffer,
 * which tries the possible forms with CERT_read_bio and hands the X509 to CERT_split; fill does
 * the larger part of the split. The CERT keeps a reference to the X509, and encoding, copying and
 * signature checks go back to it, not to the split fields. A record fresh from CERT_new has no
 * X509, so those calls refuse it.
 */
#include "pki/objects/certificate.h"

#include <string>
#include <vector>

#include "frame/asn1/numbers.h"
#include "frame/encoding/armour.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "gost/evp/name_digest.h"
#include "gost/key/parameters.h"
#include "gost/key/public_key_info.h"
#include "pki/objects/reading.h"
#include "pki/print/certificate.h"

namespace tarnwell {
namespace {

// Reading and writing both take their functions from this table, so the two directions stay in
// step.
constexpr ObjectForms<X509> certificate_forms{
    .read_function = CadbFunction::CERT_read_bio,
    .from_der = d2i_X509_bio,
    .from_pem = PEM_read_bio_X509,
    .to_der = i2d_X509,
    .print = X509_print,
    .label = pem_label::certificate,
};

/// The split of a name: its entries, its line and its fingerprint.
bool split_name(const X509_NAME* name, Owned<ATTRIBUTE>& entries, Owned<BUFFER>& text,
                Owned<BUFFER>& fingerprint) {
  if (!split_entries(name, entries)) return false;
  text.reset(X509_NAME_buffer_print(name));
  fingerprint.reset(X509_NAME_finger_print(name));
  return text && fingerprint;
}

/// What follows the key in the split: all of it fails alike.
bool fill(CERT& cert, const X509& certificate, EVP_PKEY* key) {
  cert.serial.reset(ASN1_INTEGER_buffer_copy(X509_get_serialNumber(&certificate)));
  if (!cert.serial || ASN1_TIME_to_tm(X509_get0_notBefore(&certificate), &cert.not_before) == nullptr ||
      ASN1_TIME_to_tm(X509_get0_notAfter(&certificate), &cert.not_after) == nullptr) {
    return false;
  }

  const X509_NAME* subject = X509_get_subject_name(&certificate);
  const X509_NAME* issuer = X509_get_issuer_name(&certificate);
  if (!split_name(subject, cert.subject, cert.subject_text, cert.subject_fingerprint) ||
      !split_name(issuer, cert.issuer, cert.issuer_text, cert.issuer_fingerprint)) {
    return false;
  }
  // A test of this field must compare with 1, for -1 also counts as true. Only the names are
  // compared; CERT_is_self_signed checks the signature as well.
  cert.self_issued = ::X509_NAME_cmp(subject, issuer) == 0 ? 1 : -1;

  Owned<V3EXTS> entries;
  if (!split_extensions(
          X509_get0_extensions(&certificate), [&] { return V3EXT_X509_EXTENSIONS_parse(&certificate); },
          entries, cert.extensions)) {
    return false;
  }
  // This points into cert.extensions, so it is set after the split has filled that stack and holds
  // only as long as the stack does.
  cert.key_usage_period = key_usage_period_of(cert.extensions.get());
  cert.key_fingerprint.reset(EVP_PKEY_get_finger_print(key));
  return cert.key_fingerprint != nullptr;
}

}  // namespace

CERT::~CERT() {
  // For a path A, B, C, destroying A takes B out; moving C out of B then frees B with an empty
  // link, so its own destructor finds nothing to follow and the depth does not grow.
  Owned<CERT> link = std::move(issuer_certificate);
  while (link) link = std::move(link->issuer_certificate);
}

CERT* CERT_new() { return new CERT; }

void CERT_clean(CERT* cert) {
  if (cert == nullptr) return;
  // Taken out first, since the assignment below would free the chain with the other fields.
  Owned<CERT> issuer = std::move(cert->issuer_certificate);
  *cert = CERT{};
  // A fresh CERT has -1 in these two, while a cleaned one must have 0.
  cert->self_issued = 0;
  cert->validity = 0;
  cert->issuer_certificate = std::move(issuer);
}

void CERT_free(CERT* cert) { delete cert; }

CERT* CERT_split(X509* certificate, int /*unused*/) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_split};
  if (certificate == nullptr || certificate->cert_info == nullptr) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  Owned<CERT> cert{CERT_new()};
  // The record's own reference; the caller keeps its own.
  cert->certificate = share(certificate);
  // The same in every build, however large the INTEGER.
  cert->version = certificate->cert_info->version == nullptr ? 0 : int_of(certificate->cert_info->version);
  cert->key_algorithm = OBJ_obj2nid(X509_get_X509_PUBKEY(certificate)->algor->algorithm);
  cert->signature_algorithm = X509_get_signature_nid(certificate);

  // The key is decoded before the rest because fill needs it for the fingerprint; a key that
  // cannot be decoded ends the split here, and the partly filled record is freed.
  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate)};
  if (!key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  cert->key_bits = EVP_PKEY_bits(key.get());
  cert->parameters_missing = EVP_PKEY_missing_parameters(key.get());

  if (!fill(*cert, *certificate, key.get())) return fail(Lib::cadb, Lib::cadb);
  return cert.release();
}

X509* CERT_read_bio(Format format, BIO* stream) { return read_in_form(certificate_forms, format, stream); }

CERT* CERT_read_buffer(Format format, const void* bytes, int length, int split_argument) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_read_buffer};
  if (bytes == nullptr || length < 0) return fail(Reason::internal_error, Lib::cadb);
  const ByteView input = bytes_at(bytes, length);

  // Detection tries bare base64 last, in the armour that the PEM reader needs.
  std::vector<Attempt> attempts = attempts_of(format, input);
  // Declared outside the branch because the attempt refers to its bytes, which must last until
  // read_first is done.
  std::string block;
  if (format == Format::detect) {
    block = armoured(input, pem_label::certificate, "\n");
    attempts.push_back({Format::pem, bytes_of(block)});
  }
  Owned<CERT> cert = read_first(attempts, CERT_read_bio,
                                [&](X509* certificate) { return CERT_split(certificate, split_argument); });
  if (!cert) return fail(Lib::cadb);
  return cert.release();
}

CERT* CERT_read(const void* bytes, int length) { return CERT_read_buffer(Format::detect, bytes, length, -1); }

BUFFER* CERT_get(const CERT* cert, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_get};
  if (cert == nullptr || !cert->certificate) return fail(Reason::internal_error, Lib::cadb);
  BUFFER* encoded = written_in_form(certificate_forms, *cert->certificate, format);
  if (encoded == nullptr) return fail(Lib::cadb);
  return encoded;
}

CERT* CERT_dup(const CERT* cert) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_split};
  if (cert == nullptr) return fail(Reason::internal_error);

  const Owned<BUFFER> der{CERT_get(cert, Format::der)};
  if (!der) return fail(Reason::internal_error);
  // Going through DER gives the copy an X509 of its own instead of a second reference to this one.
  return CERT_read(der->data, der->length);
}

int CERT_is_self_signed(const CERT* cert) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_is_self_signed};
  if (cert == nullptr || !cert->certificate) return fail(Reason::internal_error);
  const X509* certificate = cert->certificate.get();
  if (::X509_NAME_cmp(X509_get_subject_name(certificate), X509_get_issuer_name(certificate)) != 0) {
    return fail(Reason::internal_error);
  }

  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate)};
  if (!key) return fail(CadbReason::unable_to_get_public_key);
  // Equal names alone are not enough: a certificate issued by the same authority under another of
  // its keys passes the comparison above and fails here.
  if (X509_verify(certificate, key.get()) != 1) return fail(Reason::internal_error);
  return 1;
}

int CERT_is_private_key_valid(const CERT* cert) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_is_private_key_valid};
  if (cert == nullptr) return fail(Reason::internal_error);
  const CADB_PKEY_USAGE_PERIOD* period = cert->key_usage_period;
  if (period == nullptr) return 1;

  tm now{};
  get_gmtm(&now);
  // Both bounds are inclusive: a present equal to one compares as 0 and passes.
  if (period->notBefore && tm_comp(&now, period->notBefore.get()) < 0) {
    return fail(CadbReason::private_key_not_yet_valid);
  }
  if (period->notAfter && tm_comp(&now, period->notAfter.get()) > 0) {
    return fail(CadbReason::private_key_no_longer_valid);
  }
  return 1;
}

int CERT_PKEY_is_pair(const CERT* cert, const PKEY* key) {
  if (cert == nullptr || !cert->certificate || key == nullptr || !key->key) return 0;
  // A mismatch is an answer and not an error, so whatever the check queues is dropped again.
  const ErrorMark mark;
  const int paired = X509_check_private_key(cert->certificate.get(), key->key.get());
  mark.restore();
  return paired == 1;
}

int CERT_verify_by_CERT(const CERT* cert, const CERT* issuer) {
  if (cert == nullptr || !cert->certificate || issuer == nullptr || !issuer->certificate) return 0;
  const ErrorMark mark;
  const Owned<EVP_PKEY> key{X509_get_pubkey(issuer->certificate.get())};
  // X509_verify can return a negative value on error, so only 1 counts. Names, dates and
  // extensions play no part in this answer.
  const int verified = key && X509_verify(cert->certificate.get(), key.get()) == 1;
  mark.restore();
  return verified;
}

}  // namespace tarnwell
