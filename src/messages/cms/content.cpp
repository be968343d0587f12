#include <algorithm>

#include "frame/encoding/armour.h"
#include "frame/encoding/stream.h"
#include "frame/encoding/text.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "messages/cms/cms.h"

namespace tarnwell {
namespace {

/// The room first given to content whose size the record does not tell.
constexpr size_t least_room = 1024;

/// The encrypted content of the three enciphered types: null when absent, and no value for other types.
std::optional<const ASN1_OCTET_STRING*> enciphered(const PKCS7& record) {
  if (const PKCS7_ENVELOPE* enveloped = PKCS7_get0_enveloped(&record)) return enveloped->enc_data->enc_data;
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record))
    return both->enc_data->enc_data;
  if (const PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(&record)) return encrypted->enc_data->enc_data;
  return std::nullopt;
}

bool has_legacy_recipient(const CMS& cms) {
  return std::ranges::any_of(cms.recipients ? *cms.recipients : Stack<CMS_RECIPIENT>{},
                             [](const CMS_RECIPIENT* r) { return r->variant == RecipientVariant::legacy; });
}

/// The PEM of `der` (RFC 7468) under the label.
Owned<BUFFER> armoured(ByteView der, const char* label) {
  const Owned<BIO> stream = memory_stream();
  if (!stream || !write_armour(stream.get(), PemBlock{label, {}, SecretBytes{der.begin(), der.end()}})) {
    return nullptr;
  }
  return buffer_of(*stream);
}

/// The size of the content where the record tells it: that of the enciphered bytes (padding only takes
/// off), of the attached content, or of the detached content fed; 0 elsewhere.
size_t foretold_size(const CMS& cms) {
  if (const auto encrypted = enciphered(*cms.message); encrypted && *encrypted != nullptr) {
    return bytes_of(**encrypted).size();
  }
  const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(cms.message.get());
  if (signed_data == nullptr) return 0;
  if (cms.detached != 0) return cms.detached_data ? cms.detached_data->size() : 0;
  return PKCS7_content_bytes(signed_data->contents).size();
}

}  // namespace

int CMS_save_content(CMS* cms) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_save_content};
  if (cms == nullptr || !cms->message || !cms->content_stream) return fail(Reason::internal_error);
  // Replaced, not kept: after a failed opening the object holds no content, an earlier one's neither.
  cms->saved_content.reset();
  // RFC 5652, 6.1: without encryptedContent there is nothing to open, which is no empty content.
  const auto encrypted = enciphered(*cms->message);
  if (encrypted && *encrypted == nullptr) return fail(Reason::internal_error);

  // Read in place into room for the content the record foretells: one copy, never moved unless the guess
  // was short, and then the room doubles. BUFFER wipes what it lets go of.
  Owned<BUFFER> saved{BUFFER_new()};
  saved->resize(std::max(foretold_size(*cms), least_room));
  size_t filled = 0;
  for (;;) {
    if (filled == saved->bytes().size()) {
      // Full as foretold: room is made only for content that turns out to follow.
      SecretBytes probe(least_room);
      const long count = cms->content_stream->read(probe);
      if (count < 0) return fail(Lib::bio, Reason::out_of_memory);
      if (count == 0) break;
      const auto got = static_cast<size_t>(count);
      saved->resize(std::max(2 * filled, filled + got));
      std::copy_n(probe.begin(), got, saved->data + filled);
      filled += got;
      continue;
    }
    const long count = cms->content_stream->read(saved->mutable_bytes().subspan(filled));
    if (count < 0) return fail(Lib::bio, Reason::out_of_memory);
    if (count == 0) break;
    filled += count;
  }
  saved->resize(filled);
  cms->saved_content = std::move(saved);

  // A legacy key agreement wraps its content in a message of its own.
  if (cms->type == Nid::pkcs7_enveloped || cms->type == Nid::pkcs7_signed_and_enveloped) {
    if (has_legacy_recipient(*cms)) {
      const Owned<CMS> inner{CMS_new()};
      if (!inner) return fail(Reason::out_of_memory);
      const ErrorMark mark;
      CMS_update(inner.get(), cms->saved_content->data, cms->saved_content->length);
      const Nid found = CMS_get_type(inner.get());
      mark.restore();
      cms->inner_type = found == Nid::undef ? Nid::pkcs7_data : found;
    }
  }
  return 1;
}

BUFFER* CMS_get_content(const CMS* cms) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_get_content};
  if (cms == nullptr) return fail(Reason::internal_error);
  if (cms->building != 0) return nullptr;
  if (!cms->saved_content) return fail(Reason::internal_error);
  return make_buffer(cms->saved_content->bytes()).release();
}

BUFFER* CMS_get(CMS* cms, Format format) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_get};
  if (cms == nullptr || !cms->message) return fail(Reason::internal_error);
  // Written straight into the buffer given out, so that a large message is written once.
  const LibcryptoErrorScope scope;
  const int length = i2d_PKCS7(cms->message.get(), nullptr);
  if (length <= 0) return fail(Reason::out_of_memory);
  Owned<BUFFER> der = make_buffer(static_cast<size_t>(length));
  uint8_t* out = der->data;
  if (i2d_PKCS7(cms->message.get(), &out) != length) return fail(Reason::out_of_memory);
  if (format != Format::pem) return der.release();
  if (!has(cms->flags, CmsFlag::one_line_pem)) {
    Owned<BUFFER> pem = armoured(der->bytes(), pem_label::pkcs7);
    if (!pem) return fail(Lib::pem);
    return pem.release();
  }
  Owned<BUFFER> pem = armoured(der->bytes(), pem_label::certificate);
  if (!pem) return fail(Lib::pem);
  return BUFFER_pem2oneline(pem.release());
}

BUFFER* CMS_get_signatures(CMS* cms, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_get_signatures};
  if (cms == nullptr || cms->building != 0 || !cms->message) return fail(Reason::internal_error);
  PKCS7& record = *cms->message;
  PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record);
  if (signed_data == nullptr || record.detached != 0) return fail(Reason::internal_error);
  // The content is lent out of the record for the encoding and put back, whatever it gave.
  Pkcs7Content content = std::exchange(signed_data->contents->content, std::monostate{});
  record.detached = 1;
  BUFFER* encoded = CMS_get(cms, format);
  record.detached = 0;
  signed_data->contents->content = std::move(content);
  return encoded;
}

}  // namespace tarnwell
