// RecipientInfo (RFC 5652, 6.2) in the forms that Tarnwell writes and reads: key transport, key agreement in
// the IMPLICIT [1] form of RFC 5652 and in an older EXPLICIT one, and a key agreement carried inside the
// encryptedKey of a key transport (the "pseudo" form).
//
// Every form is DER (definite lengths). Decoders read one element of BER at `*in`, never write into it, move
// `*in` past it, and fill the record at `*slot` or a new one, which they store there unless `slot` is null;
// a failure leaves the caller's record as it was, frees what it made, pushes one entry (Lib::asn1,
// d2i_PKCS7_RECIP_INFO or d2i_X509_ALGOR, and the reasons of frame/asn1/item.h) and returns null. Encoders
// return the length, 0 for null and for what cannot be written, and write at `*out` and move it unless `out`
// is null. `_new` throws `std::bad_alloc` when memory runs out; `_free` accepts null.
//
// Only the alternatives that Tarnwell uses exist: ktri and kari of RecipientInfo, originatorKey of
// OriginatorIdentifierOrKey and issuerAndSerialNumber of KeyAgreeRecipientIdentifier. A kekri [2], pwri [3]
// or ori [4] recipient does not decode, so an envelope that holds one does not either.
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/base/shared.h"
#include "frame/base/stack.h"
#include "messages/pkcs7/issuer_and_serial.h"
#include "ossl/libcrypto.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// An AlgorithmIdentifier whose parameter may be another one, as the keyEncryptionAlgorithm of a key
/// agreement carries its KeyWrapAlgorithm (RFC 5652, 6.2.2; RFC 4490, 5.2). Written SEQUENCE { algorithm,
/// parameter when present, otherwise wrap when present }.
struct X509_ALGOR_WRAP {
  Owned<ASN1_OBJECT> algorithm;
  Owned<ASN1_TYPE> parameter;
  Owned<X509_ALGOR> wrap;
};

X509_ALGOR_WRAP* X509_ALGOR_WRAP_new();
void X509_ALGOR_WRAP_free(X509_ALGOR_WRAP* record);
TARNWELL_OWNED(X509_ALGOR_WRAP, X509_ALGOR_WRAP_free);
int i2d_X509_ALGOR_WRAP(const X509_ALGOR_WRAP* record, uint8_t** out);
/// SEQUENCE { OBJECT IDENTIFIER, AlgorithmIdentifier }: the second, which is required, becomes the wrap.
X509_ALGOR_WRAP* d2i_X509_ALGOR_WRAP(X509_ALGOR_WRAP** slot, const uint8_t** in, long length);

/// OriginatorPublicKey ::= SEQUENCE { algorithm AlgorithmIdentifier, publicKey BIT STRING }. A new one holds
/// an empty algorithm and an empty BIT STRING.
struct PKCS7_ORIGINATOR {
  Owned<X509_ALGOR> algorithm;
  Owned<ASN1_BIT_STRING> public_key;
};

PKCS7_ORIGINATOR* PKCS7_ORIGINATOR_new();
void PKCS7_ORIGINATOR_free(PKCS7_ORIGINATOR* record);
TARNWELL_OWNED(PKCS7_ORIGINATOR, PKCS7_ORIGINATOR_free);
int i2d_PKCS7_ORIGINATOR(const PKCS7_ORIGINATOR* record, uint8_t** out);
PKCS7_ORIGINATOR* d2i_PKCS7_ORIGINATOR(PKCS7_ORIGINATOR** slot, const uint8_t** in, long length);
/// OriginatorIdentifierOrKey, of which only originatorKey [1] exists: read as A1 around the SEQUENCE (the
/// older EXPLICIT form) or as A1 or 81 around its two members (IMPLICIT).
PKCS7_ORIGINATOR* d2i_PKCS7_ORIGINATOR_OR_KEY(PKCS7_ORIGINATOR** slot, const uint8_t** in, long length);

/// RecipientEncryptedKey ::= SEQUENCE { rid KeyAgreeRecipientIdentifier, encryptedKey OCTET STRING }, rid
/// being an IssuerAndSerialNumber. A new one holds neither. When `borrowed` is set, the two members belong to
/// the RecipientInfo that the entry was made for, and freeing the entry leaves them.
struct PKCS7_RECIP_ENC_KEY {
  PKCS7_ISSUER_AND_SERIAL* recipient = nullptr;
  ASN1_OCTET_STRING* enc_key = nullptr;
  bool borrowed = false;

  PKCS7_RECIP_ENC_KEY() = default;
  PKCS7_RECIP_ENC_KEY(const PKCS7_RECIP_ENC_KEY&) = delete;
  PKCS7_RECIP_ENC_KEY& operator=(const PKCS7_RECIP_ENC_KEY&) = delete;
  ~PKCS7_RECIP_ENC_KEY();
};

PKCS7_RECIP_ENC_KEY* PKCS7_RECIP_ENC_KEY_new();
void PKCS7_RECIP_ENC_KEY_free(PKCS7_RECIP_ENC_KEY* record);
TARNWELL_OWNED(PKCS7_RECIP_ENC_KEY, PKCS7_RECIP_ENC_KEY_free);
TARNWELL_STACK(PKCS7_RECIP_ENC_KEY);
TARNWELL_ASN1_SET_OF(PKCS7_RECIP_ENC_KEY);
int i2d_PKCS7_RECIP_ENC_KEY(const PKCS7_RECIP_ENC_KEY* record, uint8_t** out);
PKCS7_RECIP_ENC_KEY* d2i_PKCS7_RECIP_ENC_KEY(PKCS7_RECIP_ENC_KEY** slot, const uint8_t** in, long length);

/// How a RecipientInfo is written and was read. The values are those of the CMS object's recipients.
enum class RecipientVariant : int {
  current = 0,  ///< RFC 5652: key agreement under IMPLICIT [1].
  legacy = 1,   ///< Key agreement under EXPLICIT [1].
  pseudo = 2,   ///< Key agreement inside the encryptedKey of a version-0 entry.
};

/// RecipientInfo. Version 0 is a key transport (KeyTransRecipientInfo, RFC 5652, 6.2.1): issuer and serial,
/// algorithm and encrypted key. Version 3 is a key agreement (KeyAgreeRecipientInfo, 6.2.2): originator,
/// ukm, algorithm with its wrap and the recipient encrypted keys. Another version is not written.
struct PKCS7_RECIP_INFO {
  Owned<ASN1_INTEGER> version;
  Owned<PKCS7_ISSUER_AND_SERIAL> issuer_and_serial;
  Owned<X509_ALGOR_WRAP> key_enc_algor;
  Owned<ASN1_OCTET_STRING> enc_key;
  Shared<X509> cert;  ///< The recipient's, while building; never encoded.
  Owned<PKCS7_ORIGINATOR> originator;
  Owned<ASN1_OCTET_STRING> ukm;
  Owned<Stack<PKCS7_RECIP_ENC_KEY>> recipient_encrypted_keys;  ///< May be null.
  RecipientVariant variant = RecipientVariant::current;
};

/// Version 0, an empty issuer and serial, algorithm and encrypted key; no certificate; variant current.
PKCS7_RECIP_INFO* PKCS7_RECIP_INFO_new();
void PKCS7_RECIP_INFO_free(PKCS7_RECIP_INFO* record);
TARNWELL_OWNED(PKCS7_RECIP_INFO, PKCS7_RECIP_INFO_free);
TARNWELL_STACK(PKCS7_RECIP_INFO);
TARNWELL_ASN1_SET_OF(PKCS7_RECIP_INFO);

/// By the version: 0 a KeyTransRecipientInfo; 3 a KeyAgreeRecipientInfo under [1], EXPLICIT for the legacy
/// variant and IMPLICIT otherwise.
int i2d_PKCS7_RECIP_INFO(const PKCS7_RECIP_INFO* record, uint8_t** out);
/// A SEQUENCE is a key transport; an A1 around a whole KeyAgreeRecipientInfo is the legacy variant, an A1
/// or 81 around its members the current one. Any other element is refused.
PKCS7_RECIP_INFO* d2i_PKCS7_RECIP_INFO(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length);
/// The KeyTransRecipientInfo SEQUENCE alone.
PKCS7_RECIP_INFO* d2i_PKCS7_KTRI(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length);

/// The KeyAgreeRecipientInfo as an untagged SEQUENCE: version, originator [0] (written also when there is no
/// originator key, then empty), ukm [1] only when present, the algorithm with its wrap, and the recipient
/// encrypted keys in their order, only when there are some.
int i2d_PKCS7_KARI(const PKCS7_RECIP_INFO* record, uint8_t** out);
/// Reads that SEQUENCE; originator and ukm are optional, EXPLICIT, of either length form.
PKCS7_RECIP_INFO* d2i_PKCS7_KARI(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length);

/// The pseudo form: SEQUENCE { version, originator [0], keyEncryptionAlgorithm with its wrap, encryptedKey }.
int i2d_PKCS7_pseudo_KARI(const PKCS7_RECIP_INFO* record, uint8_t** out);
/// Sets the variant to pseudo.
PKCS7_RECIP_INFO* d2i_PKCS7_pseudo_KARI(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length);

/// OriginatorIdentifierOrKey of the record's originator, in the form of its variant; 0 without one.
int i2d_PKCS7_ORIGINATOR_OR_KEY(const PKCS7_RECIP_INFO* record, uint8_t** out);
/// The originator member: A0 around that, empty when there is no originator key.
int i2d_PKCS7_ORIGINATOR_PUBLIC_KEY_CHOICE(const PKCS7_RECIP_INFO* record, uint8_t** out);

}  // namespace tarnwell
