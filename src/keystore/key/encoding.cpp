#include "keystore/key/encoding.h"

#include "frame/encoding/rendering.h"
#include "frame/text/symset.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/copy.h"
#include "gost/key/forms.h"
#include "gost/pbe/pkcs8.h"
#include "gost/pem/buffer.h"
#include "keystore/key/read.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {
namespace {

constexpr Failure fail_access{Lib::cadb, CadbFunction::PKEY_get};

/// The room that a writer gives its callback.
constexpr int password_room = 4096;

Owned<BUFFER> in_utf8(const BUFFER& password) {
  return Owned<BUFFER>{convert_to_utf8(password.data, password.length)};
}

// Reading

/// Stands between a reader and the caller's callback, and keeps the answer.
struct PasswordSource {
  pem_password_cb* callback;
  void* user_data;
  Owned<BUFFER> answer;

  static int ask(char* destination, int size, int use, void* self) {
    auto& source = *static_cast<PasswordSource*>(self);
    source.answer = ask_password(source.callback, source.user_data, PasswordUse{use}, size);
    return CADB_userdata_passwd_cb(destination, size, use, source.answer.get());
  }
};

/// PKCS #8 is written under the password in UTF-8, and must open with the very password that it was given.
Owned<EVP_PKEY> read_key(const void* bytes, int length, PSE* pse, pem_password_cb* callback,
                         void* user_data) {
  PasswordSource source{callback, user_data, nullptr};
  Owned<EVP_PKEY> key{
      EVP_PKEY_read_buffer(bytes, length, pse, callback == nullptr ? nullptr : PasswordSource::ask, &source)};
  if (key || !source.answer) return key;

  const Owned<BUFFER> utf8 = in_utf8(*source.answer);
  if (!utf8 || equal_in_constant_time(utf8->bytes(), source.answer->bytes())) return nullptr;
  ERR_clear_error();
  return Owned<EVP_PKEY>{EVP_PKEY_read_buffer(bytes, length, pse, CADB_userdata_passwd_cb, utf8.get())};
}

/// Runs `read` with each callback under which a key may have been written with that password.
template <class Read>
auto read_with_password(const void* password, int length, Read read) {
  const Owned<BUFFER> copy = copy_or_null(password, length);
  auto result = read(copy ? CADB_userdata_passwd_cb : nullptr, copy.get());
  if (result || !copy || copy->text().find('\0') == std::string_view::npos) return result;
  ERR_clear_error();
  return read(CADB_userdata_passwd_cb_buggy, copy.get());
}

// Writing

bool takes_gost_encryption(Nid type) {
  return type == Nid::r3410 || type == Nid::ecr3410 || type == Nid::gost3410_2001 || type == Nid::gost3410_94;
}

const EVP_CIPHER* cipher_for(const PKEY& summary) {
  if (summary.cipher != nullptr) return summary.cipher;
  return takes_gost_encryption(summary.type) ? EVP_rus_gfb() : EVP_des_ede3_cbc();
}

const char* traditional_label(Nid type) {
  switch (type) {
    case Nid::rsa_encryption:
    case Nid::rsa: return pem_label::rsa_private_key;
    case Nid::dsa: return pem_label::dsa_private_key;
    case Nid::r3410: return pem_label::r3410_private_key;
    case Nid::ecr3410: return pem_label::ecgost_private_key;
    default: return pem_label::any_private_key;
  }
}

/// The bytes that the cipher's key is to be derived from.
Owned<BUFFER> password_for(KeyForm form, pem_password_cb* callback, void* user_data) {
  Owned<BUFFER> password = ask_password(callback, user_data, PasswordUse::writing, password_room);
  if (password && form != KeyForm::traditional) {
    password = in_utf8(*password);
    if (!password) return fail_access(Reason::out_of_memory);
  }
  if (password && password->length > max_password_size) return fail_access(CadbReason::string_is_too_long);
  return password;
}

template <class T>
BUFFER* render(const T* object, Encoder<T> i2d, Format format, const char* label) {
  return format == Format::pem ? x2pem(object, i2d, label) : x2der(object, i2d);
}

BUFFER* write_traditional(const PKEY& summary, EVP_PKEY* key, Format format, const BUFFER* password) {
  const char* label = traditional_label(summary.type);
  if (password == nullptr) return render(key, i2d_PrivateKey, format, label);
  return x2pem(key, i2d_PrivateKey, label, cipher_for(summary)->nid, password->data, password->length);
}

BUFFER* write_pkcs8(const PKEY& summary, EVP_PKEY* key, Format format, const BUFFER* password) {
  const Owned<PKCS8_PRIV_KEY_INFO> info{EVP_PKEY2PKCS8(key)};
  if (!info) return nullptr;
  if (password == nullptr) return render(info.get(), i2d_PKCS8_PRIV_KEY_INFO, format, pem_label::pkcs8);

  const EVP_MD* prf = takes_gost_encryption(summary.type) ? EVP_rus_hash() : EVP_sha1();
  const Owned<X509_SIG> encrypted{PKCS8_encrypt(cipher_for(summary), prf, password->bytes(), info.get())};
  return encrypted ? render(encrypted.get(), ::i2d_X509_SIG, format, pem_label::encrypted_pkcs8) : nullptr;
}

/// Only a copy becomes opaque. Were it the key itself, a thread that signs meanwhile would fail, or make it
/// clear again just before it is written.
Shared<EVP_PKEY> key_to_write(EVP_PKEY* key, PSE* pse) {
  if (pse == nullptr || !has_private_value(key)) return share(key);
  if (!EVP_PKEY_decrypt_opaque(key, pse) || !EVP_PKEY_set_pse(key, pse)) return nullptr;
  if (!is_gost_type(key->type)) return share(key);

  // Another thread may just have put the key under some other PSE.
  Shared<EVP_PKEY> copy = copy_of_gost_record(*key);
  if (!EVP_PKEY_decrypt_opaque(copy.get(), pse) || !EVP_PKEY_encrypt_opaque(copy.get(), pse)) return nullptr;
  return copy;
}

}  // namespace

PKEY* PKEY_read_cb(const void* bytes, int length, PSE* pse, pem_password_cb* callback, void* user_data) {
  const Failure fail{Lib::cadb, CadbFunction::PKEY_read_buffer};
  if (bytes == nullptr) return fail(Reason::internal_error, Lib::cadb);

  PKEY* summary = PKEY_split(read_key(bytes, length, pse, callback, user_data).get(), pse);
  if (summary == nullptr) return fail(Lib::cadb);
  return summary;
}

PKEY* PKEY_read(const void* bytes, int length, PSE* pse, const void* password, int password_length) {
  PKEY* summary =
      read_with_password(password, password_length, [&](pem_password_cb* callback, void* user_data) {
        return PKEY_read_cb(bytes, length, pse, callback, user_data);
      });
  if (summary == nullptr) return fail_access(Lib::cadb);
  return summary;
}

Nid PKEY_algorithm(const void* bytes, int length, const void* password, int password_length) {
  const Owned<EVP_PKEY> key =
      read_with_password(password, password_length, [&](pem_password_cb* callback, void* user_data) {
        return read_key(bytes, length, nullptr, callback, user_data);
      });
  ERR_clear_error();
  return key ? key->type : Nid::undef;
}

BUFFER* PKEY_get_cb(const PKEY* summary, Format format, KeyForm form, PSE* pse, pem_password_cb* callback,
                    void* user_data) {
  if (summary == nullptr || !summary->key) return fail_access(Reason::internal_error, Lib::cadb);

  const bool encrypted = callback != nullptr && (form != KeyForm::traditional || format == Format::pem);
  const Owned<BUFFER> password = encrypted ? password_for(form, callback, user_data) : nullptr;
  if (encrypted && !password) return fail_access(Lib::cadb);

  const Shared<EVP_PKEY> key = key_to_write(summary->key.get(), pse);
  const auto write = form == KeyForm::traditional ? write_traditional : write_pkcs8;
  BUFFER* written = key ? write(*summary, key.get(), format, password.get()) : nullptr;
  if (written == nullptr) return fail_access(Lib::cadb);
  return written;
}

BUFFER* PKEY_get(const PKEY* summary, Format format, KeyForm form, PSE* pse, const void* password,
                 int password_length) {
  const Owned<BUFFER> copy = copy_or_null(password, password_length);
  return PKEY_get_cb(summary, format, form, pse, copy ? CADB_userdata_passwd_cb : nullptr, copy.get());
}

}  // namespace tarnwell
