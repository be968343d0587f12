/*
 * Reads and writes private keys in PEM, choosing the encoding by label or by key type. A reader
 * gets the block through `read_pem_block`, which undoes encryption announced in the headers, and
 * `decode_key` then picks the decoder by label. Writers either use the key type's own form, with
 * encryption in the PEM headers, or PKCS #8, where the encryption is part of the ASN.1 structure.
 */
#include "gost/pem/private_key.h"

#include <algorithm>
#include <utility>

#include "gost/key/forms.h"
#include "gost/pbe/pkcs8.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::pem, PemFunction::PEM_ASN1_read_bio};

struct OwnForm {
  Nid type;
  const char* label;
};

// Searched in both directions: by label when reading, by type when writing. Types and labels must
// each be unique for a key to come back as what it was.
constexpr OwnForm own_forms[] = {
    {Nid::rsa_encryption, pem_label::rsa_private_key},
    {Nid::dsa, pem_label::dsa_private_key},
    {Nid::r3410, pem_label::r3410_private_key},
    {Nid::ecr3410, pem_label::ecgost_private_key},
};

EVP_PKEY* decode_encrypted_pkcs8(ByteView body, pem_password_cb* callback, void* user_data) {
  const Owned<X509_SIG> encrypted{decode_der(::d2i_X509_SIG, nullptr, body)};
  if (!encrypted) return nullptr;

  // Asked for once the outer structure has decoded, so a damaged block does not prompt anyone.
  const Owned<BUFFER> password = ask_password(callback, user_data, PasswordUse::reading);
  if (!password) return fail_reading(PemReason::bad_password_read);
  return decrypt_private_key(*encrypted, password->bytes()).release();
}

EVP_PKEY* decode_key(const PemBlock& block, pem_password_cb* callback, void* user_data) {
  const auto* form = std::ranges::find(own_forms, block.label, &OwnForm::label);
  if (form != std::end(own_forms)) {
    // `d2i_PrivateKey` advances the pointer it is given, hence the local copy.
    const uint8_t* in = block.body.data();
    return d2i_PrivateKey(form->type, nullptr, &in, block.body.size());
  }
  if (block.label == pem_label::encrypted_pkcs8) {
    return decode_encrypted_pkcs8(block.body, callback, user_data);
  }

  // Every label not handled above ends up here and is taken for unencrypted PKCS #8.
  const Owned<PKCS8_PRIV_KEY_INFO> info{decode_der(d2i_PKCS8_PRIV_KEY_INFO, nullptr, block.body)};
  return info ? EVP_PKCS82PKEY(info.get()) : nullptr;
}

}  // namespace

EVP_PKEY* PEM_read_bio_PrivateKey(BIO* stream, EVP_PKEY** slot, pem_password_cb* callback, void* user_data) {
  const auto block = read_pem_block(stream, pem_label::any_private_key, callback, user_data);
  EVP_PKEY* key = block ? decode_key(*block, callback, user_data) : nullptr;
  if (key == nullptr) return fail_reading(Lib::asn1);
  // Runs only after success, so a failed read leaves the slot's old key in place. Slot and return
  // value are then the same pointer, and it must be freed once.
  if (slot != nullptr) EVP_PKEY_free(std::exchange(*slot, key));
  return key;
}

int PEM_write_bio_PrivateKey(BIO* stream, const EVP_PKEY* key, const EVP_CIPHER* cipher, const void* password,
                             int password_length, pem_password_cb* callback, void* user_data) {
  // A null key is looked up as `Nid::undef`, which no row has, so `key->type` is not read through
  // a null pointer.
  const auto* form = std::ranges::find(own_forms, key == nullptr ? Nid::undef : key->type, &OwnForm::type);
  const char* label = form == std::end(own_forms) ? pem_label::rsa_private_key : form->label;
  return PEM_ASN1_write_bio(i2d_PrivateKey, label, stream, key, cipher, password, password_length, callback,
                            user_data);
}

int PEM_write_PrivateKey(FILE* file, const EVP_PKEY* key, const EVP_CIPHER* cipher, const void* password,
                         int password_length, pem_password_cb* callback, void* user_data) {
  return PEM_write_bio_PrivateKey(stream_of(file).get(), key, cipher, password, password_length, callback,
                                  user_data);
}

int PEM_write_bio_PKCS8PrivateKey(BIO* stream, EVP_PKEY* key, const EVP_CIPHER* cipher, const EVP_MD* prf,
                                  const void* password, int password_length, pem_password_cb* callback,
                                  void* user_data) {
  const Failure fail{Lib::pem, PemFunction::PEM_write_bio_PKCS8PrivateKey};
  const Owned<PKCS8_PRIV_KEY_INFO> info{EVP_PKEY2PKCS8(key)};
  if (!info) return fail(PemReason::error_converting_private_key);
  // Without a cipher the function ends here, and `prf`, the password and the callback are ignored.
  if (cipher == nullptr) {
    return PEM_ASN1_write_bio(i2d_PKCS8_PRIV_KEY_INFO, pem_label::pkcs8, stream, info.get());
  }

  // The same rules for passwords as for encrypted PEM headers, including the size limit.
  const Owned<BUFFER> secret = password_for_writing(password, password_length, callback, user_data);
  if (!secret) return fail(PemReason::read_key);
  const Owned<X509_SIG> encrypted{PKCS8_encrypt(cipher, prf, secret->bytes(), info.get())};
  // No cipher is passed on, because the content is encrypted already; a second layer would add PEM
  // headers. If `PKCS8_encrypt` failed, the result is 0 and nothing is written.
  return encrypted && PEM_ASN1_write_bio(::i2d_X509_SIG, pem_label::encrypted_pkcs8, stream, encrypted.get());
}

int PEM_write_PKCS8PrivateKey(FILE* file, EVP_PKEY* key, const EVP_CIPHER* cipher, const EVP_MD* prf,
                              const void* password, int password_length, pem_password_cb* callback,
                              void* user_data) {
  return PEM_write_bio_PKCS8PrivateKey(stream_of(file).get(), key, cipher, prf, password, password_length,
                                       callback, user_data);
}

}  // namespace tarnwell
