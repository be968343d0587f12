/*
 * Sets the algorithms of a message under construction, derives and installs a content key, and
 * opens parsed messages that need no recipient. The setters change the PKCS #7 record inside the
 * `CMS`, so that record must already have its type. For an encryptedData the key comes first, for
 * instance from `CMS_passwd2key` through `CMS_encrypted_set_key`, and then
 * `CMS_decrypt_encrypted`. Both opening functions share one helper, which differs for them only in
 * the type it demands and the function its errors name.
 */
#include "messages/cms/algorithms.h"

#include <array>
#include <cstring>
#include <tuple>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_digests.h"
#include "gost/pbe/kdf.h"
#include "messages/pkcs7/envelope.h"
#include "messages/pkcs7/streams.h"

namespace tarnwell {
namespace {

/// The salt of every content key from a password: none that varies, since nothing stores it.
constexpr std::array<uint8_t, 8> zero_salt{};

/// Opens the parsed message, whose key or digest the engine holds or checks, and saves its content.
int open(CMS* cms, Nid type, const Failure& fail) {
  // What an earlier opening read is wiped, and never taken for what this one gives.
  if (cms != nullptr) cms->saved_content.reset();
  // This check comes first, so the lines below can use `cms` and its message without testing them
  // again.
  if (!parsed_message_is(cms, type, fail)) return 0;
  // The chain is stored in the object because `CMS_save_content` is given nothing but the `CMS` to
  // read from.
  cms->content_stream = PKCS7_dataDecode(cms->message.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!cms->content_stream || !CMS_save_content(cms)) return fail(Lib::pkcs7);
  return 1;
}

}  // namespace

int CMS_set_cipher(CMS* cms, Nid cipher) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_set_cipher};
  if (cms == nullptr || !cms->message) return fail(Reason::internal_error);
  const EVP_CIPHER* found = EVP_get_cipherbyname(OBJ_nid2sn(cipher));
  if (found == nullptr) return fail(Lib::evp);
  if (PKCS7_set_cipher(cms->message.get(), found) != 1) return fail(Lib::pkcs7);
  return 1;
}

int CMS_digested_set_md(CMS* cms, Nid digest) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_digested_set_md};
  if (cms == nullptr || !cms->message) return fail(Reason::internal_error);
  // The lookup only proves that the digest is available; its result is dropped, since the message
  // stores an object identifier and not a method.
  if (EVP_get_digestbyname(OBJ_nid2sn(digest)) == nullptr) return fail(Lib::evp);
  const PKCS7_DIGEST* digested = PKCS7_get0_digested(cms->message.get());
  if (digested == nullptr || digested->md == nullptr) return fail(Reason::internal_error);
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(digest);
  // A NID without an identifier gives an object of length zero, which would encode as no usable
  // algorithm. `V_ASN1_UNDEF` leaves the algorithm's parameters absent. Until the call succeeds,
  // `object` still owns the identifier and frees it on failure.
  if (!object || ::OBJ_length(object.get()) == 0 ||
      ::X509_ALGOR_set0(digested->md, object.get(), V_ASN1_UNDEF, nullptr) != 1) {
    return fail(Lib::pkcs7);
  }
  std::ignore = object.release();  // The algorithm holds it now.
  return 1;
}

int CMS_passwd2key(Nid cipher, const void* password, int password_length, uint8_t* key, int* key_length,
                   int iterations) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_passwd2key};
  if (password == nullptr || key == nullptr) return fail(Reason::internal_error, Lib::pkcs7);
  const char* name = OBJ_nid2sn(cipher);
  // A NID without a short name is caught here and ends in the same error as a cipher that is not
  // found.
  const EVP_CIPHER* found = name == nullptr ? nullptr : EVP_get_cipherbyname(name);
  if (found == nullptr) return fail(Reason::internal_error, Lib::pkcs7);

  const auto* text = static_cast<const uint8_t*>(password);
  // With a length of 0 or -1 the password "abc" must end in a zero byte and counts as 3 bytes;
  // with a length of 2 only "ab" is used.
  const size_t length = password_length > 0 ? static_cast<size_t>(password_length)
                                            : std::strlen(static_cast<const char*>(password));
  // The length is written before the derivation, so it is set even when that fails. The caller's
  // `key` must have room for this many bytes, as its size is not passed in.
  if (key_length != nullptr) *key_length = found->key_len;
  // The hash follows the cipher, so the same password gives unrelated keys for `rus_gammar` and
  // for another cipher.
  const KdfParameters parameters{cipher == Nid::rus_gammar ? EVP_rus_hash() : EVP_sha1(), zero_salt,
                                 iterations > 0 ? iterations : default_iterations};
  if (!pbkdf2(parameters, bytes_at(text, length),
              MutableByteView{key, static_cast<size_t>(found->key_len)})) {
    return fail(Reason::internal_error, Lib::pkcs7);
  }
  return 1;
}

int CMS_encrypted_set_key(CMS* cms, const uint8_t* key, int length) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_encrypted_set_password};
  if (cms == nullptr || !cms->message || PKCS7_get0_encrypted(cms->message.get()) == nullptr) {
    // This pushes the first of two entries under another function's name; the value it returns is
    // not needed, as the next line returns the failure.
    Failure{Lib::pkcs7, Pkcs7Function::CMS_set_type}(Reason::internal_error);
    return fail(Lib::pkcs7);
  }
  if (!PKCS7_set_encrypted_key(cms->message.get(), key, length)) return fail(Lib::pkcs7);
  return 1;
}

int CMS_decrypt_encrypted(CMS* cms) {
  return open(cms, Nid::pkcs7_encrypted, Failure{Lib::pkcs7, Pkcs7Function::CMS_decrypt});
}

int CMS_verify_digested(CMS* cms) {
  return open(cms, Nid::pkcs7_digested, Failure{Lib::pkcs7, Pkcs7Function::CMS_verify});
}

}  // namespace tarnwell
