/*
 * Builds the codecs, readers, setters, signing and checking of X509 on two templates that describe
 * the certificate and its signed part to libcrypto. The signed part carries its own encoding, so a
 * setter of an encoded member goes through X509_set_modified before it touches that member;
 * otherwise the old bytes would still be written and verified. Signing comes after the last such
 * setter, because a signature covers the encoding as it stood when it was made. The verification
 * mark, its key, the thumbprint and the trust mark lie outside the encoding and are guarded by
 * Lock::x509.
 */
#include "pki/x509/certificate.h"

#include "frame/encoding/stream.h"
#include "frame/error/codes/asn1.h"
#include "frame/object/registry.h"
#include "gost/key/validation.h"
#include "gost/pem/block.h"
#include "pki/x509/signed.h"

namespace tarnwell {

// RFC 5280, 4.1:
// TBSCertificate ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
//   serialNumber CertificateSerialNumber, signature AlgorithmIdentifier, issuer Name, validity Validity,
//   subject Name, subjectPublicKeyInfo SubjectPublicKeyInfo,
//   issuerUniqueID [1] IMPLICIT UniqueIdentifier OPTIONAL, subjectUniqueID [2] IMPLICIT UniqueIdentifier
//   OPTIONAL, extensions [3] EXPLICIT Extensions OPTIONAL }
// Certificate ::= SEQUENCE { tbsCertificate TBSCertificate, signatureAlgorithm AlgorithmIdentifier,
//   signatureValue BIT STRING }
// clang-format off
ASN1_SEQUENCE_enc(X509_CINF, enc, nullptr) = {
    ASN1_EXP_OPT(X509_CINF, version, ASN1_INTEGER, 0),
    ASN1_SIMPLE(X509_CINF, serialNumber, ASN1_INTEGER),
    ASN1_SIMPLE(X509_CINF, signature, X509_ALGOR),
    ASN1_SIMPLE(X509_CINF, issuer, X509_NAME),
    ASN1_SIMPLE(X509_CINF, validity, X509_VAL),
    ASN1_SIMPLE(X509_CINF, subject, X509_NAME),
    ASN1_SIMPLE(X509_CINF, key, X509_PUBKEY),
    ASN1_IMP_OPT(X509_CINF, issuerUID, ASN1_BIT_STRING, 1),
    ASN1_IMP_OPT(X509_CINF, subjectUID, ASN1_BIT_STRING, 2),
    ASN1_EXP_SEQUENCE_OF_OPT(X509_CINF, extensions, X509_EXTENSION, 3),
} ASN1_SEQUENCE_END_enc(X509_CINF, X509_CINF)

ASN1_SEQUENCE_cb(X509, counted_record<X509>) = {
    ASN1_SIMPLE(X509, cert_info, X509_CINF),
    ASN1_SIMPLE(X509, sig_alg, X509_ALGOR),
    ASN1_SIMPLE(X509, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END_cb(X509, X509)

TARNWELL_ITEM_FUNCTIONS(X509_CINF);
// clang-format on

X509* X509_new() { return new_item<X509>(X509_it()); }

void X509_free(X509* certificate) { free_item(certificate, X509_it()); }

int X509_up_ref(X509* certificate) { return add_reference(certificate) != nullptr; }

int i2d_X509(const X509* certificate, uint8_t** out) { return encode_item(certificate, out, X509_it()); }

// The new record is decoded beside the one in the slot, not into it, so other holders of the old
// certificate see no change.
X509* d2i_X509(X509** slot, const uint8_t** in, long length) {
  return decode_counted(slot, in, length, X509_it(), Asn1Function::d2i_X509, X509_free);
}

// The copy passes through the encoding, so the members that are not encoded, such as the trust
// mark and the verified key, are not carried over.
X509* X509_dup(const X509* certificate) { return duplicate(certificate, i2d_X509, d2i_X509); }

X509* d2i_X509_bio(BIO* stream, X509** slot) { return ASN1_d2i_bio(d2i_X509, stream, slot); }

X509* PEM_read_bio_X509(BIO* stream, X509** slot) {
  return PEM_ASN1_read_bio(d2i_X509, pem_label::certificate, stream, slot, refuse_password, nullptr);
}

int PEM_write_bio_X509(BIO* stream, const X509* certificate) {
  return PEM_ASN1_write_bio(i2d_X509, pem_label::certificate, stream, certificate);
}

void X509_set_modified(X509* certificate) {
  if (certificate == nullptr) return;
  // Without this mark the next encoding would repeat the bytes read earlier, and the changed
  // member would not appear in it.
  mark_modified(certificate->cert_info->enc);
  // The caches describe the old bytes. If they were kept, X509_verify_cached could still answer 1
  // for the changed certificate with the same key.
  drop_caches(*certificate, Lock::x509);
}

// The pointer belongs to the certificate, as with the readers below except X509_get_pubkey: the
// caller does not free it, and must not use it after the field is set again or the certificate is
// freed.
const ASN1_INTEGER* X509_get_serialNumber(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->serialNumber;
}

const X509_NAME* X509_get_subject_name(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->subject;
}

const X509_NAME* X509_get_issuer_name(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->issuer;
}

// Only the certificate is tested for null. cert_info and validity are mandatory in the templates,
// so a decoded or newly made certificate has both.
const ASN1_TIME* X509_get0_notBefore(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->validity->notBefore;
}

const ASN1_TIME* X509_get0_notAfter(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->validity->notAfter;
}

const X509_PUBKEY* X509_get_X509_PUBKEY(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->key;
}

// Unlike the other readers this hands out a reference, which the caller must free.
EVP_PKEY* X509_get_pubkey(const X509* certificate) {
  return X509_PUBKEY_get(X509_get_X509_PUBKEY(certificate));
}

// Null means either no certificate or no extensions; a caller who must tell them apart tests the
// certificate first.
const STACK_OF(X509_EXTENSION) * X509_get0_extensions(const X509* certificate) {
  return certificate == nullptr ? nullptr : certificate->cert_info->extensions;
}

// Reads the algorithm inside the signed part, whereas X509_get0_signature gives the outer one. The
// two are known to agree only once X509_verify has returned 1.
Nid X509_get_signature_nid(const X509* certificate) {
  return certificate == nullptr ? Nid::undef : OBJ_obj2nid(certificate->cert_info->signature->algorithm);
}

// A null certificate sets each requested output to null, so the caller need not initialise them.
void X509_get0_signature(const ASN1_BIT_STRING** signature, const X509_ALGOR** algorithm,
                         const X509* certificate) {
  if (signature != nullptr) *signature = certificate == nullptr ? nullptr : certificate->signature;
  if (algorithm != nullptr) *algorithm = certificate == nullptr ? nullptr : certificate->sig_alg;
}

// The encoded number is one less than the version's name: 2 is written for a version 3
// certificate, which is the version that may carry extensions.
int X509_set_version(X509* certificate, long version) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return set_version(&certificate->cert_info->version, version, 0);
}

// The signed part is marked stale before the copy is tried, here and in the setters below. A
// setter that returns 0 may therefore still have dropped the caches and the kept bytes.
int X509_set_serialNumber(X509* certificate, const ASN1_INTEGER* serial) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return replace_with_copy(&certificate->cert_info->serialNumber, serial, ::ASN1_INTEGER_dup,
                           ::ASN1_INTEGER_free);
}

int X509_set_issuer_name(X509* certificate, const X509_NAME* name) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return replace_with_copy(&certificate->cert_info->issuer, name, ::X509_NAME_dup, ::X509_NAME_free);
}

int X509_set_subject_name(X509* certificate, const X509_NAME* name) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return replace_with_copy(&certificate->cert_info->subject, name, ::X509_NAME_dup, ::X509_NAME_free);
}

// ASN1_TIME is libcrypto's ASN1_STRING under another name, so the string functions copy it
// together with its type, UTCTime or GeneralizedTime.
int X509_set1_notBefore(X509* certificate, const ASN1_TIME* time) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return replace_with_copy(&certificate->cert_info->validity->notBefore, time, ::ASN1_STRING_dup,
                           ::ASN1_STRING_free);
}

int X509_set1_notAfter(X509* certificate, const ASN1_TIME* time) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return replace_with_copy(&certificate->cert_info->validity->notAfter, time, ::ASN1_STRING_dup,
                           ::ASN1_STRING_free);
}

int X509_set_pubkey(X509* certificate, EVP_PKEY* key) {
  if (certificate == nullptr) return 0;
  X509_set_modified(certificate);
  return X509_PUBKEY_set(&certificate->cert_info->key, key);
}

int X509_add_ext(X509* certificate, const X509_EXTENSION* extension, int position) {
  // The null goes on to add_extension_copy, so that this failure is reported in the same place as
  // the others.
  if (certificate == nullptr) return add_extension_copy(nullptr, extension, position);
  X509_set_modified(certificate);
  return add_extension_copy(&certificate->cert_info->extensions, extension, position);
}

void X509_clear_extensions(X509* certificate) {
  if (certificate == nullptr) return;
  X509_set_modified(certificate);
  // The field is nulled before the stack is freed, so the certificate never points at freed
  // extensions, and the null leaves [3] out of the encoding.
  free_extensions(std::exchange(certificate->cert_info->extensions, nullptr));
}

int X509_sign(X509* certificate, const EVP_PKEY* key, const EVP_MD* digest) {
  if (certificate == nullptr) return Failure{Lib::asn1, Asn1Function::ASN1_sign}(Reason::null_parameter);
  // Needed even when no setter ran: signing names the algorithm inside the signed part, which
  // changes its bytes.
  X509_set_modified(certificate);
  X509_CINF& signed_part = *certificate->cert_info;
  // The DER is passed as a function, not as finished bytes, because it depends on the algorithm
  // identifier that signing writes into the same signed part.
  return sign_parts({signed_part.enc, [&] { return der_of(i2d_X509_CINF, &signed_part); },
                     signed_part.signature, certificate->sig_alg, certificate->signature},
                    key, digest);
}

int X509_verify(const X509* certificate, const EVP_PKEY* key) {
  if (certificate == nullptr) return verify_parts({}, nullptr, nullptr, nullptr, key);
  // For a certificate that was read and not changed, this encoding gives the received bytes, so
  // even an unusual encoding is checked as the issuer signed it. Both algorithm identifiers are
  // passed so that they can be compared.
  return verify_parts(der_of(i2d_X509_CINF, certificate->cert_info), certificate->cert_info->signature,
                      certificate->sig_alg, certificate->signature, key);
}

// Shares its lock with X509_set_modified, which forgets the remembered result. A member changed by
// hand without that call would leave the old result in force.
int X509_verify_cached(X509* certificate, EVP_PKEY* key) {
  return verify_cached(certificate, key, Lock::x509, X509_verify);
}

int X509_get_trusted(const X509* certificate) {
  if (certificate == nullptr) return 0;
  const GlobalLock held{Lock::x509};
  return certificate->trusted;
}

void X509_set_trusted(X509* certificate, int trusted) {
  if (certificate == nullptr) return;
  const GlobalLock held{Lock::x509};
  certificate->trusted = trusted;
}

// The decoded public key is a reference of our own, dropped on return; the certificate's key
// record is left as it is.
int X509_check_private_key(const X509* certificate, const EVP_PKEY* key) {
  const Owned<EVP_PKEY> public_key{X509_get_pubkey(certificate)};
  return is_key_pair(public_key.get(), key);
}

}  // namespace tarnwell
