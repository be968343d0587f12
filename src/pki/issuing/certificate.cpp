/*
 * Builds a certificate field by field, signs it, and returns a CERT parsed from the resulting DER.
 * The wrappers find the public key and settle the subject or issuer, then leave the work to
 * CERT_make. The order there is fixed by what depends on what: a self-issued certificate takes its
 * issuer name from its subject, extensions may be computed from the names and the public key, and
 * the signature covers everything. Helpers record the precise error, and their callers add a
 * general one after it.
 */
#include "pki/issuing/certificate.h"

#include "frame/encoding/stream.h"
#include "frame/time/calendar.h"
#include "gost/key/validation.h"
#include "pki/issuing/fields.h"

namespace tarnwell {
namespace {

/// X.509 encodes version 1 as 0 and version 3 as 2.
constexpr long version_1 = 0;
constexpr long version_3 = 2;

// A name without entries counts as missing, since a new X509 already has an empty subject and
// issuer.
bool has_entries(const X509_NAME* name) { return name != nullptr && ::X509_NAME_entry_count(name) > 0; }

/// notBefore and notAfter, as `CERT_make` says.
bool set_validity(X509& certificate, const tm* start, const tm* end, int days, const Failure& fail) {
  tm not_before{};
  if (start != nullptr) {
    not_before = *start;
  } else {
    get_gmtm(&not_before);
  }
  tm not_after = not_before;
  // The end is used when it equals the start or follows it; otherwise the days count from the
  // start, not from now. With a start of 1 March 2024 and 30 days, an end of 1 February is passed
  // over and notAfter becomes 31 March 2024.
  if (end != nullptr && tm_comp(end, &not_before) >= 0) {
    not_after = *end;
  } else {
    tm_adjust(&not_after, days, 0, 0);
  }

  // A time that cannot be encoded comes back null and is caught by the check below. The setters
  // copy, so both objects are freed here on success as well.
  const Owned<ASN1_TIME> from = issued_time(not_before);
  const Owned<ASN1_TIME> to = issued_time(not_after);
  if (!from || !to || !X509_set1_notBefore(&certificate, from.get()) ||
      !X509_set1_notAfter(&certificate, to.get())) {
    return fail(CadbReason::invalid_data);
  }
  return true;
}

/// All but the signature; `issuer` is null for a certificate that issues itself.
bool fill(X509& certificate, const X509_NAME* subject, EVP_PKEY& subject_key, const CERT* issuer,
          const tm* start, const tm* end, int days, const BUFFER& serial, int save_parameters,
          const Failure& fail) {
  // This is a starting value, which `add_extensions` raises to version 3.
  if (!X509_set_version(&certificate, version_1)) return fail(Reason::internal_error);
  // A null or empty subject is not copied. The next check then finds the new certificate's own
  // empty name, so both cases end in the same error.
  if (has_entries(subject) && !X509_set_subject_name(&certificate, subject)) {
    return fail(CadbReason::subject_is_empty);
  }
  if (!has_entries(X509_get_subject_name(&certificate))) return fail(CadbReason::subject_is_empty);

  // Without an issuer the name is read from the certificate being built, which works only because
  // its subject was set above.
  const X509_NAME* issuer_name =
      X509_get_subject_name(issuer != nullptr ? issuer->certificate.get() : &certificate);
  if (!has_entries(issuer_name) || !X509_set_issuer_name(&certificate, issuer_name)) {
    return fail(CadbReason::issuer_is_empty);
  }

  // The certificate keeps a copy, as the temporary is gone once the condition has been evaluated.
  // The bytes 01 00 give the serial number 256.
  if (!X509_set_serialNumber(&certificate, issued_serial(serial.bytes()).get())) {
    return fail(Reason::internal_error);
  }
  if (!set_validity(certificate, start, end, days, fail)) return false;

  // This object has to stay alive while X509_set_pubkey encodes the key, because the choice about
  // parameters applies only during its lifetime.
  const ParametersWritten written{subject_key, save_parameters};
  if (!X509_set_pubkey(&certificate, &subject_key)) return fail(Lib::x509);
  return true;
}

/// RFC 5280, 4.1.2.9: extensions make the certificate one of version 3.
bool add_extensions(X509& certificate, const CERT* issuer, const V3EXTS& extensions, const Failure& fail) {
  if (!X509_set_version(&certificate, version_3)) return fail(Reason::internal_error);
  X509V3_CTX context;
  X509* issuing = issuer != nullptr ? issuer->certificate.get() : &certificate;
  // A self-issued certificate fills both places, so an extension that refers to the issuer, such
  // as an authority key identifier, is derived from the certificate itself. Its subject and public
  // key must therefore be set already.
  X509V3_set_ctx(&context, issuing, &certificate, nullptr, nullptr, nullptr, 0, ExtSubject::certificate);
  if (!V3EXT_X509_add_exts(&extensions, &context, &certificate)) return fail(Lib::x509v3);
  return true;
}

// A key with a token method passes even when it has no private value of its own to show.
bool holds_private_key(const PKEY* key) {
  return key != nullptr && key->key &&
         (key->key->token_method != nullptr || has_private_value(key->key.get()));
}

/// `CERT_make` for the key that a wrapper takes, which it releases whatever comes of it.
CERT* certify(CadbFunction function, Owned<EVP_PKEY> key, const X509_NAME* subject, const CERT* issuer,
              const PKEY* issuer_key, Nid digest, const tm* start, const tm* end, int days,
              const BUFFER* serial, const V3EXTS* extensions, int save_parameters) {
  const Failure fail{Lib::cadb, function};
  // CERT_make only borrows the key. Since it is owned by this parameter, each return from here on
  // frees it.
  if (!key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  CERT* cert = CERT_make(subject, key.get(), issuer, issuer_key, digest, start, end, days, serial, extensions,
                         save_parameters);
  if (cert == nullptr) return fail(Lib::cadb);
  return cert;
}

}  // namespace

CERT* CERT_make(const X509_NAME* subject, EVP_PKEY* subject_key, const CERT* issuer, const PKEY* issuer_key,
                Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                const V3EXTS* extensions, int save_parameters) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_make};
  if (subject_key == nullptr || !EVP_PKEY_is_pubkey_valid(subject_key, 1)) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  if (serial == nullptr || issuer_key == nullptr || !issuer_key->key ||
      (issuer != nullptr && !issuer->certificate)) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  // The issuer's certificate must hold the public half of the signing key, or the new signature
  // would not verify against it.
  if (issuer != nullptr && X509_check_private_key(issuer->certificate.get(), issuer_key->key.get()) != 1) {
    return fail(Lib::x509, Lib::cadb);
  }

  const Owned<X509> certificate{X509_new()};
  if (!fill(*certificate, subject, *subject_key, issuer, start, end, days, *serial, save_parameters, fail)) {
    return fail(Lib::cadb);
  }
  // This comes after the fields are filled, so a bad subject or date is reported ahead of a
  // missing private key.
  if (!holds_private_key(issuer_key)) return fail(CadbReason::private_key_not_found, Lib::cadb);
  if (sk_V3EXT_num(extensions) > 0 && !add_extensions(*certificate, issuer, *extensions, fail)) {
    return fail(Lib::cadb);
  }

  const EVP_MD* md = signing_digest(*issuer_key->key, digest);
  if (md == nullptr) return fail(CadbReason::unknown_algorithm, Lib::cadb);
  // Nothing in the certificate may change after this. The result is the length of the signature,
  // so success is a positive number and not just 1.
  if (X509_sign(certificate.get(), issuer_key->key.get(), md) <= 0) return fail(Lib::x509, Lib::cadb);

  const Der der = der_of(i2d_X509, certificate.get());
  // The signed X509 is only a draft, freed on return. Empty DER means that encoding failed, and it
  // ends in the same error as a failed read.
  CERT* cert = der.empty() ? nullptr : CERT_read_buffer(Format::der, der.data(), std::ssize(der), -1);
  if (cert == nullptr) return fail(Lib::cadb);
  return cert;
}

CERT* PKCS10_certify(const X509_NAME* subject, const PKCS10* request, const CERT* issuer,
                     const PKEY* issuer_key, Nid digest, const tm* start, const tm* end, int days,
                     const BUFFER* serial, const V3EXTS* extensions, int save_parameters) {
  const X509_REQ* record = request == nullptr ? nullptr : request->request.get();
  // Only a null subject is replaced. One that is given but has no entries goes on and is refused
  // as empty.
  if (subject == nullptr) subject = X509_REQ_get_subject_name(record);
  return certify(CadbFunction::PKCS10_certify, Owned<EVP_PKEY>{X509_REQ_get_pubkey(record)}, subject, issuer,
                 issuer_key, digest, start, end, days, serial, extensions, save_parameters);
}

CERT* SPKAC_certify(const X509_NAME* subject, const SPKAC* spkac, const CERT* issuer, const PKEY* issuer_key,
                    Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                    const V3EXTS* extensions, int save_parameters) {
  const NETSCAPE_SPKI* structure = spkac == nullptr ? nullptr : spkac->structure.get();
  return certify(CadbFunction::SPKAC_certify, Owned<EVP_PKEY>{NETSCAPE_SPKI_get_pubkey(structure)}, subject,
                 issuer, issuer_key, digest, start, end, days, serial, extensions, save_parameters);
}

CERT* PKEY_certify(const X509_NAME* subject, const PKEY* key, const CERT* issuer, const PKEY* issuer_key,
                   Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                   const V3EXTS* extensions, int save_parameters) {
  // The key is borrowed from `key` rather than owned, so this wrapper bypasses `certify` and
  // reports its own errors under CERT_make.
  const Failure fail{Lib::cadb, CadbFunction::CERT_make};
  if (key == nullptr || !key->key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  // Half an issuer is treated as none: a certificate without its key, or a key without its
  // certificate, is dropped, and `key` signs for itself.
  if (issuer == nullptr || issuer_key == nullptr) {
    issuer = nullptr;
    issuer_key = key;
  }
  return CERT_make(subject, key->key.get(), issuer, issuer_key, digest, start, end, days, serial, extensions,
                   save_parameters);
}

}  // namespace tarnwell
