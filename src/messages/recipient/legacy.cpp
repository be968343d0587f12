/*
 * Encrypts and recovers the content key of one legacy recipient, choosing the method by the type
 * of the key. RSA and GOST 2001 transport keys are handed on to other functions, and the agreement
 * keys take one path on both sides: the shared secret ZZ, then the KEK derived from it, then the
 * wrap or unwrap. Sender and recipient must feed the derivation the same digest, wrap identifier
 * and length, or the KEKs differ. A helper that fails returns 0, and the public function then adds
 * the closing error entry.
 */
#include "messages/recipient/legacy.h"

#include "frame/asn1/numbers.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"
#include "gost/wrap/cms.h"
#include "keystore/pse/key_record.h"
#include "messages/recipient/agreement.h"
#include "messages/recipient/transport.h"

namespace tarnwell {
namespace {

// Each side passes its own reporter down to the agreement functions, so their entries carry the
// same function code as the entries pushed here.
constexpr Failure sending{Lib::pkcs7, Pkcs7Function::PKCS7_cek_encrypt};
constexpr Failure receiving{Lib::pkcs7, Pkcs7Function::PKCS7_cek_decrypt};

Nid algorithm_of(const X509_ALGOR* algorithm) {
  const ASN1_OBJECT* object = nullptr;
  // A missing algorithm goes on as a null object, so a caller that must tell missing from unknown
  // tests the pointer itself.
  if (algorithm != nullptr) ::X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  return OBJ_obj2nid(object);
}

/// The older wraps by content cipher, which know no ParamSetISO.
std::optional<KeyWrap> legacy_wrap_for(const EVP_CIPHER* content) {
  // A null cipher is treated like an unlisted one: no wrap, which the caller refuses.
  switch (content == nullptr ? Nid::undef : content->nid) {
    case Nid::rus_gammar: return key_wrap_of(Nid::gost_wrap);
    case Nid::gost28147: return key_wrap_of(Nid::gost28147_wrap);
    case Nid::des_ede3_cbc: return key_wrap_of(Nid::des_ede3_wrap);
    default: return std::nullopt;
  }
}

/// DSA: the CEK is encrypted with DES-EDE3-CBC straight under the X9.42 KEK, though 3DES-WRAP is written.
int encrypt_for_dsa(uint8_t* out, int size, ByteView cek, PKCS7_RECIP_INFO& info, const EVP_PKEY& recipient) {
  // This already writes the ephemeral key into `info`. After a later failure `info` keeps an
  // originator, and perhaps a wrap algorithm, that belong to no encrypted key.
  const std::optional<SecretBytes> zz = agree_as_sender(sending, recipient, PublicValueForm::bare, info);
  if (!zz) return 0;
  set_wrap_algorithm(info, Nid::des_ede3_wrap);
  const EVP_CIPHER* cipher = EVP_des_ede3_cbc();
  // Triple-DES takes 24 key bytes and SHA-1 gives 20, so the X9.42 function needs two hash blocks
  // and keeps 24 of their 40 bytes. The wrap identifier is hashed in, so it must be the one
  // written to `info`.
  const std::optional<SecretBytes> kek =
      agreed_kek(sending, EVP_sha1(), *zz, Nid::des_ede3_wrap, cipher->key_len, nullptr);
  // Goes in as the room in `out` and comes back as the length written, which is why it is returned
  // only on success.
  int capacity = size;
  return kek && CMS_dummy_wrap(kek->data(), cek.data(), static_cast<int>(cek.size()), out, &capacity, cipher)
             ? capacity
             : 0;
}

int encrypt_for_curve(uint8_t* out, int size, ByteView cek, PKCS7_RECIP_INFO& info, const EVP_PKEY& recipient,
                      const EVP_CIPHER* cipher) {
  // Chosen before the agreement, so an unsupported content cipher leaves `info` unchanged.
  const std::optional<KeyWrap> wrap = legacy_wrap_for(cipher);
  if (!wrap) return sending(Pkcs7Reason::unsupported_cipher_type);
  const std::optional<SecretBytes> zz = agree_as_sender(sending, recipient, PublicValueForm::integer, info);
  if (!zz) return 0;
  set_wrap_algorithm(info, wrap->nid);
  const std::optional<SecretBytes> kek =
      agreed_kek(sending, EVP_rus_hash(), *zz, wrap->nid, wrap->kek_length, nullptr);
  return kek ? wrap_cek(*wrap, *kek, cek, out, size) : 0;
}

/// The originator and the wrap algorithm of a version-3 RecipientInfo.
bool has_agreement_data(const PKCS7_RECIP_INFO& info) {
  // The callers dereference `info.originator` after this test without one of their own, so it has
  // to come first.
  if (small_integer(info.version.get()) != 3 || !info.originator) {
    return receiving(Pkcs7Reason::bad_key_transport);
  }
  return true;
}

// Null both when there is no key-encryption algorithm and when it carries no nested wrap.
const X509_ALGOR* wrap_of(const PKCS7_RECIP_INFO& info) {
  return info.key_enc_algor ? info.key_enc_algor->wrap.get() : nullptr;
}

/// DSA and GOST R 34.10-94 keys: the originator value is bare, and the wrap a cipher found by the name of
/// the wrap algorithm, used with a zero IV and no check value.
int decrypt_by_diffie_hellman(uint8_t* out, int size, ByteView encrypted, const PKCS7_RECIP_INFO& info,
                              const EVP_PKEY& key) {
  if (!has_agreement_data(info)) return 0;
  if (algorithm_of(info.originator->algorithm.get()) != Nid::dh_public_number) {
    return receiving(Pkcs7Reason::unsupported_key_type);
  }
  const Nid wrap = algorithm_of(wrap_of(info));
  if (wrap_of(info) == nullptr) return receiving(Pkcs7Reason::missing_wrap_algorithm);
  // The sender writes 3DES-WRAP but encrypts with DES-EDE3-CBC, so the lookup by this name has to
  // lead to that same cipher. Its key length then sets the length of the KEK.
  const char* name = OBJ_nid2sn(wrap);
  const EVP_CIPHER* cipher = name == nullptr ? nullptr : EVP_get_cipherbyname(name);
  if (cipher == nullptr) return receiving(Pkcs7Reason::unsupported_cipher_type);

  const std::optional<SecretBytes> zz =
      agree_as_recipient(receiving, key, *info.originator, Nid::dh_public_number, PublicValueForm::bare);
  if (!zz) return 0;
  // The inputs mirror encrypt_for_dsa: SHA-1, the wrap identifier, the cipher's key length and no
  // partyAInfo.
  const std::optional<SecretBytes> kek =
      agreed_kek(receiving, EVP_sha1(), *zz, wrap, cipher->key_len, nullptr);
  int capacity = size;
  return kek && CMS_dummy_unwrap(kek->data(), encrypted.data(), static_cast<int>(encrypted.size()), out,
                                 &capacity, cipher)
             ? capacity
             : 0;
}

int decrypt_by_curve(uint8_t* out, int size, ByteView encrypted, const PKCS7_RECIP_INFO& info,
                     const EVP_PKEY& key) {
  if (!has_agreement_data(info)) return 0;
  if (algorithm_of(info.originator->algorithm.get()) != Nid::ecr3410) {
    return receiving(Pkcs7Reason::unsupported_key_type);
  }
  if (wrap_of(info) == nullptr) return receiving(Pkcs7Reason::missing_wrap_algorithm);
  // The recipient goes by the algorithm written in `info` and does not see the content cipher from
  // which the sender chose it.
  const std::optional<KeyWrap> wrap = key_wrap_of(algorithm_of(wrap_of(info)));
  if (!wrap) return receiving(Pkcs7Reason::unknown_wrap_algorithm);

  const std::optional<SecretBytes> zz =
      agree_as_recipient(receiving, key, *info.originator, Nid::ecr3410, PublicValueForm::integer);
  if (!zz) return 0;
  const std::optional<SecretBytes> kek =
      agreed_kek(receiving, EVP_rus_hash(), *zz, wrap->nid, wrap->kek_length, nullptr);
  return kek ? unwrap_cek(*wrap, *kek, encrypted, out, size) : 0;
}

}  // namespace

int PKCS7_legacy_cek_encrypt(uint8_t* out, int size, const uint8_t* cek, int cek_length,
                             PKCS7_RECIP_INFO* info, const EVP_CIPHER* cipher) {
  // `cipher` is not tested here; the ECR3410 branch refuses a null one when it looks for the wrap.
  if (out == nullptr || cek == nullptr || cek_length <= 0 || info == nullptr) return sending(Lib::pkcs7);
  const Owned<EVP_PKEY> recipient{X509_get_pubkey(info->cert.get())};
  if (!recipient) return sending(Lib::pkcs7);
  const ByteView key = bytes_at(cek, cek_length);
  int length = 0;
  switch (recipient->type) {
    // These two close their failures themselves.
    case Nid::rsa_encryption: return PKCS7_cek_encrypt(out, size, cek, cek_length, info, cipher);
    case Nid::gost3410_2001:
      // The transport function is not told the size of `out`, so the room must be checked before
      // the call.
      if (size < cek_transport_room) return sending(Pkcs7Reason::output_too_small, Lib::pkcs7);
      return CP_PKCS7_cek_encrypt(out, cek, cek_length, info, cipher);
    case Nid::dsa: length = encrypt_for_dsa(out, size, key, *info, *recipient); break;
    case Nid::ecr3410: length = encrypt_for_curve(out, size, key, *info, *recipient, cipher); break;
    default: return sending(Pkcs7Reason::unsupported_key_type, Lib::pkcs7);
  }
  return length > 0 ? length : sending(Lib::pkcs7);
}

int PKCS7_legacy_cek_decrypt(uint8_t* out, int size, const uint8_t* encrypted, int encrypted_length,
                             const PKCS7_RECIP_INFO* info, EVP_PKEY* key) {
  if (out == nullptr || encrypted == nullptr || encrypted_length <= 0 || info == nullptr || key == nullptr) {
    return receiving(Lib::pkcs7);
  }
  // Done before the switch so that the branches find the private value in clear. It works on the
  // caller's key, hence the non-const parameter.
  if (!EVP_PKEY_decrypt_opaque(key, nullptr)) return receiving(Reason::internal_error, Lib::pkcs7);
  const ByteView received = bytes_at(encrypted, encrypted_length);
  int length = 0;
  switch (key->type) {
    case Nid::rsa_encryption: return PKCS7_cek_decrypt(out, size, encrypted, encrypted_length, info, key);
    case Nid::gost3410_2001:
    case Nid::gost3410_94:
      // As on the sending side, the function called next takes no size.
      if (size < vko_kek_size) return receiving(Pkcs7Reason::output_too_small, Lib::pkcs7);
      return CP_PKCS7_cek_decrypt(out, encrypted, encrypted_length, info, key);
    case Nid::dsa:
    case Nid::r3410: length = decrypt_by_diffie_hellman(out, size, received, *info, *key); break;
    case Nid::ecr3410: length = decrypt_by_curve(out, size, received, *info, *key); break;
    default: return receiving(Pkcs7Reason::unsupported_key_type, Lib::pkcs7);
  }
  return length > 0 ? length : receiving(Lib::pkcs7);
}

}  // namespace tarnwell
