#include "pki/objects/certificate.h"

#include <string>

#include "frame/asn1/numbers.h"
#include "frame/encoding/rendering.h"
#include "frame/encoding/stream.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "gost/evp/name_digest.h"
#include "gost/key/parameters.h"
#include "gost/key/public_key_info.h"
#include "gost/pem/buffer.h"
#include "pki/print/certificate.h"

namespace tarnwell {
namespace {

/// The split of a name: its entries, its line and its fingerprint.
bool split_name(const X509_NAME* name, Owned<ATTRIBUTE>& entries, Owned<BUFFER>& text,
                Owned<BUFFER>& fingerprint) {
  entries.reset(X509_NAME_split(name));
  // An empty name splits into no entries; only a name that has some can fail.
  if (!entries && ::X509_NAME_entry_count(name) > 0) return false;
  text.reset(X509_NAME_buffer_print(name));
  fingerprint.reset(X509_NAME_finger_print(name));
  return text && fingerprint;
}

bool decompose_extensions(CERT& cert, const X509& certificate) {
  if (sk_X509_EXTENSION_num(X509_get0_extensions(&certificate)) <= 0) return true;
  const Owned<V3EXTS> entries{V3EXT_X509_EXTENSIONS_parse(&certificate)};
  if (!entries) return false;
  cert.extensions.reset(CADB_V3EXT_parse_extensions(entries.get()));
  if (!cert.extensions) return false;

  if (const CADB_V3EXT* period =
          CADB_V3EXT_ext_by_nid(cert.extensions.get(), Nid::private_key_usage_period)) {
    if (const auto* value = std::get_if<Owned<CADB_PKEY_USAGE_PERIOD>>(&period->value)) {
      cert.key_usage_period = value->get();
    }
  }
  return true;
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
  cert.self_issued = ::X509_NAME_cmp(subject, issuer) == 0 ? 1 : -1;

  if (!decompose_extensions(cert, certificate)) return false;
  cert.key_fingerprint.reset(EVP_PKEY_get_finger_print(key));
  return cert.key_fingerprint != nullptr;
}

/// A PEM block around bare base64, with the line end that the reader needs before the last line: after a
/// lone CR too.
std::string armoured(ByteView base64) {
  const std::string label = pem_label::certificate;
  std::string text = "-----BEGIN " + label + "-----\n" + std::string{text_of(base64)};
  if (base64.empty() || base64.back() != '\n') text += '\n';
  return text + "-----END " + label + "-----\n";
}

/// The three forms of detection, in their order; the first that reads ends it.
X509* detect(ByteView bytes) {
  for (const Format format : {Format::der, Format::pem}) {
    const Owned<BIO> stream = stream_of(bytes);
    if (X509* certificate = CERT_read_bio(format, stream.get())) return certificate;
    ERR_clear_error();
  }
  const std::string text = armoured(bytes);
  const Owned<BIO> stream = stream_of(bytes_of(text));
  X509* certificate = CERT_read_bio(Format::pem, stream.get());
  ERR_clear_error();
  return certificate;
}

}  // namespace

CERT::~CERT() {
  Owned<CERT> link = std::move(issuer_certificate);
  while (link) link = std::move(link->issuer_certificate);
}

CERT* CERT_new() { return new CERT; }

void CERT_clean(CERT* cert) {
  if (cert == nullptr) return;
  Owned<CERT> issuer = std::move(cert->issuer_certificate);
  *cert = CERT{};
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
  cert->certificate = share(certificate);
  // The same in every build, however large the INTEGER.
  cert->version = certificate->cert_info->version == nullptr ? 0 : int_of(certificate->cert_info->version);
  cert->key_algorithm = OBJ_obj2nid(X509_get_X509_PUBKEY(certificate)->algor->algorithm);
  cert->signature_algorithm = X509_get_signature_nid(certificate);

  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate)};
  if (!key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  cert->key_bits = EVP_PKEY_bits(key.get());
  cert->parameters_missing = EVP_PKEY_missing_parameters(key.get());

  if (!fill(*cert, *certificate, key.get())) return fail(Lib::cadb, Lib::cadb);
  return cert.release();
}

X509* CERT_read_bio(Format format, BIO* stream) {
  switch (format) {
    case Format::der: return d2i_X509_bio(stream, static_cast<X509**>(nullptr));
    case Format::pem: return PEM_read_bio_X509(stream, static_cast<X509**>(nullptr));
    default: return Failure{Lib::cadb, CadbFunction::CERT_read_bio}(CadbReason::invalid_encode_type);
  }
}

CERT* CERT_read_buffer(Format format, const void* bytes, int length, int split_argument) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_read_buffer};
  if (bytes == nullptr || length < 0) return fail(Reason::internal_error, Lib::cadb);
  const ByteView input = bytes_at(bytes, length);

  Owned<X509> certificate;
  if (format == Format::detect) {
    certificate.reset(detect(input));
  } else {
    const Owned<BIO> stream = stream_of(input);
    certificate.reset(CERT_read_bio(format, stream.get()));
  }
  CERT* cert = certificate ? CERT_split(certificate.get(), split_argument) : nullptr;
  if (cert == nullptr) return fail(Lib::cadb);
  return cert;
}

CERT* CERT_read(const void* bytes, int length) { return CERT_read_buffer(Format::detect, bytes, length, -1); }

BUFFER* CERT_get(const CERT* cert, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_get};
  if (cert == nullptr || !cert->certificate) return fail(Reason::internal_error, Lib::cadb);
  const X509* certificate = cert->certificate.get();

  BUFFER* encoded = nullptr;
  switch (format) {
    case Format::pem: encoded = x2pem(certificate, i2d_X509, pem_label::certificate); break;
    case Format::text: encoded = x2text(certificate, X509_print); break;
    default: encoded = x2der(certificate, i2d_X509);
  }
  if (encoded == nullptr) return fail(Lib::cadb);
  return encoded;
}

CERT* CERT_dup(const CERT* cert) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_split};
  if (cert == nullptr) return fail(Reason::internal_error);

  const Owned<BUFFER> der{CERT_get(cert, Format::der)};
  if (!der) return fail(Reason::internal_error);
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
  const ErrorMark mark;
  const int paired = X509_check_private_key(cert->certificate.get(), key->key.get());
  mark.restore();
  return paired == 1;
}

int CERT_verify_by_CERT(const CERT* cert, const CERT* issuer) {
  if (cert == nullptr || !cert->certificate || issuer == nullptr || !issuer->certificate) return 0;
  const ErrorMark mark;
  const Owned<EVP_PKEY> key{X509_get_pubkey(issuer->certificate.get())};
  const int verified = key && X509_verify(cert->certificate.get(), key.get()) == 1;
  mark.restore();
  return verified;
}

}  // namespace tarnwell
