/*
 * Converts between a private key's PKCS #8 structure and its password-encrypted form, with
 * `PKCS12_pbe_crypt` doing the cryptography in both directions. Encryption goes from structure to
 * DER to ciphertext, and decryption goes back the same way. The scheme travels beside the
 * ciphertext, so decryption needs only the password.
 */
#include "gost/pbe/pkcs8.h"

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/pkcs12.h"
#include "frame/error/failure.h"

namespace tarnwell {

// RFC 5208: EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm AlgorithmIdentifier,
//                                                  encryptedData OCTET STRING }

X509_SIG* PKCS8_encrypt(const X509_ALGOR* scheme, ByteView password, const PKCS8_PRIV_KEY_INFO* info) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::PKCS8_encrypt};
  const Der algorithm = der_of(::i2d_X509_ALGOR, scheme);
  const Der plain = der_of(i2d_PKCS8_PRIV_KEY_INFO, info);
  if (algorithm.empty() || plain.empty()) return fail(Pkcs12Reason::encode_error);

  const Owned<BUFFER> data{PKCS12_pbe_crypt(scheme, password, plain, CipherDirection::encrypt)};
  if (!data) return fail(Pkcs12Reason::encrypt_error);
  // The result is put together as DER and then parsed, so the caller gets an ordinary libcrypto
  // object, to be freed with `X509_SIG_free`.
  const Der encrypted = der_sequence({algorithm, der_element(tag::octet_string, data->bytes())});
  return allocated(decode_der(::d2i_X509_SIG, nullptr, encrypted));
}

X509_SIG* PKCS8_encrypt(const EVP_CIPHER* cipher, const EVP_MD* prf, ByteView password,
                        const PKCS8_PRIV_KEY_INFO* info) {
  // A scheme made for each call keeps the rule that it serves one key only. If making it fails,
  // the null scheme makes the other overload fail.
  const Owned<X509_ALGOR> scheme{PKCS5_pbe2_set(cipher, prf, default_iterations, nullptr, 0)};
  return PKCS8_encrypt(scheme.get(), password, info);
}

PKCS8_PRIV_KEY_INFO* PKCS8_decrypt(const X509_SIG* encrypted, ByteView password) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::PKCS8_decrypt};
  if (encrypted == nullptr) return fail(Reason::null_parameter);

  // Both pointers borrow from `encrypted` and must not be freed.
  const X509_ALGOR* scheme = nullptr;
  const ASN1_OCTET_STRING* data = nullptr;
  ::X509_SIG_get0(encrypted, &scheme, &data);
  const Owned<BUFFER> plain{PKCS12_pbe_crypt(scheme, password, bytes_of(*data), CipherDirection::decrypt)};
  if (!plain) return fail(Pkcs12Reason::pbe_crypt_error);

  PKCS8_PRIV_KEY_INFO* info = decode_der(d2i_PKCS8_PRIV_KEY_INFO, nullptr, plain->bytes());
  // A wrong password may show up only here: a cipher mode without padding decrypts to garbage
  // without an error.
  if (info == nullptr) return fail(Pkcs12Reason::decode_error);
  return info;
}

Owned<EVP_PKEY> decrypt_private_key(const X509_SIG& encrypted, ByteView password) {
  const Owned<PKCS8_PRIV_KEY_INFO> info{PKCS8_decrypt(&encrypted, password)};
  // A failed decryption gives a null key.
  Owned<EVP_PKEY> key{info ? EVP_PKCS82PKEY(info.get()) : nullptr};
  if (key) key->source_format = SourceFormat::encrypted_pkcs8;
  return key;
}

}  // namespace tarnwell
