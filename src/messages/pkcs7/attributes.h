// The attributes of a SignerInfo (RFC 5652, 5.3 and 11): the lists themselves, and the attributes that
// Tarnwell adds and reads: signingCertificateV2 (RFC 5035), time-stamp tokens (RFC 3161, appendix A), the
// content time stamp (ETSI TS 101 733), countersignatures (RFC 5652, 11.4) and a signature comment.
//
// The lists are libcrypto's X509_ATTRIBUTE records, whose values are ASN1_TYPEs; a SEQUENCE value holds its
// whole DER, tag and length included, and is written unchanged. An add operation takes the value it is
// given, also when it fails; the get operations hand out views of values that stay the SignerInfo's.
// Adding to or setting a list of a parsed signer drops the bytes the list was read with (kept_set.h): the
// signed attributes must then be signed again, while the signed bytes stay as they came when only unsigned
// attributes change.
//
// Lookup: the first attribute of the NID in list order. An attribute whose SET holds no value gives none
// and ends the search; one of several values is seen as one SEQUENCE value holding their DER joined, made
// for the view, so that the attribute and its encoding never change by being read.
//
// The list operations push no error entries; the others push one of Lib::pkcs7 under their own function.
// Lack of memory is `std::bad_alloc`.
#pragma once

#include <vector>

#include "frame/base/buffer.h"
#include "frame/object/nid.h"
#include "messages/ess/signing_certificate.h"
#include "messages/pkcs7/content.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// The value of one attribute as the lookup sees it: null, the attribute's own value, or a SEQUENCE of the
/// joined values that the view owns. It lives no longer than the list it was taken from.
class AttributeValue {
 public:
  AttributeValue() = default;
  explicit AttributeValue(const ASN1_TYPE* value) : value_{value} {}
  explicit AttributeValue(Owned<ASN1_TYPE> joined) : value_{joined.get()}, joined_{std::move(joined)} {}

  const ASN1_TYPE* get() const { return value_; }
  const ASN1_TYPE* operator->() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

  /// The universal tag of the value (`V_ASN1_OCTET_STRING` and its kin); -1 for null.
  int type() const;
  /// The DER of a SEQUENCE value, in the list; empty for any other value.
  ByteView sequence_der() const;

 private:
  const ASN1_TYPE* value_ = nullptr;
  Owned<ASN1_TYPE> joined_;
};

/// Adds an attribute of `nid` holding `value`, whose type is the universal tag `type` (an ASN1_STRING for
/// the string types and SEQUENCE, an ASN1_OBJECT for OBJECT). The list is made when `*list` is null. With
/// `several` 0 an attribute of that NID already there is freed and the new one takes its place; otherwise,
/// or when there is none, it is appended. 1, or 0 for a NID without an OID.
int X509_ATTRIBUTE_add(STACK_OF(X509_ATTRIBUTE) * *list, Nid nid, int type, void* value, int several);

/// `X509_ATTRIBUTE_add` on the signed attributes, replacing; 0 also for a null signer, which frees the value.
int PKCS7_add_signed_attribute(PKCS7_SIGNER_INFO* signer, Nid nid, int type, void* value);
/// The same on the unsigned attributes.
int PKCS7_add_attribute(PKCS7_SIGNER_INFO* signer, Nid nid, int type, void* value);
/// On the unsigned attributes, always appended (RFC 5652, 11.4: countersignatures may be several).
int PKCS7_add_attribute_mult(PKCS7_SIGNER_INFO* signer, Nid nid, int type, void* value);

/// Replace the signed, or unsigned, attributes by copies of those of `list`, in order; a null list leaves
/// none. 1, or 0 for a null signer.
int PKCS7_set_signed_attributes(PKCS7_SIGNER_INFO* signer, const STACK_OF(X509_ATTRIBUTE) * list);
int PKCS7_set_attributes(PKCS7_SIGNER_INFO* signer, const STACK_OF(X509_ATTRIBUTE) * list);

/// The value of the first attribute of `nid` in the list, in the signed or in the unsigned attributes, by
/// the lookup rule above.
AttributeValue X509_ATTRIBUTE_get(const STACK_OF(X509_ATTRIBUTE) * list, Nid nid);
AttributeValue PKCS7_get_signed_attribute(const PKCS7_SIGNER_INFO* signer, Nid nid);
AttributeValue PKCS7_get_attribute(const PKCS7_SIGNER_INFO* signer, Nid nid);

/// The value of every unsigned attribute of `nid`, in list order, up to one that gives none; empty when
/// there is none.
std::vector<AttributeValue> PKCS7_get_attributes(const PKCS7_SIGNER_INFO* signer, Nid nid);

/// The OBJECT of the contentType attribute, which stays the list's; null when there is none. None for one
/// that holds anything else, single-valued or not (RFC 5652, 11.1): the caller fails with reason 133.
std::optional<const ASN1_OBJECT*> PKCS7_content_type_from_attributes(const STACK_OF(X509_ATTRIBUTE) * list);

/// The OCTET STRING of the messageDigest attribute, which stays the list's; null when there is none or it
/// holds anything else (RFC 5652, 11.2), either of which the caller fails with reason 108. Its byte order is
/// that of messages/pkcs7/signer.h.
const ASN1_OCTET_STRING* PKCS7_digest_from_attributes(const STACK_OF(X509_ATTRIBUTE) * list);

/// A new buffer with the digest of the certificate's DER, in the order that the digest record gives it
/// (REVERSED for the GOST ones, gost/evp/gost_digests.h); null after (149, 12).
BUFFER* X509_get_digest(const X509* certificate, const EVP_MD* digest);

/// Puts the signed attribute signingCertificateV2 (RFC 5035, 3) naming `certificate` by its issuer and
/// serial, in place of an earlier one. Its hash is the signer's digest, and the identifier a copy of the
/// signer's digest algorithm, left out for SHA-256 as DER requires of a DEFAULT; a signer of GOST R 34.11-94
/// with CryptoPro parameters (288) gets SHA-1 with NULL parameters. certHash holds the bytes of RFC 5035:
/// Streebog's standard order, as the other ESS writers give it. 1, or 0 after (150, 12).
int PKCS7_add_signing_cert(PKCS7_SIGNER_INFO* signer, const X509* certificate);

/// A new SIGNING_CERT read from the signed attribute signingCertificateV2, or signingCertificate when that
/// is absent; null, with no entry, when neither is there, its value is not a SEQUENCE or it does not decode
/// (the decoder's entries are dropped). Whether one is present is `PKCS7_get_signed_attribute`'s to say.
SIGNING_CERT* PKCS7_get_signing_cert(const PKCS7_SIGNER_INFO* signer);

/// Appends an unsigned attribute timeStampToken (RFC 3161, appendix A) holding `der`, which must be one
/// whole SEQUENCE (a ContentInfo). 1, or 0 after (151, 12).
int PKCS7_add_time_stamp_token(PKCS7_SIGNER_INFO* signer, const uint8_t* der, int length);
/// A new buffer with the DER of the first timeStampToken, null when there is none or it is no SEQUENCE; a
/// null signer pushes (152, 12).
BUFFER* PKCS7_get_time_stamp_token(const PKCS7_SIGNER_INFO* signer);
/// A new list of the DER of every timeStampToken, in list order, up to the first that is no SEQUENCE; null
/// when there is none, and after (153, 12) for a null signer.
Stack<BUFFER>* PKCS7_get_time_stamp_tokens(const PKCS7_SIGNER_INFO* signer);

/// Appends an unsigned attribute countersignature (RFC 5652, 11.4) holding the DER of `counter`. 1, or 0
/// after (154, 12).
int PKCS7_add_counter_signature(PKCS7_SIGNER_INFO* signer, const PKCS7_SIGNER_INFO* counter);
/// A new list of the SignerInfos read from the countersignatures, in list order, up to the first that is no
/// SEQUENCE or does not decode; null when there is none, and after (155, 12) for a null signer.
Stack<PKCS7_SIGNER_INFO>* PKCS7_get_counter_signatures(const PKCS7_SIGNER_INFO* signer);

/// A new buffer with the signature value, which a countersignature signs (RFC 5652, 11.4); null when it is
/// empty, and after (156, 12) for a null signer.
BUFFER* PKCS7_get_signature_value(const PKCS7_SIGNER_INFO* signer);

/// Puts the signed attribute contentTimestamp (ETSI TS 101 733, 5.11.4) holding `der`, one whole SEQUENCE,
/// in place of an earlier one. 1, or 0 after (157, 12).
int PKCS7_add_content_time_stamp(PKCS7_SIGNER_INFO* signer, const uint8_t* der, int length);
/// A new buffer with the DER of the contentTimestamp, null when there is none or it is no SEQUENCE; a null
/// signer pushes (158, 12).
BUFFER* PKCS7_get_content_time_stamp(const PKCS7_SIGNER_INFO* signer);

/// Puts the signed attribute signatureComment, in place of an earlier one: `text`, CP1251, as a string of
/// the universal tag `type`, converted as frame/text/string_type.h says; `length` 0 or less means up to the
/// zero byte. 1, or 0 after (148, 12).
int PKCS7_add_signature_comment(PKCS7_SIGNER_INFO* signer, const char* text, int length, int type);
/// The string of the signatureComment, which stays the signer's; null when there is none or it is not one
/// of the text types of frame/text/string_type.h, and after (159, 12) for a null signer.
const ASN1_STRING* PKCS7_get_signature_comment(const PKCS7_SIGNER_INFO* signer);

}  // namespace tarnwell
