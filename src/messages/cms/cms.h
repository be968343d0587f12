// CMS, one CMS/PKCS #7 message (RFC 5652; RFC 2315) built or parsed piece by piece: the PKCS7 record of the
// engine, the streams that carry its content, and its signers, recipients, certificates and CRLs in plain
// fields.
//
// Building: `CMS_set_type`; certificates, CRLs, signers, the content type; `CMS_update` with the content (or
// `CMS_set_content` and `CMS_update` with that message's encoding); `CMS_final`; `CMS_get`.
// Parsing: `CMS_update` with the message as it arrives; `CMS_get_type`, which gives `Nid::undef` until the
// message is whole; for a detached signedData, `CMS_update` (or `CMS_update_detached`) with the content;
// then verification or opening, which save the content; `CMS_get_content`.
//
// The input is gathered once and decoded where it lies: the record's content borrows its bytes there (a
// constructed string excepted, of which it holds one copy), and the streams read it as it lies. Input that
// arrives after a decode goes into a copy, since the record keeps the bytes it was read from. The saved
// content is wiped when it is freed or replaced.
//
// Failures push entries of Lib::pkcs7 (the signer accessors of Lib::cadb, function CMS_get_signatures) and
// return 0 or null; an undecodable input is no failure. Lack of memory is `std::bad_alloc`. One thread at a
// time uses an object.
#pragma once

#include <memory>

#include "frame/base/buffer.h"
#include "frame/base/format.h"
#include "frame/error/failure.h"
#include "keystore/key/summary.h"
#include "messages/cms/signature.h"
#include "messages/pkcs7/record.h"
#include "messages/stream/chain.h"
#include "pki/objects/certificate.h"
#include "pki/objects/crl.h"
#include "pki/store/store.h"

namespace tarnwell {

struct CMS {
  CMS() = default;
  CMS(const CMS&) = delete;
  CMS& operator=(const CMS&) = delete;
  /// The content stream goes first: it reads the record and may end in the detached data.
  ~CMS() { content_stream.reset(); }

  Nid type = Nid::undef;        ///< Of the message; `Nid::undef` until set or decoded.
  int detached = 0;             ///< 1 for a parsed signedData without its content.
  Nid inner_type = Nid::undef;  ///< Of the encapsulated or encrypted content of a parsed message.
  Nid cipher =
      Nid::undef;    ///< Content cipher of a parsed envelopedData, signedAndEnvelopedData, encryptedData.
  int building = 0;  ///< 1 after `CMS_set_type`.
  std::unique_ptr<Stream> content_stream;       ///< The engine's chain, once opened.
  Owned<BUFFER> saved_content;                  ///< What `CMS_save_content` read.
  std::unique_ptr<MemoryStream> detached_data;  ///< The content of a detached signedData, as fed.
  Owned<PKCS7> message;                         ///< Null after a decode that found nothing.
  Owned<X509_STORE> store;                      ///< For verification, one reference.
  Owned<Stack<CMS_SIGNATURE>> signatures;
  Owned<Stack<CMS_RECIPIENT>> recipients;
  Owned<Stack<CERT>> certificates;
  Owned<Stack<CRL>> crls;
  int certificates_only = 0;  ///< 1 for a parsed signedData without signers.
  CmsFlag flags = CmsFlag::none;
  std::shared_ptr<BUFFER> input;  ///< Every byte of the message given so far, lent to the record.

  int decoded_length = -1;   ///< The input's length at the last decode, or -1.
  bool content_fed = false;  ///< `CMS_update` gave content to a message being built.
  bool finished = false;     ///< `CMS_final` ran: the message is whole, and takes no more content.
};

/// A new parsing object with an empty record; null after (33, 126, 33).
CMS* CMS_new();
/// Frees the object and all it holds; null is ignored.
void CMS_free(CMS* cms);
TARNWELL_OWNED(CMS, CMS_free);

/// Starts building a message of the type, with the flags, in place of what the object held: signedData
/// (22) of data, detached with `CmsFlag::detached` and without content with `CmsFlag::no_content`;
/// envelopedData (23) and encryptedData (26) under the GOST 28147-89 cipher 174; digestedData (25) of data
/// under GOST R 34.11-94 (176). Any other type: reason 112.
int CMS_set_type(CMS* cms, Nid type, CmsFlag flags);

/// The object's flags word, also set into its record. The kind of content the record holds is the record's,
/// whatever the word says.
int CMS_set_flags(CMS* cms, CmsFlag flags);
/// `CmsFlag::none` for null.
CmsFlag CMS_get_flags(const CMS* cms);

/// The type of the content of a message being built (RFC 5652, 5.2 and 6.1); a signedData of another
/// type than data gets version 3.
int CMS_set_content_type(CMS* cms, Nid type);
/// The content type written in place of that of the inner ContentInfo of a signedData, which then gets
/// version 3 unless it is data; other types are left alone.
int CMS_set_encapsulated_content_type(CMS* cms, Nid type);

/// Makes the message of `inner` the content of this one being built (`PKCS7_set_content`). Its encoding
/// must then be given to `CMS_update`, which hashes or enciphers it; when nothing was given, `CMS_final`
/// hashes the encoding itself.
int CMS_set_content(CMS* cms, CMS* inner);

/// Building: streams the content; nothing is finished before `CMS_final`. Parsing: appends to the input, or,
/// once the message is known to be a detached signedData, to the detached content. Refused for
/// `CmsFlag::no_content`, and once `CMS_final` has run.
int CMS_update(CMS* cms, const void* data, int length);
/// Appends to the content of a parsed detached signedData.
int CMS_update_detached(CMS* cms, const void* data, int length);

/// Finishes a message being built, once: the cipher, digests, signed attributes and signatures. At once for
/// a parsing object.
int CMS_final(CMS* cms);

/// The certificate, or CRL, goes into the message; it stays the caller's.
int CMS_add_CERT(CMS* cms, const CERT* cert);
int CMS_add_CRL(CMS* cms, const CRL* crl);

/// A new signer, once the certificate and key are found to be a pair (else reason 12).
int CMS_add_signature(CMS* cms, const CERT* cert, const PKEY* key, Nid digest);
/// A new signer for the certificate and key without that check. The digest is the key's own for GOST and
/// DSA keys (`EVP_PKEY_fix_digest`); `CmsFlag::signing_time` adds signingTime, `CmsFlag::signing_certificate`
/// signingCertificateV2 (RFC 5035).
int _CMS_add_signature(CMS* cms, X509* certificate, EVP_PKEY* key, Nid digest);

/// A new buffer with the message: `Format::pem` under "PKCS7", or, with `CmsFlag::one_line_pem`, the DER
/// under "CERTIFICATE" with every line break taken out; any other format the encoding of `i2d_PKCS7`.
BUFFER* CMS_get(CMS* cms, Format format);
/// A parsed attached signedData encoded without its content, as a detached one.
BUFFER* CMS_get_signatures(CMS* cms, Format format);

/// Decodes all the input gathered, as DER or BER and then, unless `CmsFlag::der_only`, as PEM, and fills
/// the fields from it. `Nid::undef` with no entry while the input is not one whole message (an input that
/// begins with a SEQUENCE tag and a length octet of 0x80 to 0x84 is never read as PEM); `Nid::undef` with
/// entries when the message decodes but is not sound, which leaves the object without a message.
Nid CMS_get_type(CMS* cms);

/// Reads the content stream to its end into the saved content. A failed read, or a message whose encrypted
/// content is absent, fails, and the content read is wiped.
int CMS_save_content(CMS* cms);
/// A copy of the saved content; empty for empty content; null for a building object, with no entry.
BUFFER* CMS_get_content(const CMS* cms);

/// The number of signers of a parsed signedData; 0 with an entry for a building object or another type.
int CMS_get_signer_info_num(CMS* cms);
/// Signer `index` of a signedData, which stays the message's until it is decoded again. Both decode the
/// input again only when it has grown since the last decode.
PKCS7_SIGNER_INFO* CMS_get_signer_info(CMS* cms, int index);

/// For the openings: decodes the input of a parsing object when that was not done, and checks that the
/// message is of `type`; else the entry of `fail` and one more of Lib::pkcs7, and false.
bool parsed_message_is(CMS* cms, Nid type, const Failure& fail);

/// Makes the signature list of a signedData or signedAndEnvelopedData anew, one record a signer: signing
/// time, comment, key id or issuer and serial, and the signer's certificate when the message carries it.
int CMS_parse_signer_infos(CMS* cms);

}  // namespace tarnwell
