// The streams that carry a message's content while it is signed or digested, opened, and verified
// (RFC 5652, 5 and 7; RFC 2315, 9).
//
// Building: `PKCS7_dataInit`(record, none); write the content into the chain; `PKCS7_dataFinal`(record,
// chain); free the chain; encode the record. Verifying: `PKCS7_dataInit` or `PKCS7_dataDecode`(record,
// detached content or none); read the chain to its end; `PKCS7_signatureVerify` for each signer.
//
// A chain (messages/stream/chain.h) is one digest filter per digest algorithm of the message, in their
// order, then the content's source or sink. The cipher filter of envelopedData, signedAndEnvelopedData and
// encryptedData goes between the two (messages/pkcs7/envelope.h), so that the digests see the plain content.
// The source of a message read is the content where the record holds it (`PKCS7_content_bytes`, or the
// encryptedContent): opening copies nothing. A nested ContentInfo is streamed, and hashed, as its encoding by
// `i2d_PKCS7`.
//
// Byte order: messageDigest holds the digest record's output, reversed for keys 271, 272, 388 and 389
// (messages/pkcs7/signer.h), which is the standard value; the digest of a digestedData is the record's output
// as it is, so that a GOST one is REVERSED.
//
// Failures push one entry of Lib::pkcs7 under the function of the call and return null or 0. Partial results
// of the signers already done stay in the record; the record, the chain and the keys are never freed here.
#pragma once

#include <memory>

#include "messages/pkcs7/record.h"
#include "messages/stream/chain.h"
#include "pki/store/store.h"

namespace tarnwell {

/// The head of a new chain for a signedData or digestedData, or, keyed for its recipients, for an
/// envelopedData, signedAndEnvelopedData or encryptedData. A `stream` given ends the chain in place of the
/// source the record would get and stays its owner's, who keeps it alive as long as the chain. Otherwise a
/// detached record gets a sink that drops what it is given, and any other a memory stream that first yields
/// the content the record holds (a signedData) and then takes what is written. compressedData (RFC 3274) is
/// not supported: reason 104.
std::unique_ptr<Stream> PKCS7_dataInit(PKCS7* record, Stream* stream);

/// Finishes a record whose content went through `chain` (made by `PKCS7_dataInit`): for each signer with a
/// key, the contentType (unless `CmsFlag::no_content_type`) and messageDigest signed attributes when it has
/// any, and the signature; then the content, unless detached, and the digest of a digestedData. The cipher
/// filter is finished here, once, and what it wrote becomes the encryptedContent. A content
/// whose kind is not that of its type fails. The chain is left as it is, and so several signers may share
/// one digest filter. The hash must be the key's own, as for `PKCS7_signatureVerify`. 1 or 0.
int PKCS7_dataFinal(PKCS7* record, Stream* chain);

/// The head of a new chain that yields the content of a parsed signedData or digestedData, or the `stream`
/// given for a detached one (a detached message without one yields nothing), while it is hashed. An
/// envelopedData or signedAndEnvelopedData is deciphered with the content key of the recipient that
/// `recipient`, or else `certificates` and `keys`, choose, or else of the first, under `key` or the key of
/// `keys` that pairs with the certificate (messages/pkcs7/envelope.h); an encryptedData with its stored key.
/// The digest of a digestedData is checked at once: a digestedData without content, or whose content has
/// another digest, fails with reason 132. compressedData is not supported: reason 104.
std::unique_ptr<Stream> PKCS7_dataDecode(PKCS7* record, EVP_PKEY* key, X509* recipient, Stack<EVP_PKEY>* keys,
                                         Stack<X509>* certificates, Stream* stream);

/// 1 when the signer's signature, by the key of `certificate`, covers the content read through `chain` (to
/// its end) and the signed attributes as they were received; 0 otherwise. The hash of the message's digest
/// algorithm must be the key's own: SHA-1 for DSA, GOST R 34.11-94 for GOST R 34.10-94 and 2001 keys,
/// Streebog of the key's size for GOST R 34.10-2012. The chain is left as it is, for the other signers.
int PKCS7_signatureVerify(Stream* chain, PKCS7* record, PKCS7_SIGNER_INFO* signer, X509* certificate);

/// `PKCS7_signatureVerify` with the signer's certificate found in the message by issuer and serial number,
/// once its path verifies in `store` with the message's certificates as untrusted intermediates. The context
/// is initialised and cleaned up here.
int PKCS7_dataVerify(X509_STORE* store, X509_STORE_CTX* context, Stream* chain, PKCS7* record,
                     PKCS7_SIGNER_INFO* signer);

/// The issuer and serial of recipient `index` of a signedAndEnvelopedData, which stays the record's; null for
/// another type or an index outside the list.
PKCS7_ISSUER_AND_SERIAL* PKCS7_get_issuer_and_serial(PKCS7* record, int index);

}  // namespace tarnwell
