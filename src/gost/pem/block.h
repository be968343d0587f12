// Any object as a PEM block, in the clear or under a password.
//
// The encryption is the old one that the headers "Proc-Type" and "DEK-Info" announce. Its key is a single
// round of MD5, so PKCS #8 protects a key far better. It takes any cipher that has an IV and is found by its
// name, and records no S-box: the CryptoPro and TC26 ciphers use their default.
#pragma once

#include "frame/encoding/armour.h"
#include "frame/encoding/password.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/pem.h"
#include "frame/error/failure.h"
#include "gost/evp/cipher.h"

namespace tarnwell {

/// The password of a writer: the one given (a negative length: up to its first zero byte) or, when that is
/// null, the callback's, which must not be empty. Null when there is none, and for one above
/// `max_password_size`, which no reader could be given.
Owned<BUFFER> password_for_writing(const void* password, int length, pem_password_cb* callback,
                                   void* user_data);

/// As `read_armour`, with the body decrypted. The callback runs only for an encrypted block.
std::optional<PemBlock> read_pem_block(BIO* stream, std::string_view label, pem_password_cb* callback,
                                       void* user_data);

/// A null cipher means no encryption. An empty `der` fails. Nothing is written unless all else has succeeded.
bool write_pem_block(BIO* stream, const char* label, ByteView der, const EVP_CIPHER* cipher,
                     const void* password, int password_length, pem_password_cb* callback, void* user_data);

/// `slot` is passed on to the decoder.
template <class T>
T* PEM_ASN1_read_bio(Decoder<T> d2i, const char* label, BIO* stream, std::type_identity_t<T>** slot,
                     pem_password_cb* callback, void* user_data) {
  const Failure fail{Lib::pem, PemFunction::PEM_ASN1_read_bio};
  const auto block = read_pem_block(stream, label, callback, user_data);
  T* object = block ? decode_der(d2i, slot, block->body) : nullptr;
  if (object == nullptr) return fail(Lib::asn1);
  return object;
}

template <class T>
int PEM_ASN1_write_bio(Encoder<T> i2d, const char* label, BIO* stream, const std::type_identity_t<T>* object,
                       const EVP_CIPHER* cipher = nullptr, const void* password = nullptr,
                       int password_length = 0, pem_password_cb* callback = nullptr,
                       void* user_data = nullptr) {
  return write_pem_block(stream, label, der_of(i2d, object), cipher, password, password_length, callback,
                         user_data);
}

}  // namespace tarnwell
