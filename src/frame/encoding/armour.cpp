/*
 * Reads and writes PEM blocks through libcrypto and turns its errors into the library's own. For
 * reading, read_armour takes one block after another from read_next and drops those whose label
 * is_accepted refuses, until one fits or a read fails. A RawBlock owns libcrypto's buffers during
 * each read, and the caller gets a copy.
 */
#include "frame/encoding/armour.h"

#include <algorithm>

#include "frame/error/codes/pem.h"
#include "frame/error/failure.h"
#include "ossl/pem.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::pem, PemFunction::PEM_read_bio};

struct Synonym {
  std::string_view wanted;
  std::string_view found;

  bool operator==(const Synonym&) const = default;
};

// Each row works in one direction: a caller who wants pkcs7 also gets a block labelled CMS, but
// one who wants CMS does not get a pkcs7 block.
constexpr Synonym synonyms[] = {
    {pem_label::any_private_key, pem_label::rsa_private_key},
    {pem_label::any_private_key, pem_label::dsa_private_key},
    {pem_label::any_private_key, pem_label::r3410_private_key},
    {pem_label::any_private_key, pem_label::ecgost_private_key},
    {pem_label::any_private_key, pem_label::encrypted_pkcs8},
    {pem_label::any_private_key, pem_label::pkcs8},
    {pem_label::certificate, "X509 CERTIFICATE"},
    {pem_label::certificate_request, "NEW CERTIFICATE REQUEST"},
    {pem_label::pkcs7, "PKCS #7 SIGNED DATA"},
    {pem_label::pkcs7, "CMS"},
};

bool is_accepted(std::string_view wanted, std::string_view found) {
  // A block that is itself labelled so does not say what key it holds.
  if (found == wanted) return wanted != pem_label::any_private_key;
  return std::ranges::find(synonyms, Synonym{wanted, found}) != std::end(synonyms);
}

/// What libcrypto's reader hands out.
struct RawBlock {
  RawBlock() = default;
  // A copy would free the same three buffers twice.
  RawBlock(const RawBlock&) = delete;
  RawBlock& operator=(const RawBlock&) = delete;
  // These calls match PEM_FLAG_SECURE, under which the reader allocates its buffers. The body may
  // be a private key, so it is cleared over its whole length. All three accept the null that a
  // failed read leaves.
  ~RawBlock() {
    ::OPENSSL_secure_free(label);
    ::OPENSSL_secure_free(headers);
    ::OPENSSL_secure_clear_free(body, length);
  }

  char* label = nullptr;
  char* headers = nullptr;
  uint8_t* body = nullptr;
  long length = 0;
};

PemReason reason_from_libcrypto() {
  // Peeks at the newest error, so this must run before another libcrypto call adds one. Any other
  // reason falls to bad_base64_decode.
  switch (::ERR_GET_REASON(::ERR_peek_last_error())) {
    case PEM_R_NO_START_LINE: return PemReason::no_start_line;
    case PEM_R_BAD_END_LINE: return PemReason::bad_end_line;
    default: return PemReason::bad_base64_decode;
  }
}

std::optional<PemBlock> read_next(BIO& stream) {
  const LibcryptoErrorScope scope;
  RawBlock raw;
  // The secure flag has libcrypto wipe its own copies of the text.
  if (!::PEM_read_bio_ex(&stream, &raw.label, &raw.headers, &raw.body, &raw.length,
                         PEM_FLAG_SECURE | PEM_FLAG_EAY_COMPATIBLE)) {
    return fail_reading(reason_from_libcrypto());
  }
  const ByteView body = bytes_at(raw.body, raw.length);
  // The block needs its own copy of the body, because raw frees the buffers on return.
  return PemBlock{raw.label, raw.headers, {body.begin(), body.end()}};
}

}  // namespace

std::optional<PemBlock> read_armour(BIO* stream, std::string_view label) {
  if (stream == nullptr) return fail_reading(Reason::null_parameter);

  // Skipped blocks are consumed, and a later call goes on after the accepted one. At the end of
  // the stream libcrypto finds no start line, so a stream without a fitting block ends in
  // no_start_line.
  std::optional<PemBlock> block = read_next(*stream);
  while (block && !is_accepted(label, block->label)) block = read_next(*stream);
  return block;
}

bool write_armour(BIO* stream, const PemBlock& block) {
  const Failure fail{Lib::pem, PemFunction::PEM_write_bio};
  if (stream == nullptr) return fail(Reason::null_parameter);

  const LibcryptoErrorScope scope;
  // The result is the number of encoded characters, or 0 on failure, so a positive value means
  // success.
  if (::PEM_write_bio(stream, block.label.c_str(), block.headers.c_str(), block.body.data(),
                      block.body.size()) <= 0) {
    return fail(Lib::bio);
  }
  return true;
}

}  // namespace tarnwell
