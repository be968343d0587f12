#include "messages/recipient/token_check.h"

#include <algorithm>
#include <array>
#include <optional>

#include "frame/asn1/values.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/cipher/sbox.h"
#include "gost/ecgost/vko.h"
#include "gost/key/public_key_info.h"
#include "gost/wrap/gost28147.h"
#include "keystore/key/summary.h"
#include "keystore/pse/key_record.h"
#include "keystore/token/key/mechanisms.h"
#include "keystore/token/key/operations.h"
#include "messages/recipient/key_transport.h"

namespace tarnwell {
namespace {

constexpr Failure wrapping{Lib::pkcs7, Pkcs7Function::PKCS7_cek_encrypt};
constexpr Failure unwrapping{Lib::pkcs7, Pkcs7Function::PKCS7_cek_decrypt};
// The agreement is the one of the key-agreement test, and reports under its code.
constexpr Failure agreeing{Lib::pkcs7, Pkcs7Function::pkcs11_kek_test};

using Key = SecretArray<token_secret_size>;

// Values of the test's own, which any token must open alike.
constexpr std::array<uint8_t, token_ukm_size> test_ukm{0x5a, 0x3c, 0x96, 0x0f, 0xe1, 0x78, 0x2d, 0xb4};
constexpr std::array<uint8_t, token_secret_size> test_cek{
    0x71, 0x1e, 0x5b, 0xc4, 0x08, 0x9d, 0xa2, 0x37, 0xf6, 0x4b, 0x80, 0x2c, 0xd9, 0x65, 0x13, 0xee,
    0x3a, 0xc7, 0x54, 0x99, 0x0d, 0xb2, 0x6f, 0x21, 0x8e, 0xf3, 0x46, 0x1a, 0xcb, 0x57, 0x02, 0xbd};

EVP_PKEY* record_of(PKEY_CTX* ctx) {
  const PKEY* summary = PKEY_CTX_get_pkey(ctx);
  return summary == nullptr ? nullptr : summary->key.get();
}

/// Both are elliptic GOST keys on one curve, compared by value since some curves have two names.
bool can_agree(const EVP_PKEY& on_token, const EVP_PKEY& in_memory) {
  const ECGOST* own = key_in<ECGOST>(&in_memory);
  const ECGOST* other = key_in<ECGOST>(&on_token);
  return token_algorithm(on_token.type) != nullptr && token_algorithm(in_memory.type) != nullptr &&
         own != nullptr && other != nullptr && other->Q() != nullptr &&
         ECURVE_cmp(own->curve(), other->curve()) == 0;
}

/// The KEK in the order of gost/wrap/gost28147.h: the REVERSE of the order in which RFC 4357 and RFC 7836
/// print it. A 2012 token key hashes with Streebog-256 (RFC 7836, 4.3.1), as the TC26 tokens unwrap.
bool agreed_kek(const EVP_PKEY& in_memory, const EVP_PKEY& on_token, Key& kek) {
  const VkoHash hash = on_token.type == Nid::gost3410_2001 ? VkoHash::gost3411_94 : VkoHash::streebog256;
  const Owned<ECDH> party{ECGOST_dup_ECDH(key_in<ECGOST>(&in_memory))};
  if (!vko(party.get(), key_in<ECGOST>(&on_token)->Q(), test_ukm, hash, kek.data())) return agreeing(Lib::bn);
  std::ranges::reverse(kek);
  return true;
}

int set_octets(ASN1_OCTET_STRING* string, ByteView bytes) {
  return ::ASN1_OCTET_STRING_set(string, bytes.data(), static_cast<int>(bytes.size()));
}

/// RFC 4490, 4.2 with the CryptoPro key wrap of RFC 4357, 6.3 under the current CryptoPro S-box, in DER.
std::optional<Der> key_transport(EVP_PKEY& in_memory, const Key& kek) {
  const uint8_t* sbox = CP_GOSTE_get_sbox();
  std::array<uint8_t, goste_key_size> encrypted{};
  std::array<uint8_t, goste_mac_size> mac{};
  if (!CP_GOST_wrap(test_cek.data(), kek.data(), test_ukm.data(), encrypted.data(), mac.data(), sbox)) {
    return wrapping(Reason::internal_error);
  }

  const Owned<PKCS7_CP_KEY_TRANSPORT> transport{PKCS7_CP_KEY_TRANSPORT_new()};
  PKCS7_CP_TRANSPORT_PARAMS& parameters = *transport->transport;
  Owned<ASN1_OBJECT> parameter_set = OBJ_nid2obj(CP_GOSTE_sbox2nid(sbox));
  if (!parameter_set || !X509_PUBKEY_set(&parameters.ephem_key, &in_memory) ||
      !set_octets(parameters.ukm, test_ukm) || !set_octets(transport->key_info->encrypted_key, encrypted) ||
      !set_octets(transport->key_info->mac_key, mac)) {
    return wrapping(Reason::internal_error);
  }
  ::ASN1_OBJECT_free(parameters.cipher);
  parameters.cipher = parameter_set.release();

  Der der = der_of(i2d_PKCS7_CP_KEY_TRANSPORT, transport.get());
  if (der.empty()) return wrapping(Reason::internal_error);
  return der;
}

}  // namespace

int pkcs11_wrap_key_test(PKEY_CTX* token_key, PKEY_CTX* software_key) {
  EVP_PKEY* on_token = record_of(token_key);
  EVP_PKEY* in_memory = record_of(software_key);
  if (on_token == nullptr || in_memory == nullptr) return wrapping(Reason::internal_error);
  if (!can_agree(*on_token, *in_memory)) return wrapping(Pkcs7Reason::key_agreement_failure);
  if (!EVP_PKEY_decrypt_opaque(in_memory, nullptr)) return wrapping(Reason::internal_error);

  Key kek{};
  if (!agreed_kek(*in_memory, *on_token, kek)) return 0;
  const std::optional<Der> der = key_transport(*in_memory, kek);
  if (!der) return 0;

  Key unwrapped{};
  int length = token_secret_size;
  if (!pkcs11_cek_decrypt(on_token, in_memory, der->data(), static_cast<int>(der->size()), test_ukm.data(),
                          unwrapped.data(), &length)) {
    return unwrapping(Reason::internal_error);
  }
  // A token that answers with another key has not unwrapped this one.
  return equal_in_constant_time(test_cek, bytes_at(unwrapped.data(), length)) ? 1 : 0;
}

}  // namespace tarnwell
