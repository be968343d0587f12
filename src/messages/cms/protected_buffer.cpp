// Bytes under a password, declared for the frame in frame/upcalls.h: an encryptedData (RFC 5652, 8) whose
// content is the DER of a digestedData (RFC 5652, 7), so that a wrong password or damage is noticed.

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/text/symset.h"
#include "frame/upcalls.h"
#include "gost/evp/names.h"
#include "messages/cms/algorithms.h"

namespace tarnwell {
namespace {

constexpr Failure encrypt_failure{Lib::cadb, CadbFunction::BUFFER_encrypt};
constexpr Failure decrypt_failure{Lib::cadb, CadbFunction::BUFFER_decrypt};

/// A length of 0 or less means up to the zero byte.
ByteView given(const void* data, int length) { return bytes_or_text_at(data, length > 0 ? length : -1); }

int length_of(ByteView bytes) { return static_cast<int>(bytes.size()); }

/// The content key of `cipher` from the password, in an area that wipes itself; empty after the entries.
SecretBytes key_from(Nid cipher, ByteView password, int iterations) {
  const EVP_CIPHER* found = EVP_get_cipherbyname(OBJ_nid2sn(cipher));
  if (found == nullptr || found->key_len <= 0) return {};
  SecretBytes key(found->key_len);
  int key_length = 0;
  // A length of 0 makes the derivation look for a zero byte, which the empty password then needs.
  static constexpr uint8_t empty = 0;
  if (!CMS_passwd2key(cipher, password.empty() ? &empty : password.data(), length_of(password), key.data(),
                      &key_length, iterations)) {
    return {};
  }
  return key;
}

/// The digestedData of the plain bytes, in DER.
Owned<BUFFER> digested(ByteView plain) {
  const Owned<CMS> cms{CMS_new()};
  if (!cms || !CMS_set_type(cms.get(), Nid::pkcs7_digested, CmsFlag::none) ||
      !CMS_update(cms.get(), plain.data(), length_of(plain)) || !CMS_final(cms.get())) {
    return nullptr;
  }
  return Owned<BUFFER>{CMS_get(cms.get(), Format::der)};
}

Owned<BUFFER> encrypted(ByteView plain, Nid cipher, ByteView password, int iterations, Format format) {
  const Owned<BUFFER> inner = digested(plain);
  if (!inner) return encrypt_failure(Reason::internal_error);
  const Owned<CMS> cms{CMS_new()};
  if (!cms || !CMS_set_type(cms.get(), Nid::pkcs7_encrypted, CmsFlag::none) ||
      !CMS_set_content_type(cms.get(), Nid::pkcs7_digested) || !CMS_set_cipher(cms.get(), cipher)) {
    return encrypt_failure(Reason::internal_error);
  }
  const SecretBytes key = key_from(cipher, password, iterations);
  if (key.empty() || !CMS_encrypted_set_key(cms.get(), key.data(), length_of(key))) {
    return encrypt_failure(Reason::internal_error);
  }
  if (!CMS_update(cms.get(), inner->data, inner->length) || !CMS_final(cms.get())) {
    return encrypt_failure(Reason::internal_error);
  }
  Owned<BUFFER> result{CMS_get(cms.get(), format)};
  if (!result) return encrypt_failure(Reason::internal_error);
  return result;
}

/// A parsing object that has taken all of `data`.
Owned<CMS> parsed(ByteView data) {
  Owned<CMS> cms{CMS_new()};
  if (!cms || !CMS_update(cms.get(), data.data(), length_of(data))) return nullptr;
  return cms;
}

/// One attempt with one form of the password; null after the entries, but for the closing one.
Owned<BUFFER> decrypted(ByteView data, ByteView password, int iterations) {
  const Owned<CMS> outer = parsed(data);
  if (!outer) return decrypt_failure(Reason::internal_error);
  if (CMS_get_type(outer.get()) != Nid::pkcs7_encrypted)
    return decrypt_failure(CadbReason::encrypted_data_expected);
  const SecretBytes key = key_from(outer->cipher, password, iterations);
  if (key.empty() || !CMS_encrypted_set_key(outer.get(), key.data(), length_of(key)) ||
      !CMS_decrypt_encrypted(outer.get())) {
    return decrypt_failure(Reason::internal_error);
  }

  const Owned<CMS> inner = parsed(outer->saved_content->bytes());
  if (!inner) return decrypt_failure(Reason::internal_error);
  {
    // Under a wrong password the content is noise, which is no message: that is what this reason says.
    const ErrorMark mark;
    const Nid type = CMS_get_type(inner.get());
    mark.restore();
    if (type != Nid::pkcs7_digested) return decrypt_failure(CadbReason::digested_data_expected);
  }
  if (inner->inner_type != Nid::pkcs7_data) return decrypt_failure(CadbReason::data_expected);
  if (!CMS_verify_digested(inner.get())) return decrypt_failure(CadbReason::integrity_check_value_failure);
  Owned<BUFFER> plain{CMS_get_content(inner.get())};
  if (!plain) return decrypt_failure(Reason::internal_error);
  return plain;
}

}  // namespace

BUFFER* _BUFFER_encrypt(const void* data, int length, Nid cipher, const void* password, int password_length,
                        int iterations, void* /*reserved*/, Format format) {
  if (data == nullptr || password == nullptr) return encrypt_failure(Reason::internal_error, Lib::cadb);
  if (cipher != Nid::des_ede3_cbc) cipher = Nid::rus_gammar;
  Owned<BUFFER> result =
      encrypted(given(data, length), cipher, given(password, password_length), iterations, format);
  if (!result) return encrypt_failure(Lib::cadb);
  return result.release();
}

BUFFER* _BUFFER_encrypt_ex(const void* data, int length, Nid cipher, const void* password,
                           int password_length, int iterations, void* reserved, Format format, int raw) {
  if (password == nullptr) return encrypt_failure(Reason::internal_error, Lib::cadb);
  const ByteView text = given(password, password_length);
  if (raw != 0 || text.empty()) {
    return _BUFFER_encrypt(data, length, cipher, text.data(), length_of(text), iterations, reserved, format);
  }
  const Owned<BUFFER> utf8{convert_to_utf8(text.data(), length_of(text))};
  if (!utf8) return encrypt_failure(Reason::internal_error, Lib::cadb);
  return _BUFFER_encrypt(data, length, cipher, utf8->data, utf8->length, iterations, reserved, format);
}

BUFFER* BUFFER_encrypt_ex(const void* data, int length, Nid cipher, const void* password, int password_length,
                          int iterations, void* reserved) {
  return _BUFFER_encrypt(data, length, cipher, password, password_length, iterations, reserved, Format::der);
}

BUFFER* BUFFER_encrypt(const void* data, int length, Nid cipher, const void* password, int password_length) {
  return BUFFER_encrypt_ex(data, length, cipher, password, password_length, -1, nullptr);
}

BUFFER* _decrypt(const void* data, int length, const void* password, int password_length, int iterations) {
  if (data == nullptr || password == nullptr) return decrypt_failure(Reason::internal_error, Lib::cadb);
  Owned<BUFFER> plain = decrypted(given(data, length), given(password, password_length), iterations);
  if (!plain) return decrypt_failure(Lib::cadb);
  return plain.release();
}

BUFFER* _BUFFER_decrypt_ex(const void* data, int length, const void* password, int password_length,
                           int iterations, int raw) {
  if (data == nullptr || password == nullptr) return decrypt_failure(Reason::internal_error, Lib::cadb);
  const ByteView text = given(password, password_length);
  if (raw != 0) return _decrypt(data, length, text.data(), length_of(text), iterations);

  const Owned<BUFFER> utf8{text.empty() ? make_buffer(text)
                                        : Owned<BUFFER>{convert_to_utf8(text.data(), length_of(text))}};
  if (!utf8) return decrypt_failure(Reason::internal_error, Lib::cadb);
  // Containers written with the raw password open too; only the last attempt's entries are reported.
  const ErrorMark mark;
  if (BUFFER* plain = _decrypt(data, length, utf8->data, utf8->length, iterations)) return plain;
  mark.restore();
  return _decrypt(data, length, text.data(), length_of(text), iterations);
}

BUFFER* _BUFFER_decrypt(const void* data, int length, const void* password, int password_length,
                        int iterations) {
  return _BUFFER_decrypt_ex(data, length, password, password_length, iterations, 1);
}

BUFFER* BUFFER_decrypt_ex(const void* data, int length, const void* password, int password_length,
                          int iterations) {
  return _BUFFER_decrypt_ex(data, length, password, password_length, iterations, 1);
}

BUFFER* BUFFER_decrypt(const void* data, int length, const void* password, int password_length) {
  return BUFFER_decrypt_ex(data, length, password, password_length, -1);
}

}  // namespace tarnwell
