/*
 * Builds the file names by which a hashed directory is searched. The four key identifier functions
 * differ in letter and in the identifier they take from the extensions; keyid_hash fetches it, and
 * hashed_name, which the serial number form calls directly, encodes the name, appends the bytes
 * and hashes both. The letter is not hashed, so an "s" and an "r" name over the same input share
 * their digits.
 */
#include "pki/store/hashed_names.h"

#include <array>
#include <string>
#include <string_view>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "gost/evp/standard_digests.h"
#include "pki/store/matching.h"

namespace tarnwell {
namespace {

constexpr int sha1_size = 20;

/// The letter, then the digits of SHA-1 over the name's DER and the bytes; null when the name cannot be
/// written.
char* hashed_name(char letter, const X509_NAME* name, ByteView identifier) {
  if (name == nullptr) return nullptr;
  Der message = der_of(::i2d_X509_NAME, name);
  // Even a name without entries encodes to two bytes, 30 00, so an empty encoding means failure.
  if (message.empty()) return nullptr;
  message.insert(message.end(), identifier.begin(), identifier.end());

  std::array<uint8_t, sha1_size> digest{};
  if (!EVP_Digest(message.data(), message.size(), digest.data(), nullptr, EVP_sha1())) return nullptr;
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text(1, letter);
  // High half first: the byte 0xA7 adds "a7", and 20 bytes make 40 digits.
  for (const uint8_t byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return allocate_text(text);
}

enum class Identifier { subject_key, authority_key };

char* keyid_hash(char letter, const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions,
                 Identifier sought) {
  if (name == nullptr) return nullptr;
  const std::optional<Owned<V3EXTS>> entries = parsed_extensions(extensions);
  if (!entries) return nullptr;

  // It points into `entries`, which must outlive the hashing below.
  const ASN1_OCTET_STRING* identifier = nullptr;
  if (sought == Identifier::subject_key) {
    identifier = subject_key_identifier(entries->get());
  } else if (const AUTHORITY_KEYID* authority = authority_key_identifier(entries->get())) {
    identifier = authority->keyid;
  }
  return hashed_name(letter, name, identifier == nullptr ? ByteView{} : bytes_of(*identifier));
}

}  // namespace

char* X509_issuer_serial_hash(const X509_NAME* issuer, const ASN1_INTEGER* serial) {
  // libcrypto holds an INTEGER as its magnitude, as the serial BUFFER of a CERT has it.
  return serial == nullptr ? nullptr : hashed_name('i', issuer, bytes_of(*serial));
}

char* X509_subject_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions) {
  return keyid_hash('s', name, extensions, Identifier::subject_key);
}

// A child's authority keyIdentifier equal to its issuer's subjectKeyIdentifier gives the same text
// as X509_subject_keyid_hash over the issuer, which is how the child leads to that file.
char* X509_issuer_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions) {
  return keyid_hash('s', name, extensions, Identifier::authority_key);
}

char* X509_crl_subject_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions) {
  return keyid_hash('r', name, extensions, Identifier::subject_key);
}

char* X509_crl_issuer_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions) {
  return keyid_hash('r', name, extensions, Identifier::authority_key);
}

}  // namespace tarnwell
