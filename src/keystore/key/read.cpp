#include "keystore/key/read.h"

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "gost/key/forms.h"
#include "gost/key/pkcs8.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::evp, EvpFunction::EVP_PKEY_read_buffer};

/// GOST R 34.10-94, 4.
constexpr int max_r3410_bits = 1024;

template <class T>
Owned<T> try_form(T* (*d2i)(T**, const uint8_t**, long), ByteView data) {
  const uint8_t* in = data.data();
  return Owned<T>{d2i(nullptr, &in, std::ssize(data))};
}

Owned<EVP_PKEY> read_own_form(ByteView data) {
  for (const Nid type : {Nid::ecr3410, Nid::r3410, Nid::rsa_encryption, Nid::dsa}) {
    ERR_clear_error();
    const uint8_t* in = data.data();
    Owned<EVP_PKEY> key{d2i_PrivateKey(type, nullptr, &in, std::ssize(data))};
    // A DSA key whose q has 256 bits is the same six INTEGERs; only its longer p tells it apart.
    if (key && (type != Nid::r3410 || EVP_PKEY_bits(key.get()) <= max_r3410_bits)) return key;
  }
  return nullptr;
}

Owned<EVP_PKEY> read_any_form(ByteView data, pem_password_cb*, void*) {
  ERR_clear_error();
  if (const auto info = try_form(d2i_PKCS8_PRIV_KEY_INFO, data))
    return Owned<EVP_PKEY>{EVP_PKCS82PKEY(info.get())};
  return read_own_form(data);
}

}  // namespace

EVP_PKEY* EVP_PKEY_read_buffer(const void* data, int length, PSE* pse, pem_password_cb* callback,
                               void* user_data) {
  Owned<EVP_PKEY> key =
      data == nullptr || length <= 0 ? nullptr : read_any_form(bytes_at(data, length), callback, user_data);
  if (!key || !EVP_PKEY_generate_pubkey(key.get(), pse)) return fail_reading(Reason::invalid_parameter);
  return key.release();
}

}  // namespace tarnwell
