/*
 * Tries the bytes as one form after another until one parses, then completes the public half of
 * the key it got. The two PKCS #8 forms are final: once their outer structure parses, a wrong
 * password or an unknown algorithm ends the search with null. Before each later form the error
 * queue is emptied, so a failed guess leaves no entry behind.
 */
#include "keystore/key/read.h"

#include "frame/encoding/password.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "gost/key/forms.h"
#include "gost/pbe/pkcs8.h"
#include "gost/pem/private_key.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::evp, EvpFunction::EVP_PKEY_read_buffer};

/// GOST R 34.10-94, 4.
constexpr int max_r3410_bits = 1024;

Owned<EVP_PKEY> read_encrypted(const X509_SIG& encrypted, pem_password_cb* callback, void* user_data) {
  if (callback == nullptr) return fail_reading(EvpReason::no_password_callback);
  const Owned<BUFFER> password = ask_password(callback, user_data, PasswordUse::reading);
  return password ? decrypt_private_key(encrypted, password->bytes()) : nullptr;
}

Owned<EVP_PKEY> read_own_form(ByteView data) {
  // The order matters for r3410 and dsa, which can both read the same bytes. With a p of 2048 bits
  // the r3410 try gives 2048 > 1024, so its key is dropped and the loop goes on to the later
  // types.
  for (const Nid type : {Nid::ecr3410, Nid::r3410, Nid::rsa_encryption, Nid::dsa}) {
    ERR_clear_error();
    // Set anew for each type, since d2i_PrivateKey moves the pointer on when it succeeds, even for
    // a key that is then dropped.
    const uint8_t* in = data.data();
    Owned<EVP_PKEY> key{d2i_PrivateKey(type, nullptr, &in, std::ssize(data))};
    // A DSA key whose q has 256 bits is the same six INTEGERs; only its longer p tells it apart.
    if (key && (type != Nid::r3410 || EVP_PKEY_bits(key.get()) <= max_r3410_bits)) return key;
  }
  return nullptr;
}

Owned<EVP_PKEY> read_any_form(ByteView data, pem_password_cb* callback, void* user_data) {
  if (const Owned<X509_SIG> encrypted{decode_der(::d2i_X509_SIG, nullptr, data)}) {
    return read_encrypted(*encrypted, callback, user_data);
  }

  ERR_clear_error();
  if (const Owned<PKCS8_PRIV_KEY_INFO> info{decode_der(d2i_PKCS8_PRIV_KEY_INFO, nullptr, data)}) {
    return Owned<EVP_PKEY>{EVP_PKCS82PKEY(info.get())};
  }
  if (Owned<EVP_PKEY> key = read_own_form(data)) return key;

  ERR_clear_error();
  return Owned<EVP_PKEY>{PEM_read_bio_PrivateKey(stream_of(data).get(), nullptr, callback, user_data)};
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
