#include "frame/encoding/text.h"

#include <algorithm>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "ossl/libcrypto.h"

namespace tarnwell {
namespace {

constexpr Failure fail{Lib::cadb, CadbFunction::x2der};

// Base64 writes three bytes as four characters.
constexpr size_t group_bytes = 3;
constexpr size_t group_characters = 4;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view white_space = " \t\r\n";
  text.remove_prefix(std::min(text.find_first_not_of(white_space), text.size()));
  return text.substr(0, text.find_last_not_of(white_space) + 1);
}

BUFFER* replace_content(BUFFER& buffer, ByteView content) {
  buffer.resize(content.size());
  std::ranges::copy(content, buffer.data);
  return &buffer;
}

}  // namespace

BUFFER* BUFFER_to_base64(BUFFER* buffer) {
  if (buffer == nullptr || buffer->length == 0) return fail(Lib::cadb);

  const size_t groups = (buffer->bytes().size() + group_bytes - 1) / group_bytes;
  const Owned<BUFFER> text = make_buffer(groups * group_characters);
  ::EVP_EncodeBlock(text->data, buffer->data, buffer->length);
  return replace_content(*buffer, text->bytes());
}

BUFFER* BUFFER_from_base64(BUFFER* buffer) {
  const std::string_view text = buffer == nullptr ? std::string_view{} : trimmed(buffer->text());
  if (text.empty() || text.size() % group_characters != 0) return fail(Lib::cadb);

  // libcrypto reads '=' as zero bits, wherever it stands.
  const std::string_view padding = text.substr(std::min(text.find('='), text.size()));
  if (!padding.empty() && padding != "=" && padding != "==") return fail(Lib::cadb);

  SecretBytes bytes(text.size() / group_characters * group_bytes);
  if (::EVP_DecodeBlock(bytes.data(), bytes_of(text).data(), text.size()) != std::ssize(bytes)) {
    return fail(Lib::cadb);
  }
  return replace_content(*buffer, ByteView{bytes}.first(bytes.size() - padding.size()));
}

BUFFER* BUFFER_pem2oneline(BUFFER* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return buffer;

  SecretBytes line{buffer->data, buffer->data + buffer->length};
  const auto end = std::ranges::find(line, 0);
  line.erase(std::remove_if(line.begin(), end, [](uint8_t c) { return c == '\n' || c == '\r'; }), end);
  return replace_content(*buffer, line);
}

BUFFER* BUFFER_hex2bin(const char* text, int length) {
  if (text == nullptr) return nullptr;

  const ByteView given = length > 0 ? bytes_at(text, length) : bytes_of(text);
  SecretBytes digits{given.begin(), given.end()};
  std::erase(digits, ':');
  if (digits.empty() || digits.size() % 2 != 0) return fail(Reason::internal_error);

  Owned<BUFFER> bytes = make_buffer(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); ++i) {
    const int value = ::OPENSSL_hexchar2int(digits[i]);
    if (value < 0) return fail(Reason::internal_error);
    bytes->data[i / 2] = bytes->data[i / 2] << 4 | value;
  }
  return bytes.release();
}

BUFFER* BUFFER_bin2hex(const BUFFER* buffer) {
  if (buffer == nullptr) return nullptr;

  constexpr std::string_view digits = "0123456789abcdef";
  Owned<BUFFER> text{BUFFER_new()};
  for (const uint8_t byte : buffer->bytes()) {
    const char pair[] = {digits[byte >> 4], digits[byte & 0x0F]};
    if (text->length > 0) text->append(bytes_of(":"));
    text->append(bytes_at(pair, sizeof pair));
  }
  return text.release();
}

}  // namespace tarnwell
