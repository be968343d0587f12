/*
 * Describes the signer, signed, enveloped, digested and encrypted content records to libcrypto's
 * ASN.1 engine through templates, and builds their new, free, encode and decode functions on those
 * templates. Sets whose handling differs from the engine's own go through small codecs wrapped as
 * implicit items: attributes, certificates and CRLs keep the bytes they were read from, while
 * signers and recipients each have their own order of writing. Callbacks add what a template
 * cannot express, namely default versions, empty lists, the choice of signer identifier and the
 * release of members that are not encoded. The accessors at the end separate looking at a kept set
 * from changing it, because asking for a list to change gives up the bytes that were read.
 */
#include "messages/pkcs7/content.h"

#include <new>
#include <utility>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "messages/pkcs7/record.h"

namespace tarnwell {
namespace {

// Shared by all the codings below, since each of these members is a SET OF underneath whatever tag
// it carries on the wire.
constexpr int as_set[] = {V_ASN1_SET};

using AttributesCodec = KeptSetCodec<AttributeElements>;
using CertificatesCodec = KeptSetCodec<CertificateElements>;
using CrlsCodec = KeptSetCodec<CrlElements>;

// The class and number here match the ASN1_IMP_OPT entry of the member in its template further
// down, [0] for `auth_attr` and [1] for `unauth_attr`; keep the two alike when either changes.
constexpr ImplicitCoding signed_attributes{TagClass::context, 0, as_set, AttributesCodec::codec};
constexpr ImplicitCoding unsigned_attributes{TagClass::context, 1, as_set, AttributesCodec::codec};
// These reuse the numbers 0 and 1 of the attributes without a clash: a context tag has meaning
// only within its own SEQUENCE, and certificates and CRLs never stand beside attributes in one.
constexpr ImplicitCoding certificates{TagClass::context, 0, as_set, CertificatesCodec::codec};
constexpr ImplicitCoding crls{TagClass::context, 1, as_set, CrlsCodec::codec};

// Binds the element's decoder, its free function and the universal SET tag, so that what remains
// has the slot, input and length form that `CodecOf` takes for a decoder.
Stack<PKCS7_SIGNER_INFO>* d2i_signers(Stack<PKCS7_SIGNER_INFO>** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET_OF_PKCS7_SIGNER_INFO(slot, in, length, d2i_PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free,
                                           tag::set);
}

// A parsed message is written back with its signers in the order that they came.
int i2d_signers(const Stack<PKCS7_SIGNER_INFO>* signers, uint8_t** out) {
  return i2d_ASN1_SET_OF_PKCS7_SIGNER_INFO(signers, out, i2d_PKCS7_SIGNER_INFO, tag::set, SetOrder::as_given);
}

// Frees the signers along with the list, so a signer that has been pushed must have no other
// owner.
void free_signers(Stack<PKCS7_SIGNER_INFO>* signers) {
  sk_PKCS7_SIGNER_INFO_pop_free(signers, PKCS7_SIGNER_INFO_free);
}

Stack<PKCS7_RECIP_INFO>* d2i_recipients(Stack<PKCS7_RECIP_INFO>** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET_OF_PKCS7_RECIP_INFO(slot, in, length, d2i_PKCS7_RECIP_INFO, PKCS7_RECIP_INFO_free,
                                          tag::set);
}

// The order written is that of DER and need not be the order of the list, so an index into the
// list says nothing about the position of a recipient in the encoding.
int i2d_recipients(const Stack<PKCS7_RECIP_INFO>* recipients, uint8_t** out) {
  return i2d_ASN1_SET_OF_PKCS7_RECIP_INFO(recipients, out, i2d_PKCS7_RECIP_INFO, tag::set, SetOrder::sorted);
}

void free_recipients(Stack<PKCS7_RECIP_INFO>* recipients) {
  sk_PKCS7_RECIP_INFO_pop_free(recipients, PKCS7_RECIP_INFO_free);
}

using SignersCodec = CodecOf<Stack<PKCS7_SIGNER_INFO>, d2i_signers, i2d_signers, free_signers>;
using RecipientsCodec = CodecOf<Stack<PKCS7_RECIP_INFO>, d2i_recipients, i2d_recipients, free_recipients>;

// Untagged: the engine finds the member by its universal tag, and the item writes it.
constexpr ImplicitCoding signers{TagClass::universal, V_ASN1_SET, as_set, SignersCodec::codec};
constexpr ImplicitCoding recipients{TagClass::universal, V_ASN1_SET, as_set, RecipientsCodec::codec};

/// The engine's callbacks must not throw, and give 0 for a failure.
template <class Body>
int engine_callback(Body body) noexcept {
  // The engine is C code that an exception must not cross. Whatever the body throws, such as the
  // `std::bad_alloc` of `set_version`, becomes the 0 by which a callback reports failure.
  try {
    body();
    return 1;
  } catch (...) {
    return 0;
  }
}

// Throws, so it may be called only inside `engine_callback`: the callbacks themselves are
// noexcept, and an exception that left one would end the process.
void set_version(ASN1_INTEGER* version, long value) {
  if (::ASN1_INTEGER_set(version, value) != 1) throw std::bad_alloc{};
}

// Runs at the engine's stages for a SignerInfo; a stage that needs nothing here answers 1, because
// 0 would make the engine give up the operation.
int signer_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  auto* signer = reinterpret_cast<PKCS7_SIGNER_INFO*>(*value);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      return engine_callback([&] {
        // Both identifiers are optional in the template, so the engine leaves them null in a new
        // record. The usual one is made here, ready to be filled in; a signer named by key
        // identifier needs it removed and version 3 set.
        set_version(signer->version, 1);
        signer->issuer_and_serial = PKCS7_ISSUER_AND_SERIAL_new();
      });
    // RFC 5652, 5.3: SignerIdentifier is a CHOICE, which the engine sees as two optional members.
    case ASN1_OP_D2I_POST:
      // True when exactly one identifier is present. With only `subject_key_id` read the test is
      // true != false, which gives 1; with both or neither the two sides are equal, and the 0
      // rejects the SignerInfo.
      return (signer->issuer_and_serial == nullptr) != (signer->subject_key_id == nullptr);
    // `pkey` is not in the template, so the engine would not release it; this gives back the one
    // reference the record holds.
    case ASN1_OP_FREE_POST: EVP_PKEY_free(std::exchange(signer->pkey, nullptr)); return 1;
    default: return 1;
  }
}

/// A record whose lists are never null, and whose version is `version` when new.
template <class T, long version>
int content_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  // One body serves several record types, and the `requires` tests below pick the lists by member
  // name: PKCS7_SIGN_ENVELOPE gets both signers and recipients, PKCS7_SIGNED only signers,
  // PKCS7_DIGEST neither. Renaming one of these members would drop its list without an error from
  // the compiler.
  auto* record = reinterpret_cast<T*>(*value);
  // Defaults belong to creation alone; at the other stages the record must keep what it holds.
  if (operation != ASN1_OP_NEW_POST) return 1;
  return engine_callback([&] {
    set_version(record->version, version);
    if constexpr (requires { record->signer_info; }) record->signer_info = sk_PKCS7_SIGNER_INFO_new_null();
    if constexpr (requires { record->recipientinfo; }) record->recipientinfo = sk_PKCS7_RECIP_INFO_new_null();
  });
}

// The symmetric key is outside the template, as `pkey` is for a signer, and is released with the
// clearing variant so that its bytes do not stay behind in freed memory. The operation is then
// passed on, since a new record still needs its version 0.
int encrypted_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM* item, void* argument) noexcept {
  if (operation == ASN1_OP_FREE_POST) {
    ::ASN1_STRING_clear_free(std::exchange(reinterpret_cast<PKCS7_ENCRYPT*>(*value)->key, nullptr));
  }
  return content_callback<PKCS7_ENCRYPT, 0>(operation, value, item, argument);
}

// Makes the set when the member is null, then hands out its list through `list_to_change`, which
// drops the bytes kept from reading. The set is encoded from the list from then on, so call this
// only when a change is really to follow.
template <class Elements>
typename Elements::List* set_to_change(KeptSet<Elements>*& set) {
  if (set == nullptr) set = new KeptSet<Elements>;
  return list_to_change(*set);
}

}  // namespace

/// The codecs of the records declared with the engine, under the one function code of the content records.
#define TARNWELL_PKCS7_ITEM_FUNCTIONS(T)                                                     \
  T* T##_new() { return new_item<T>(T##_it()); }                                             \
  void T##_free(T* record) { free_item(record, T##_it()); }                                  \
  int i2d_##T(const T* record, uint8_t** out) { return encode_item(record, out, T##_it()); } \
  T* d2i_##T(T** slot, const uint8_t** in, long length) {                                    \
    return decode_item(slot, in, length, T##_it(), Asn1Function::d2i_PKCS7);                 \
  }                                                                                          \
  static_assert(std::is_standard_layout_v<T>, "the engine lays the record out as C would")

// clang-format off
TARNWELL_IMPLICIT_ITEM(PKCS7_SIGNED_ATTRIBUTES, signed_attributes)
TARNWELL_IMPLICIT_ITEM(PKCS7_UNSIGNED_ATTRIBUTES, unsigned_attributes)
TARNWELL_IMPLICIT_ITEM(PKCS7_CERTIFICATE_SET, certificates)
TARNWELL_IMPLICIT_ITEM(PKCS7_CRL_SET, crls)
TARNWELL_IMPLICIT_ITEM(PKCS7_SIGNER_INFOS, signers)
TARNWELL_IMPLICIT_ITEM(PKCS7_RECIPIENT_INFOS, recipients)

// RFC 5652: SignerInfo ::= SEQUENCE { version CMSVersion, sid SignerIdentifier,
//   digestAlgorithm DigestAlgorithmIdentifier, signedAttrs [0] IMPLICIT SignedAttributes OPTIONAL,
//   signatureAlgorithm SignatureAlgorithmIdentifier, signature SignatureValue,
//   unsignedAttrs [1] IMPLICIT UnsignedAttributes OPTIONAL }
// SignerIdentifier ::= CHOICE { issuerAndSerialNumber IssuerAndSerialNumber,
//   subjectKeyIdentifier [0] SubjectKeyIdentifier }
ASN1_SEQUENCE_cb(PKCS7_SIGNER_INFO, signer_callback) = {
    ASN1_SIMPLE(PKCS7_SIGNER_INFO, version, ASN1_INTEGER),
    ASN1_OPT(PKCS7_SIGNER_INFO, issuer_and_serial, PKCS7_ISSUER_AND_SERIAL),
    ASN1_IMP_OPT(PKCS7_SIGNER_INFO, subject_key_id, ASN1_OCTET_STRING, 0),
    ASN1_SIMPLE(PKCS7_SIGNER_INFO, digest_alg, X509_ALGOR),
    ASN1_IMP_OPT(PKCS7_SIGNER_INFO, auth_attr, PKCS7_SIGNED_ATTRIBUTES, 0),
    ASN1_SIMPLE(PKCS7_SIGNER_INFO, digest_enc_alg, X509_ALGOR),
    ASN1_SIMPLE(PKCS7_SIGNER_INFO, enc_digest, ASN1_OCTET_STRING),
    ASN1_IMP_OPT(PKCS7_SIGNER_INFO, unauth_attr, PKCS7_UNSIGNED_ATTRIBUTES, 1),
} ASN1_SEQUENCE_END_cb(PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO)

// RFC 5652: SignedData ::= SEQUENCE { version CMSVersion, digestAlgorithms DigestAlgorithmIdentifiers,
//   encapContentInfo EncapsulatedContentInfo, certificates [0] IMPLICIT CertificateSet OPTIONAL,
//   crls [1] IMPLICIT RevocationInfoChoices OPTIONAL, signerInfos SignerInfos }
ASN1_SEQUENCE_cb(PKCS7_SIGNED, (content_callback<PKCS7_SIGNED, 1>)) = {
    ASN1_SIMPLE(PKCS7_SIGNED, version, ASN1_INTEGER),
    ASN1_SET_OF(PKCS7_SIGNED, md_algs, X509_ALGOR),
    ASN1_SIMPLE(PKCS7_SIGNED, contents, PKCS7_CONTENT_INFO),
    ASN1_IMP_OPT(PKCS7_SIGNED, cert, PKCS7_CERTIFICATE_SET, 0),
    ASN1_IMP_OPT(PKCS7_SIGNED, crl, PKCS7_CRL_SET, 1),
    ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, PKCS7_SIGNED, signer_info,
                 PKCS7_SIGNER_INFOS),
} ASN1_SEQUENCE_END_cb(PKCS7_SIGNED, PKCS7_SIGNED)

// RFC 5652: EncryptedContentInfo ::= SEQUENCE { contentType ContentType,
//   contentEncryptionAlgorithm ContentEncryptionAlgorithmIdentifier,
//   encryptedContent [0] IMPLICIT EncryptedContent OPTIONAL }
ASN1_SEQUENCE(PKCS7_ENC_CONTENT) = {
    ASN1_SIMPLE(PKCS7_ENC_CONTENT, content_type, ASN1_OBJECT),
    ASN1_SIMPLE(PKCS7_ENC_CONTENT, algorithm, X509_ALGOR),
    ASN1_IMP_OPT(PKCS7_ENC_CONTENT, enc_data, ASN1_OCTET_STRING, 0),
} ASN1_SEQUENCE_END(PKCS7_ENC_CONTENT)

// RFC 2315: EnvelopedData ::= SEQUENCE { version Version, recipientInfos RecipientInfos,
//   encryptedContentInfo EncryptedContentInfo }
ASN1_SEQUENCE_cb(PKCS7_ENVELOPE, (content_callback<PKCS7_ENVELOPE, 0>)) = {
    ASN1_SIMPLE(PKCS7_ENVELOPE, version, ASN1_INTEGER),
    ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, PKCS7_ENVELOPE, recipientinfo,
                 PKCS7_RECIPIENT_INFOS),
    ASN1_SIMPLE(PKCS7_ENVELOPE, enc_data, PKCS7_ENC_CONTENT),
} ASN1_SEQUENCE_END_cb(PKCS7_ENVELOPE, PKCS7_ENVELOPE)

// RFC 2315: SignedAndEnvelopedData ::= SEQUENCE { version Version, recipientInfos RecipientInfos,
//   digestAlgorithms DigestAlgorithmIdentifiers, encryptedContentInfo EncryptedContentInfo,
//   certificates [0] IMPLICIT ExtendedCertificatesAndCertificates OPTIONAL,
//   crls [1] IMPLICIT CertificateRevocationLists OPTIONAL, signerInfos SignerInfos }
ASN1_SEQUENCE_cb(PKCS7_SIGN_ENVELOPE, (content_callback<PKCS7_SIGN_ENVELOPE, 1>)) = {
    ASN1_SIMPLE(PKCS7_SIGN_ENVELOPE, version, ASN1_INTEGER),
    ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, PKCS7_SIGN_ENVELOPE, recipientinfo,
                 PKCS7_RECIPIENT_INFOS),
    ASN1_SET_OF(PKCS7_SIGN_ENVELOPE, md_algs, X509_ALGOR),
    ASN1_SIMPLE(PKCS7_SIGN_ENVELOPE, enc_data, PKCS7_ENC_CONTENT),
    ASN1_IMP_OPT(PKCS7_SIGN_ENVELOPE, cert, PKCS7_CERTIFICATE_SET, 0),
    ASN1_IMP_OPT(PKCS7_SIGN_ENVELOPE, crl, PKCS7_CRL_SET, 1),
    ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, PKCS7_SIGN_ENVELOPE, signer_info,
                 PKCS7_SIGNER_INFOS),
} ASN1_SEQUENCE_END_cb(PKCS7_SIGN_ENVELOPE, PKCS7_SIGN_ENVELOPE)

// RFC 5652: DigestedData ::= SEQUENCE { version CMSVersion, digestAlgorithm DigestAlgorithmIdentifier,
//   encapContentInfo EncapsulatedContentInfo, digest Digest }
ASN1_SEQUENCE_cb(PKCS7_DIGEST, (content_callback<PKCS7_DIGEST, 0>)) = {
    ASN1_SIMPLE(PKCS7_DIGEST, version, ASN1_INTEGER),
    ASN1_SIMPLE(PKCS7_DIGEST, md, X509_ALGOR),
    ASN1_SIMPLE(PKCS7_DIGEST, contents, PKCS7_CONTENT_INFO),
    ASN1_SIMPLE(PKCS7_DIGEST, digest, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END_cb(PKCS7_DIGEST, PKCS7_DIGEST)

// RFC 2315: EncryptedData ::= SEQUENCE { version Version, encryptedContentInfo EncryptedContentInfo }
ASN1_SEQUENCE_cb(PKCS7_ENCRYPT, encrypted_callback) = {
    ASN1_SIMPLE(PKCS7_ENCRYPT, version, ASN1_INTEGER),
    ASN1_SIMPLE(PKCS7_ENCRYPT, enc_data, PKCS7_ENC_CONTENT),
} ASN1_SEQUENCE_END_cb(PKCS7_ENCRYPT, PKCS7_ENCRYPT)

TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_SIGNER_INFO);
// The macro ends in a static_assert without its semicolon, which the one here supplies. The
// assertion stops the build if a record gains, say, a virtual function, since the templates
// address members by their offset in a plain C struct.
TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_SIGNED);
TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_ENC_CONTENT);
// Creation goes through the item, and so through the callback: a PKCS7_ENVELOPE made any other way
// would lack its version and its recipient list.
TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_ENVELOPE);
TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_SIGN_ENVELOPE);
TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_DIGEST);
TARNWELL_PKCS7_ITEM_FUNCTIONS(PKCS7_ENCRYPT);
// clang-format on

STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_signed_attributes_to_change(PKCS7_SIGNER_INFO* signer) {
  // On a signer that was parsed, this changes what `PKCS7_SIGNER_INFO_signed_attributes_der`
  // returns from the bytes received to a fresh encoding, which an existing signature may no longer
  // match.
  return set_to_change(signer->auth_attr);
}

// Separate from the signed set, so adding an unsigned attribute leaves the kept bytes of
// `auth_attr` alone.
STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_unsigned_attributes_to_change(PKCS7_SIGNER_INFO* signer) {
  return set_to_change(signer->unauth_attr);
}

// Reads without touching the kept bytes, so it is the one to use for a lookup. The list stays the
// signer's.
const STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_get0_signed_attributes(const PKCS7_SIGNER_INFO* signer) {
  return signer == nullptr || signer->auth_attr == nullptr ? nullptr : signer->auth_attr->list;
}

const STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_get0_unsigned_attributes(const PKCS7_SIGNER_INFO* signer) {
  return signer == nullptr || signer->unauth_attr == nullptr ? nullptr : signer->unauth_attr->list;
}

Der PKCS7_SIGNER_INFO_signed_attributes_der(const PKCS7_SIGNER_INFO* signer) {
  if (signer == nullptr || signer->auth_attr == nullptr) return {};
  // Bytes that were received count even when the list is empty. Without them there must be at
  // least one attribute; the comparison with 0 also covers a null list, for which the count is -1.
  if (signer->auth_attr->received.empty() && sk_X509_ATTRIBUTE_num(signer->auth_attr->list) <= 0) return {};
  return kept_set_der(*signer->auth_attr);
}

// Works on the list inside the record; what is pushed there belongs to the record and is freed
// with it.
Stack<X509>* PKCS7_SIGNED_certificates_to_change(PKCS7_SIGNED* signed_data) {
  return set_to_change(signed_data->cert);
}

}  // namespace tarnwell
