/*
 * Reads and writes PEM blocks, and encrypts or decrypts the body when a password is in use. On
 * reading, `read_armour` splits the text, and non-empty headers send the block through `decrypt`,
 * which parses them into a `DekInfo`, asks for the password and replaces the body. On writing,
 * `encrypt` draws a random IV, replaces the body and then records cipher name and IV in the
 * headers. Both directions meet in `cipher_body`, so key derivation is the same for each.
 */
#include "gost/pem/block.h"

#include <algorithm>

#include "frame/encoding/text.h"
#include "frame/object/registry.h"
#include "frame/random/rand_lib.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_digests.h"
#include "gost/pbe/schemes.h"

namespace tarnwell {
namespace {

// RFC 1421, section 4.6.1:  Proc-Type: 4,ENCRYPTED
//                           DEK-Info: DES-EDE3-CBC,F8143EDE5960C597

constexpr std::string_view proc_type = "Proc-Type: 4,";
constexpr std::string_view encrypted = "ENCRYPTED";
constexpr std::string_view dek_info = "DEK-Info: ";

/// The first bytes of the IV serve as the salt.
constexpr int salt_size = 8;

constexpr Failure fail_writing{Lib::pem, PemFunction::PEM_ASN1_write_bio};

// What the DEK-Info line says. `cipher` points to a shared record and is not owned; `iv` holds
// exactly `cipher->iv_len` bytes.
struct DekInfo {
  const EVP_CIPHER* cipher;
  Owned<BUFFER> iv;
};

// `derive_key` takes 8 bytes from the IV without a further check, so a cipher with a shorter IV,
// or with none such as RC4, is refused here.
bool is_usable(const EVP_CIPHER* cipher) { return cipher != nullptr && cipher->iv_len >= salt_size; }

/// Each piece of the key is the MD5 of the piece before it, the password and the salt.
SecretBytes derive_key(const DekInfo& info, ByteView password) {
  SecretBytes key;
  SecretBytes piece;
  // A 24-byte key takes two rounds: the first gives 16 bytes, the second 32 in total, of which the
  // cipher uses the first 24.
  while (std::ssize(key) < info.cipher->key_len) {
    // Starts with the previous piece, which is empty in the first round. The input must be
    // complete before `piece` is overwritten below.
    BUFFER input{piece};
    input.append(password);
    input.append(info.iv->bytes().first(salt_size));
    piece.resize(EVP_md5()->md_size);
    // The empty result tells `cipher_body` of the failure.
    if (!EVP_Digest(input.data, input.length, piece.data(), nullptr, EVP_md5())) return {};
    key.insert(key.end(), piece.begin(), piece.end());
  }
  return key;
}

bool cipher_body(SecretBytes& body, const DekInfo& info, ByteView password, CipherDirection direction) {
  const SecretBytes key = derive_key(info, password);
  EVP_CIPHER_CTX context;
  if (key.empty() || !EVP_CipherInit(&context, info.cipher, key.data(), info.iv->data, direction)) {
    return false;
  }

  const Owned<BUFFER> result = cipher_message(context, body);
  // The body is replaced only on success, and its size may change: padding makes it longer on
  // encryption and shorter on decryption.
  if (result) body.assign(result->bytes().begin(), result->bytes().end());
  return result != nullptr;
}

/// Takes the text up to `delimiter`, and that too, off the front.
std::string_view take_until(std::string_view& text, char delimiter) {
  const std::string_view front = text.substr(0, text.find(delimiter));
  // The delimiter adds 1 to the length, and `min` covers its absence. For "ENCRYPTED" without a
  // newline, `front` has 9 characters, and 9 rather than 10 are removed.
  text.remove_prefix(std::min(front.size() + 1, text.size()));
  return front;
}

bool take_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Expects the two lines in this order and ignores what follows them. From
// "DES-EDE3-CBC,F8143EDE5960C597" the name goes to the cipher lookup, and the 16 digits left in
// `line` become the 8 bytes of the IV.
std::optional<DekInfo> read_headers(std::string_view text) {
  const Failure fail{Lib::pem, PemFunction::PEM_get_EVP_CIPHER_INFO};
  if (!take_prefix(text, proc_type)) return fail(PemReason::not_proc_type);
  if (take_until(text, '\n') != encrypted) return fail(PemReason::not_encrypted);
  if (!take_prefix(text, dek_info)) return fail(PemReason::not_dek_info);

  std::string_view line = take_until(text, '\n');
  const EVP_CIPHER* cipher = EVP_get_cipherbyname(std::string{take_until(line, ',')}.c_str());
  if (!is_usable(cipher)) return fail(PemReason::unsupported_encryption);

  Owned<BUFFER> iv{BUFFER_hex2bin(std::string{line}.c_str(), 0)};
  if (!iv || iv->length != cipher->iv_len) return fail(PemReason::bad_iv_chars);
  return DekInfo{cipher, std::move(iv)};
}

// Must produce exactly what `read_headers` accepts, including the newline after each line. A byte
// 0xF8 becomes "F8", high half first.
std::string write_headers(const DekInfo& info) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text{proc_type};
  text.append(encrypted).append("\n").append(dek_info).append(OBJ_nid2sn(info.cipher->nid)).append(",");
  for (const uint8_t byte : info.iv->bytes()) text += {digits[byte >> 4], digits[byte & 0x0F]};
  return text + '\n';
}

/// Under a stream cipher, this is all that tells a wrong password from the right one.
bool is_one_element(ByteView body) {
  BerReader reader{body};
  // The element must fill the body to its end; bytes left over count as a failed decryption.
  return reader.read() && reader.at_end();
}

bool decrypt(PemBlock& block, pem_password_cb* callback, void* user_data) {
  const Failure fail{Lib::pem, PemFunction::PEM_do_header};
  const auto info = read_headers(block.headers);
  // Nobody is asked for a password until the headers have proved usable. `read_headers` has
  // recorded the reason.
  if (!info) return false;

  const Owned<BUFFER> password = ask_password(callback, user_data, PasswordUse::reading);
  if (!password) return fail(PemReason::bad_password_read);
  if (!cipher_body(block.body, *info, password->bytes(), CipherDirection::decrypt) ||
      !is_one_element(block.body)) {
    return fail(PemReason::bad_decrypt);
  }
  return true;
}

bool encrypt(PemBlock& block, const EVP_CIPHER& cipher, ByteView password) {
  const DekInfo info{&cipher, Owned<BUFFER>{BUFFER_rand(cipher.iv_len)}};
  if (!info.iv) return fail_writing(Lib::rand);
  if (!cipher_body(block.body, info, password, CipherDirection::encrypt)) return fail_writing(Lib::evp);
  // Written last, so the headers change only once the body really is encrypted.
  block.headers = write_headers(info);
  return true;
}

}  // namespace

Owned<BUFFER> password_for_writing(const void* password, int length, pem_password_cb* callback,
                                   void* user_data) {
  if (password != nullptr) {
    const ByteView given = bytes_or_text_at(password, length);
    // A given password may be empty, whereas an empty answer from the callback is refused below.
    return std::ssize(given) <= max_password_size ? make_buffer(given) : nullptr;
  }

  Owned<BUFFER> answer = ask_password(callback, user_data, PasswordUse::writing);
  return answer && answer->length > 0 ? std::move(answer) : nullptr;
}

std::optional<PemBlock> read_pem_block(BIO* stream, std::string_view label, pem_password_cb* callback,
                                       void* user_data) {
  std::optional<PemBlock> block = read_armour(stream, label);
  if (block && !block->headers.empty() && !decrypt(*block, callback, user_data)) return std::nullopt;
  return block;
}

bool write_pem_block(BIO* stream, const char* label, ByteView der, const EVP_CIPHER* cipher,
                     const void* password, int password_length, pem_password_cb* callback, void* user_data) {
  if (label == nullptr) return fail_writing(Reason::null_parameter);
  if (der.empty()) return fail_writing(Lib::asn1);

  // The body is a copy, so encrypting it in place leaves the caller's `der` untouched.
  PemBlock block{label, {}, {der.begin(), der.end()}};
  if (cipher != nullptr) {
    // A reader has only the name to go by, and a block that it would decrypt with another cipher is lost.
    if (!is_usable(cipher) || EVP_get_cipherbynid(cipher->nid) != cipher) {
      return fail_writing(PemReason::unsupported_cipher);
    }
    const Owned<BUFFER> secret = password_for_writing(password, password_length, callback, user_data);
    if (!secret) return fail_writing(PemReason::read_key);
    if (!encrypt(block, *cipher, secret->bytes())) return false;
  }
  return write_armour(stream, block);
}

}  // namespace tarnwell
