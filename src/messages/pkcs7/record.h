// PKCS7, the ContentInfo of RFC 5652, 3 (RFC 2315, 7) with what a message needs while it is built or read:
// a count of holders, a detached mark, the flags word of the CMS layer and a second content type.
//
// The record knows which kind of content it holds, whatever its type and flags say: the content is one of
// the alternatives of `Pkcs7Content`, read through `PKCS7_get0_*`, which give null for any other kind.
//
// `d2i_PKCS7` reads one element of BER at `*in` and never writes into it. A record at `*slot` is filled in
// place, keeping its count and flags; otherwise a new one is made and stored there unless `slot` is null.
// The content is read straight from the input. While a `LentInput` holds that input, a primitive OCTET
// STRING of content or of encrypted content borrows its bytes where they lie, and the record keeps a share
// of the input; otherwise, and for a constructed string, it becomes one copy of its bytes, which the record
// owns. Either way the later streams read it as it lies (`PKCS7_content_bytes`) and make no copy of their
// own. A borrowed string is marked ASN1_STRING_FLAG_NDEF, so that libcrypto frees no data of it; but
// `ASN1_STRING_set` would resize it and `ASN1_STRING_dup` copy the mark: a content string, and an
// encryptedContent, is replaced whole or read through its bytes, never set or duplicated. A failure frees
// what the call made, leaves the caller's record as it was, pushes (Lib::asn1, d2i_PKCS7, the reason) and
// returns null. ContentInfos nest at most 32 deep.
//
// `i2d_PKCS7` writes BER with indefinite lengths, except the DER that the flags ask for (see there); it
// returns the length, 0 for null and for a record that cannot be written, and writes at `*out` and moves
// it unless `out` is null. The content is written once, straight to `*out`.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "frame/base/buffer.h"
#include "frame/base/bytes.h"
#include "frame/base/flags.h"
#include "frame/base/shared.h"
#include "frame/object/nid.h"
#include "messages/pkcs7/content.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The flags word of a message, which the CMS layer sets and the engine reads.
enum class CmsFlag : uint32_t {
  none = 0,
  detached = 0x1,                    ///< signedData: the content is not carried.
  signing_time = 0x2,                ///< Every signer added gets a signingTime attribute.
  no_content = 0x4,                  ///< signedData with certificates and CRLs alone.
  no_message_certificates = 0x8,     ///< Verification ignores the certificates in the message.
  no_message_crls = 0x10,            ///< Verification ignores the CRLs in the message.
  legacy_recipients = 0x40,          ///< Recipients are added in the legacy variant.
  pseudo_recipients = 0x80,          ///< Recipients are added in the pseudo variant.
  recipient_ukm = 0x100,             ///< envelopedData recipients get 64 random bytes of ukm.
  der_only = 0x200,                  ///< Parsing takes DER alone, no PEM.
  signed_content_version_2 = 0x400,  ///< An envelopedData that is given a signedData gets version 2.
  one_line_pem = 0x800,              ///< PEM output on one line, labelled "CERTIFICATE".
  signing_certificate = 0x1000,      ///< Every signer added gets a signingCertificateV2 attribute.
  signer_certificate = 0x2000,       ///< A time-stamp token carries its signer's certificate.
  no_content_type = 0x4000,          ///< No contentType signed attribute is written.
  raw_content = 0x8000,              ///< The decoder found an OCTET STRING under a type other than data.
  detached_der = 0x10000,            ///< A detached signedData is written in DER.
  token_digest = 0x20000,            ///< The signed attributes are handed to the token's digest method.
  enveloped_der = 0x40000,           ///< An envelopedData is written in DER.
};
TARNWELL_FLAGS(CmsFlag);

/// The content of a pkcs7-data or id-ct-TSTInfo ContentInfo, or of any type in an OCTET STRING: written as
/// an OCTET STRING.
struct OctetContent {
  Owned<ASN1_OCTET_STRING> octets;
};

/// A CMC PKIData or ResponseBody (RFC 5272, 3.2.1): the whole DER of the value, tag and length included,
/// embedded as it stands.
struct BareContent {
  Owned<ASN1_OCTET_STRING> der;
};

/// What a ContentInfo holds; `std::monostate` when it ends after its type.
using Pkcs7Content =
    std::variant<std::monostate, OctetContent, BareContent, Owned<PKCS7_SIGNED>, Owned<PKCS7_ENVELOPE>,
                 Owned<PKCS7_SIGN_ENVELOPE>, Owned<PKCS7_DIGEST>, Owned<PKCS7_ENCRYPT>>;

/// Counted: `add_reference` or `share` adds a holder, `PKCS7_free` drops one. One thread at a time builds,
/// encodes or streams a record.
struct PKCS7 {
  int detached = 0;  ///< 1 for no content: a ContentInfo that ends after its type, or a signedData whose
                     ///< encapsulated content is absent.
  Owned<ASN1_OBJECT> type;
  Pkcs7Content content;
  ReferenceCount references;
  CmsFlag flags = CmsFlag::signed_content_version_2;
  Owned<ASN1_OBJECT> second_type;        ///< Written in place of `type` when set.
  std::shared_ptr<const BUFFER> lender;  ///< The input whose bytes the content borrows, or null.
};

/// Lends `input` to the calls of `d2i_PKCS7` on this thread for as long as it lives, in place of an input
/// lent before. The input must not change while a record holds a share of it.
class LentInput {
 public:
  explicit LentInput(std::shared_ptr<const BUFFER> input) noexcept;
  ~LentInput();
  LentInput(const LentInput&) = delete;
  LentInput& operator=(const LentInput&) = delete;

 private:
  std::shared_ptr<const BUFFER> input_;
  const std::shared_ptr<const BUFFER>* earlier_;
};

/// A string of `bytes`, which lie in `lender`, borrowed as `d2i_PKCS7` borrows from a lent input: the record
/// keeps a share of `lender`. A copy when the record already borrows from another input.
Owned<ASN1_OCTET_STRING> PKCS7_borrowed_string(PKCS7& record, std::shared_ptr<const BUFFER> lender,
                                               ByteView bytes);

/// Type undefined, no content, not detached, one holder, flags `signed_content_version_2`. Throws
/// `std::bad_alloc` when memory runs out.
PKCS7* PKCS7_new();
/// Drops one holder, and with the last the record; null is ignored.
void PKCS7_free(PKCS7* record);
TARNWELL_OWNED(PKCS7, PKCS7_free);
/// Releases the content; null is ignored.
void PKCS7_content_free(PKCS7* record);

/// At the top a type of 22 to 26 must hold its own record; inside a signedData or digestedData, any type may
/// hold an OCTET STRING (RFC 5652, 5.2), and a type other than data then sets `CmsFlag::raw_content`. A
/// signedData whose encapsulated content is absent is detached. compressedData and types unknown here do
/// not decode.
PKCS7* d2i_PKCS7(PKCS7** slot, const uint8_t** in, long length);
/// DER when the record is a detached signedData with `CmsFlag::detached_der`, or an envelopedData with
/// `CmsFlag::enveloped_der`; else only the ContentInfo itself has indefinite lengths, 30 80 type A0 80
/// content 00 00 00 00, and a ContentInfo inside keeps its own form.
int i2d_PKCS7(const PKCS7* record, uint8_t** out);

/// The engine's item of a ContentInfo inside another record; it codes it as the two functions above do.
const ASN1_ITEM* PKCS7_CONTENT_INFO_it();

/// The type's NID; `Nid::undef` for one not registered.
Nid PKCS7_type_nid(const PKCS7* record);
/// The type written: the second type when set, else the type.
const ASN1_OBJECT* PKCS7_written_type(const PKCS7* record);

/// Makes the record a new one of the type, with the empty content of that type: 21 and 309 an empty OCTET
/// STRING, 251 and 252 an empty bare content, 22 to 26 a new record, any other none. 1, or 0 for a type
/// without an OID.
int PKCS7_set_type(PKCS7* record, Nid type);

PKCS7_SIGNED* PKCS7_get0_signed(const PKCS7* record);
PKCS7_ENVELOPE* PKCS7_get0_enveloped(const PKCS7* record);
PKCS7_SIGN_ENVELOPE* PKCS7_get0_signed_and_enveloped(const PKCS7* record);
PKCS7_DIGEST* PKCS7_get0_digested(const PKCS7* record);
PKCS7_ENCRYPT* PKCS7_get0_encrypted(const PKCS7* record);
/// The OCTET STRING of an octet content, or the DER of a bare one; null for any other kind.
ASN1_OCTET_STRING* PKCS7_get0_octets(const PKCS7* record);
/// The bytes of that string, in the record; empty when there is none.
ByteView PKCS7_content_bytes(const PKCS7* record);

}  // namespace tarnwell
