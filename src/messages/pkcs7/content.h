// The content records of PKCS#7 and CMS messages (RFC 2315, 9-13; RFC 5652, 5-8), in the forms that Tarnwell
// writes and reads, and what each carries besides its encoding while a message is built or opened.
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h; every `d2i_`
// reports under the function d2i_PKCS7. The records are written in DER, except the ContentInfo inside a
// signedData or digestedData, which record.h writes. What these records keep of a message read:
// - a content OCTET STRING is one copy of the content, made once, also from a constructed string;
// - signed and unsigned attributes, certificates and CRLs keep the bytes they were read from and are
//   written from them (kept_set.h): a time stamp or a countersignature added to a parsed signer leaves the
//   bytes of its signed attributes, and so its signature, as they came;
// - names keep their bytes as libcrypto's X509_NAME does, certificates as pki/x509/certificate.h says;
// - SignerInfos are written in their list order, RecipientInfos and digest algorithms in that of DER.
//
// The versions of new records are those of RFC 2315 and of RFC 5652 without its later forms: signedData 1,
// envelopedData 0, signedAndEnvelopedData 1, digestedData 0, encryptedData 0, SignerInfo 1 (3 for a signer
// named by key identifier, which whoever names it so sets).
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/base/stack.h"
#include "gost/key/key.h"
#include "messages/pkcs7/issuer_and_serial.h"
#include "messages/pkcs7/kept_set.h"
#include "messages/recipient/recipient_info.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

struct PKCS7;

/// SignerInfo. A new one holds version 1, an empty issuer and serial, both algorithms and the signature
/// empty, no attributes and no key.
struct PKCS7_SIGNER_INFO {
  ASN1_INTEGER* version;
  PKCS7_ISSUER_AND_SERIAL* issuer_and_serial;  ///< The sid, or null when `subject_key_id` names the signer.
  ASN1_OCTET_STRING* subject_key_id;           ///< [0] IMPLICIT; null when `issuer_and_serial` names him.
  X509_ALGOR* digest_alg;
  PKCS7_ATTRIBUTES* auth_attr;  ///< [0] IMPLICIT; null, or left out while it is empty and was not read.
  X509_ALGOR* digest_enc_alg;
  ASN1_OCTET_STRING* enc_digest;
  PKCS7_ATTRIBUTES* unauth_attr;  ///< [1] IMPLICIT; as `auth_attr`.

  // Not encoded.
  EVP_PKEY* pkey;  ///< The signer's key while a message is built, one reference; or null.
};
TARNWELL_STACK(PKCS7_SIGNER_INFO);
TARNWELL_ASN1_SET_OF(PKCS7_SIGNER_INFO);

const ASN1_ITEM* PKCS7_SIGNER_INFO_it();
PKCS7_SIGNER_INFO* PKCS7_SIGNER_INFO_new();
void PKCS7_SIGNER_INFO_free(PKCS7_SIGNER_INFO* record);
TARNWELL_OWNED(PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free);
int i2d_PKCS7_SIGNER_INFO(const PKCS7_SIGNER_INFO* record, uint8_t** out);
/// Exactly one signer identifier must be present.
PKCS7_SIGNER_INFO* d2i_PKCS7_SIGNER_INFO(PKCS7_SIGNER_INFO** slot, const uint8_t** in, long length);

/// The signed attributes to be changed, made when absent: their bytes read are forgotten at once.
STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_signed_attributes_to_change(PKCS7_SIGNER_INFO* signer);
/// The same of the unsigned attributes.
STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_unsigned_attributes_to_change(PKCS7_SIGNER_INFO* signer);
/// The lists as they are, null when absent.
const STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_get0_signed_attributes(const PKCS7_SIGNER_INFO* signer);
const STACK_OF(X509_ATTRIBUTE) * PKCS7_SIGNER_INFO_get0_unsigned_attributes(const PKCS7_SIGNER_INFO* signer);
/// What the signature covers (RFC 5652, 5.4): the signed attributes under the universal SET tag, as they
/// were read or, for a list built or changed, in DER order; empty when there are none or one cannot be
/// written.
Der PKCS7_SIGNER_INFO_signed_attributes_der(const PKCS7_SIGNER_INFO* signer);

/// SignedData. A new one holds version 1, no digest algorithms, a new ContentInfo (record.h), no
/// certificates or CRLs and no signers.
struct PKCS7_SIGNED {
  ASN1_INTEGER* version;
  STACK_OF(X509_ALGOR) * md_algs;         ///< Never null.
  PKCS7* contents;                        ///< encapContentInfo, never null.
  PKCS7_CERTIFICATES* cert;               ///< [0] IMPLICIT, or null.
  PKCS7_CRLS* crl;                        ///< [1] IMPLICIT, or null.
  Stack<PKCS7_SIGNER_INFO>* signer_info;  ///< Never null.
};

const ASN1_ITEM* PKCS7_SIGNED_it();
PKCS7_SIGNED* PKCS7_SIGNED_new();
void PKCS7_SIGNED_free(PKCS7_SIGNED* record);
TARNWELL_OWNED(PKCS7_SIGNED, PKCS7_SIGNED_free);
int i2d_PKCS7_SIGNED(const PKCS7_SIGNED* record, uint8_t** out);
PKCS7_SIGNED* d2i_PKCS7_SIGNED(PKCS7_SIGNED** slot, const uint8_t** in, long length);

/// The certificates and CRLs to be changed, made when absent; as the attributes' `_to_change`.
Stack<X509>* PKCS7_SIGNED_certificates_to_change(PKCS7_SIGNED* signed_data);

/// EncryptedContentInfo. A new one holds an empty content type and algorithm, no encrypted content and no
/// cipher.
struct PKCS7_ENC_CONTENT {
  ASN1_OBJECT* content_type;
  X509_ALGOR* algorithm;
  ASN1_OCTET_STRING* enc_data;  ///< [0] IMPLICIT, or null; read also from a constructed string.

  // Not encoded.
  const EVP_CIPHER* cipher;  ///< The content cipher chosen while a message is built; or null.
};

const ASN1_ITEM* PKCS7_ENC_CONTENT_it();
PKCS7_ENC_CONTENT* PKCS7_ENC_CONTENT_new();
void PKCS7_ENC_CONTENT_free(PKCS7_ENC_CONTENT* record);
TARNWELL_OWNED(PKCS7_ENC_CONTENT, PKCS7_ENC_CONTENT_free);
int i2d_PKCS7_ENC_CONTENT(const PKCS7_ENC_CONTENT* record, uint8_t** out);
PKCS7_ENC_CONTENT* d2i_PKCS7_ENC_CONTENT(PKCS7_ENC_CONTENT** slot, const uint8_t** in, long length);

/// EnvelopedData of RFC 2315, 10.1: without originatorInfo and unprotectedAttrs. A new one holds version 0,
/// no recipients and a new encrypted content info.
struct PKCS7_ENVELOPE {
  ASN1_INTEGER* version;
  Stack<PKCS7_RECIP_INFO>* recipientinfo;  ///< Never null.
  PKCS7_ENC_CONTENT* enc_data;
};

const ASN1_ITEM* PKCS7_ENVELOPE_it();
PKCS7_ENVELOPE* PKCS7_ENVELOPE_new();
void PKCS7_ENVELOPE_free(PKCS7_ENVELOPE* record);
TARNWELL_OWNED(PKCS7_ENVELOPE, PKCS7_ENVELOPE_free);
int i2d_PKCS7_ENVELOPE(const PKCS7_ENVELOPE* record, uint8_t** out);
PKCS7_ENVELOPE* d2i_PKCS7_ENVELOPE(PKCS7_ENVELOPE** slot, const uint8_t** in, long length);

/// SignedAndEnvelopedData (RFC 2315, 11.1). A new one holds version 1 and every list empty.
struct PKCS7_SIGN_ENVELOPE {
  ASN1_INTEGER* version;
  Stack<PKCS7_RECIP_INFO>* recipientinfo;  ///< Never null.
  STACK_OF(X509_ALGOR) * md_algs;          ///< Never null.
  PKCS7_ENC_CONTENT* enc_data;
  PKCS7_CERTIFICATES* cert;               ///< [0] IMPLICIT, or null.
  PKCS7_CRLS* crl;                        ///< [1] IMPLICIT, or null.
  Stack<PKCS7_SIGNER_INFO>* signer_info;  ///< Never null.
};

const ASN1_ITEM* PKCS7_SIGN_ENVELOPE_it();
PKCS7_SIGN_ENVELOPE* PKCS7_SIGN_ENVELOPE_new();
void PKCS7_SIGN_ENVELOPE_free(PKCS7_SIGN_ENVELOPE* record);
TARNWELL_OWNED(PKCS7_SIGN_ENVELOPE, PKCS7_SIGN_ENVELOPE_free);
int i2d_PKCS7_SIGN_ENVELOPE(const PKCS7_SIGN_ENVELOPE* record, uint8_t** out);
PKCS7_SIGN_ENVELOPE* d2i_PKCS7_SIGN_ENVELOPE(PKCS7_SIGN_ENVELOPE** slot, const uint8_t** in, long length);

/// DigestedData (RFC 5652, 7). A new one holds version 0, an empty algorithm, a new ContentInfo and an
/// empty digest.
struct PKCS7_DIGEST {
  ASN1_INTEGER* version;
  X509_ALGOR* md;
  PKCS7* contents;  ///< Never null.
  ASN1_OCTET_STRING* digest;
};

const ASN1_ITEM* PKCS7_DIGEST_it();
PKCS7_DIGEST* PKCS7_DIGEST_new();
void PKCS7_DIGEST_free(PKCS7_DIGEST* record);
TARNWELL_OWNED(PKCS7_DIGEST, PKCS7_DIGEST_free);
int i2d_PKCS7_DIGEST(const PKCS7_DIGEST* record, uint8_t** out);
PKCS7_DIGEST* d2i_PKCS7_DIGEST(PKCS7_DIGEST** slot, const uint8_t** in, long length);

/// EncryptedData of RFC 2315, 13: without unprotectedAttrs. A new one holds version 0, a new encrypted
/// content info and no key.
struct PKCS7_ENCRYPT {
  ASN1_INTEGER* version;
  PKCS7_ENC_CONTENT* enc_data;

  // Not encoded.
  ASN1_OCTET_STRING* key;  ///< The symmetric key, set by the CMS layer; or null. Wiped when freed.
};

const ASN1_ITEM* PKCS7_ENCRYPT_it();
PKCS7_ENCRYPT* PKCS7_ENCRYPT_new();
void PKCS7_ENCRYPT_free(PKCS7_ENCRYPT* record);
TARNWELL_OWNED(PKCS7_ENCRYPT, PKCS7_ENCRYPT_free);
int i2d_PKCS7_ENCRYPT(const PKCS7_ENCRYPT* record, uint8_t** out);
PKCS7_ENCRYPT* d2i_PKCS7_ENCRYPT(PKCS7_ENCRYPT** slot, const uint8_t** in, long length);

}  // namespace tarnwell
