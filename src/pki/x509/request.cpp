/*
 * Codes PKCS #10 certification requests by ASN.1 templates and reads, builds, signs and verifies
 * them. Setters of encoded members go through `info_of`, which makes the bytes kept from a read
 * stale; there is no cached verification, and so no lock. The extensions asked for lie in a
 * separate list that the encoder does not see: they must be packed into an attribute before
 * `X509_REQ_sign`, which signs only the encoded members.
 */
#include "pki/x509/request.h"

#include "frame/encoding/stream.h"
#include "frame/error/codes/asn1.h"
#include "frame/object/registry.h"
#include "gost/pem/block.h"
#include "pki/x509/signed.h"

namespace tarnwell {
namespace {

/// The engine knows nothing of the extension list, which goes with the record. A new request has version 0,
/// which PKCS #10 writes, unlike the default version of a certificate (RFC 2986, 4.1).
int request_info_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  auto* info = reinterpret_cast<X509_REQ_INFO*>(*value);
  // A result of 0 makes the engine give up the new record.
  if (operation == ASN1_OP_NEW_POST) return ::ASN1_INTEGER_set(info->version, 0);
  // Before a read the list goes too, or a record that is read into again would show the extensions
  // of its former request. The exchange leaves null behind, so the later free finds nothing to
  // release twice.
  if (operation == ASN1_OP_FREE_POST || operation == ASN1_OP_D2I_PRE) {
    free_extensions(std::exchange(info->extensions, nullptr));
  }
  return 1;
}

// Marks before the caller changes the member, and also when that change then fails.
X509_REQ_INFO& info_of(X509_REQ& request) {
  mark_modified(request.req_info->enc);
  return *request.req_info;
}

}  // namespace

// RFC 2986, 4:
// CertificationRequestInfo ::= SEQUENCE { version INTEGER { v1(0) }, subject Name,
//   subjectPKInfo SubjectPublicKeyInfo, attributes [0] Attributes }
// CertificationRequest ::= SEQUENCE { certificationRequestInfo CertificationRequestInfo,
//   signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
// clang-format off
ASN1_SEQUENCE_enc(X509_REQ_INFO, enc, request_info_callback) = {
    ASN1_SIMPLE(X509_REQ_INFO, version, ASN1_INTEGER),
    ASN1_SIMPLE(X509_REQ_INFO, subject, X509_NAME),
    ASN1_SIMPLE(X509_REQ_INFO, pubkey, X509_PUBKEY),
    ASN1_IMP_SET_OF(X509_REQ_INFO, attributes, X509_ATTRIBUTE, 0),
} ASN1_SEQUENCE_END_enc(X509_REQ_INFO, X509_REQ_INFO)

ASN1_SEQUENCE_cb(X509_REQ, counted_record<X509_REQ>) = {
    ASN1_SIMPLE(X509_REQ, req_info, X509_REQ_INFO),
    ASN1_SIMPLE(X509_REQ, sig_alg, X509_ALGOR),
    ASN1_SIMPLE(X509_REQ, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END_cb(X509_REQ, X509_REQ)

TARNWELL_ITEM_FUNCTIONS(X509_REQ_INFO);
// clang-format on

X509_REQ* X509_REQ_new() { return new_item<X509_REQ>(X509_REQ_it()); }

// Drops one reference; the record goes with the last, and its extension list with it.
void X509_REQ_free(X509_REQ* request) { free_item(request, X509_REQ_it()); }

int i2d_X509_REQ(const X509_REQ* request, uint8_t** out) { return encode_item(request, out, X509_REQ_it()); }

X509_REQ* d2i_X509_REQ(X509_REQ** slot, const uint8_t** in, long length) {
  // The request at `*slot` is replaced, not overwritten, and only after a successful read.
  return decode_counted(slot, in, length, X509_REQ_it(), Asn1Function::d2i_X509_REQ, X509_REQ_free);
}

X509_REQ* d2i_X509_REQ_bio(BIO* stream, X509_REQ** slot) { return ASN1_d2i_bio(d2i_X509_REQ, stream, slot); }

X509_REQ* PEM_read_bio_X509_REQ(BIO* stream, X509_REQ** slot) {
  return PEM_ASN1_read_bio(d2i_X509_REQ, pem_label::certificate_request, stream, slot, refuse_password,
                           nullptr);
}

int PEM_write_bio_X509_REQ(BIO* stream, const X509_REQ* request) {
  return PEM_ASN1_write_bio(i2d_X509_REQ, pem_label::certificate_request, stream, request);
}

void X509_REQ_set_modified(X509_REQ* request) {
  if (request != nullptr) mark_modified(request->req_info->enc);
}

const X509_NAME* X509_REQ_get_subject_name(const X509_REQ* request) {
  return request == nullptr ? nullptr : request->req_info->subject;
}

const X509_PUBKEY* X509_REQ_get_X509_PUBKEY(const X509_REQ* request) {
  return request == nullptr ? nullptr : request->req_info->pubkey;
}

EVP_PKEY* X509_REQ_get_pubkey(const X509_REQ* request) {
  return X509_PUBKEY_get(X509_REQ_get_X509_PUBKEY(request));
}

// Extensions asked for show up here only as far as they are packed into an attribute; those added
// by `X509_REQ_add_ext` are in the other list.
const STACK_OF(X509_ATTRIBUTE) * X509_REQ_get0_attributes(const X509_REQ* request) {
  return request == nullptr ? nullptr : request->req_info->attributes;
}

Nid X509_REQ_get_signature_nid(const X509_REQ* request) {
  // The outer identifier is the only one: CertificationRequestInfo has no algorithm field, unlike
  // the signed part of a CRL.
  return request == nullptr ? Nid::undef : OBJ_obj2nid(request->sig_alg->algorithm);
}

int X509_REQ_set_version(X509_REQ* request, long version) {
  // The value for an absent field is -1 here, where a CRL passes 0: version 0 must be written, as
  // 02 01 00, and not left out.
  return request != nullptr && set_version(&info_of(*request).version, version, -1);
}

int X509_REQ_set_subject_name(X509_REQ* request, const X509_NAME* name) {
  return request != nullptr &&
         replace_with_copy(&info_of(*request).subject, name, ::X509_NAME_dup, ::X509_NAME_free);
}

int X509_REQ_set_pubkey(X509_REQ* request, EVP_PKEY* key) {
  return request != nullptr && X509_PUBKEY_set(&info_of(*request).pubkey, key);
}

STACK_OF(X509_ATTRIBUTE) * X509_REQ_attributes_to_change(X509_REQ* request) {
  // The mark lasts until the record is next read, so changes made later through the same pointer
  // are encoded too.
  return request == nullptr ? nullptr : info_of(*request).attributes;
}

// The first extension makes the list. In a list of two, position 0 puts the copy first, while -1
// and 5 both append it.
int X509_REQ_add_ext(X509_REQ* request, const X509_EXTENSION* extension, int position) {
  // The list is not encoded: the signed part stays as it is until the list is packed into an attribute.
  return add_extension_copy(request == nullptr ? nullptr : &request->req_info->extensions, extension,
                            position);
}

int CRMF_add_ext(CRMF_CERT_TEMPLATE* certificate_template, const X509_EXTENSION* extension, int position) {
  // A null template becomes a null list, for which `add_extension_copy` returns 0 with an entry.
  return add_extension_copy(certificate_template == nullptr ? nullptr : &certificate_template->extensions,
                            extension, position);
}

int X509_REQ_sign(X509_REQ* request, const EVP_PKEY* key, const EVP_MD* digest) {
  if (request == nullptr) return Failure{Lib::asn1, Asn1Function::ASN1_sign}(Reason::null_parameter);
  // Taken without `info_of`, as `sign_parts` marks the encoding itself and no cache has to be
  // dropped.
  X509_REQ_INFO& signed_part = *request->req_info;
  // The null is the inner identifier, which a request does not have; the algorithm is named in
  // `sig_alg` alone.
  return sign_parts({signed_part.enc, [&] { return der_of(i2d_X509_REQ_INFO, &signed_part); }, nullptr,
                     request->sig_alg, request->signature},
                    key, digest);
}

int X509_REQ_verify(const X509_REQ* request, const EVP_PKEY* key) {
  // Yields -1 with an entry, so only a result equal to 1 means a good signature.
  if (request == nullptr) return verify_parts({}, nullptr, nullptr, nullptr, key);
  // With a null inner identifier the comparison of the two algorithms is skipped. An unchanged
  // request is checked over the very bytes it was read from.
  return verify_parts(der_of(i2d_X509_REQ_INFO, request->req_info), nullptr, request->sig_alg,
                      request->signature, key);
}

}  // namespace tarnwell
