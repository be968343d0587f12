// Enveloping and opening (RFC 5652, 6 and 8; RFC 2315, 10, 11 and 13): the content cipher of an
// envelopedData, signedAndEnvelopedData or encryptedData, its recipients, and the cipher filter that
// streams.h puts into the chain of such a message.
//
// A recipient is written in one of three variants (messages/recipient/recipient_info.h): key transport in a
// version-0 RecipientInfo for RSA and elliptic GOST keys; key agreement (DSA, ECR3410) in a version-3
// KeyAgreeRecipientInfo, or, in the pseudo variant, carried in the encryptedKey of a version-0 one. Building
// encrypts one random content key for every recipient; opening finds the recipient and its private key and
// recovers the content key (messages/recipient/transport.h). The content key is wiped once used.
//
// Failures push one entry of Lib::pkcs7: PKCS7_set_cipher, PKCS7_RECIP_INFO_set or PKCS7_add_recipient_info
// here, and in the filters the function of the stream call that asked for them.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/error/failure.h"
#include "gost/key/key.h"
#include "messages/pkcs7/record.h"
#include "messages/stream/cipher_filter.h"

namespace tarnwell {

/// The content cipher of an envelopedData, signedAndEnvelopedData or encryptedData being built; one with no
/// object identifier cannot name itself in the message. 1, or 0 (reason 113 for another type).
int PKCS7_set_cipher(PKCS7* record, const EVP_CIPHER* cipher);

/// The symmetric key of an encryptedData, building or opening: a copy replaces the one before, which is
/// wiped. A key shorter than the cipher's is padded with zeros, a longer one cut (the first bytes count).
/// Its entries name `CMS_set_type`, as those of the other content setters do.
int PKCS7_set_encrypted_key(PKCS7* record, const uint8_t* key, int length);

/// Names the certificate's subject as the recipient, by issuer and serial, and keeps a reference to the
/// certificate. By its key: RSA and elliptic GOST (6, 271, 388, 389) a version-0 key transport under the
/// certificate's own key algorithm; DSA (116) a version-3 agreement under ESDH; ECR3410 (181) one under
/// ecdh-SinglePass-cofactorDH-r3411kdf. Any other key, GOST R 34.10-94 among them, or one that does not
/// decode, is refused (reason 16).
int PKCS7_RECIP_INFO_set(PKCS7_RECIP_INFO* info, X509* certificate);

/// Adds the recipient to an envelopedData or signedAndEnvelopedData (else reason 113), which owns it from
/// then on. With `CmsFlag::recipient_ukm` an envelopedData recipient first gets 64 random bytes of ukm; a
/// failing generator fails the call with no entry of its own. 1, or 0 with the recipient still the caller's.
int PKCS7_add_recipient_info(PKCS7* record, PKCS7_RECIP_INFO* info);

/// A new recipient for the certificate, of variant 1 (legacy) or 2 (pseudo) when `variant` says so and
/// current otherwise, added to the record, which owns it; null on failure.
PKCS7_RECIP_INFO* PKCS7_add_recipient_ex(PKCS7* record, X509* certificate, int variant);

/// The first key of the list that is the certificate's private key, which stays the list's; null for none,
/// and for a null list or certificate. The caller holds `Lock::evp_pkey`.
EVP_PKEY* X509_find_private_key_by_certificate(Stack<EVP_PKEY>* keys, X509* certificate);

/// The cipher filter of a record being built, keyed with a new content key (the stored one of an
/// encryptedData) that is encrypted for every recipient; the algorithm, its parameters, the recipients and
/// the version are set in the record. Null after the entry of `fail`.
std::unique_ptr<CipherFilter> encrypting_filter(PKCS7& record, const Failure& fail);

/// The cipher filter that deciphers the content of a parsed record with the content key of one recipient,
/// chosen by `recipient`, or else by `certificates` and the keys, or else the first; its private key is
/// `key`, or found in `keys`. An encryptedData takes its stored key. Null after the entry of `fail`.
std::unique_ptr<CipherFilter> decrypting_filter(PKCS7& record, EVP_PKEY* key, X509* recipient,
                                                Stack<EVP_PKEY>* keys, Stack<X509>* certificates,
                                                const Failure& fail);

}  // namespace tarnwell
