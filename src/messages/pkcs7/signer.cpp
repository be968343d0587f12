/*
 * A table keyed by key type ties each listed key to the digest its signer names, the record that
 * signs and the hash records that may feed it. Setting up a signer reads the named digest; signing
 * and verifying check that the message's running hash fits the key, then swap in the signing
 * record. A key outside the table keeps the message's own digest. A separate list decides the byte
 * order of messageDigest, so a new key type must be weighed against both.
 */
#include "messages/pkcs7/signer.h"

#include <algorithm>
#include <array>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

struct KeyDigests {
  Nid key;
  Nid digest;  ///< What the signer names; `Nid::undef` for the caller's choice.
  const EVP_MD* (*signing)();
  // A key with a single accepted record names it twice to fill the array; lookups only test for a
  // count above zero.
  std::array<Nid, 2> hashes;  ///< The digest records that may run the hash.
};

// GOST R 34.11-94 runs under either S-box for every GOST R 34.10-94 and 2001 key.
constexpr KeyDigests key_digests[] = {
    {Nid::dsa, Nid::sha1, EVP_dss1, {Nid::sha1, Nid::sha1}},
    {Nid::r3410, Nid::undef, EVP_rus_hash, {Nid::rus_hash, Nid::gost3411_94}},
    {Nid::ecr3410, Nid::rus_hash, EVP_ecgost, {Nid::rus_hash, Nid::gost3411_94}},
    {Nid::gost3410_2001, Nid::gost3411_94, EVP_cp_r3410_2001, {Nid::rus_hash, Nid::gost3411_94}},
    {Nid::gost3410_94, Nid::undef, EVP_cp_r3410_94, {Nid::rus_hash, Nid::gost3411_94}},
    {Nid::gost3410_2012_256,
     Nid::gost3411_2012_256,
     EVP_tc26_gost3410_2012_256,
     {Nid::gost3411_2012_256, Nid::gost3411_2012_256}},
    {Nid::gost3410_2012_512,
     Nid::gost3411_2012_512,
     EVP_tc26_gost3410_2012_512,
     {Nid::gost3411_2012_512, Nid::gost3411_2012_512}},
};

const KeyDigests* digests_of(Nid key_type) {
  const auto* found = std::ranges::find(key_digests, key_type, &KeyDigests::key);
  return found == std::end(key_digests) ? nullptr : found;
}

constexpr Nid with_null_parameters[] = {Nid::md5, Nid::gost3411_94, Nid::gost3411_2012_256,
                                        Nid::gost3411_2012_512};

// V_ASN1_UNDEF leaves the parameters field out, while V_ASN1_NULL writes an explicit NULL. The
// algorithm takes over the released object.
void set_algorithm(X509_ALGOR* algorithm, Nid nid, bool null_parameters) {
  completed(::X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid).release(),
                              null_parameters ? V_ASN1_NULL : V_ASN1_UNDEF, nullptr));
}

}  // namespace

int PKCS7_SIGNER_INFO_set(PKCS7_SIGNER_INFO* signer, const X509* certificate, EVP_PKEY* key,
                          const EVP_MD* digest) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_signer};
  if (signer == nullptr || certificate == nullptr || key == nullptr) return fail(Reason::null_parameter);
  // RFC 4490 signs with GOST R 34.10-2001 only; the 94 keys are still verified.
  if (key->type == Nid::r3410 || key->type == Nid::gost3410_94) return fail(Reason::unknown_algorithm);
  const KeyDigests* fixed = digests_of(key->type);
  // The table wins over the caller: a DSA key given an MD5 record still names SHA-1. The listed
  // keys without a fixed digest were refused above, so `digest` counts only for unlisted keys.
  const Nid digest_nid = fixed != nullptr && fixed->digest != Nid::undef ? fixed->digest
                         : digest != nullptr                             ? digest->type
                                                                         : Nid::undef;
  // Checked before the signer is touched, so a refusal leaves it as it was.
  if (oid_of(digest_nid).empty() || oid_of(key->type).empty()) return fail(Reason::unknown_algorithm);

  PKCS7_ISSUER_AND_SERIAL* names = signer->issuer_and_serial;
  if (names == nullptr) names = signer->issuer_and_serial = PKCS7_ISSUER_AND_SERIAL_new();
  ::ASN1_OCTET_STRING_free(std::exchange(signer->subject_key_id, nullptr));
  completed(::X509_NAME_set(&names->issuer, X509_get_issuer_name(certificate)));
  Owned<ASN1_INTEGER> serial{allocated(::ASN1_INTEGER_dup(X509_get_serialNumber(certificate)))};
  ::ASN1_INTEGER_free(std::exchange(names->serial, serial.release()));

  set_algorithm(signer->digest_alg, digest_nid, std::ranges::count(with_null_parameters, digest_nid) > 0);
  set_algorithm(signer->digest_enc_alg, key->type, true);
  // The new reference is taken before the old key is dropped, so setting the same key again cannot
  // free it. `PKCS7_dataFinal` signs only for signers that hold a key.
  EVP_PKEY_free(std::exchange(signer->pkey, add_reference(key)));
  return 1;
}

const EVP_MD* PKCS7_signing_digest(Nid key_type) {
  const KeyDigests* digests = digests_of(key_type);
  return digests == nullptr ? nullptr : digests->signing();
}

bool PKCS7_digest_fits_key(const EVP_MD* digest, Nid key_type) {
  const KeyDigests* digests = digests_of(key_type);
  // This comes before the null test below, so an unlisted key accepts even a null digest.
  if (digests == nullptr) return true;
  const EVP_MD* signing = digests->signing();
  // The signing record carries the state on, so it must finish it exactly as the message's record would.
  return digest != nullptr && std::ranges::count(digests->hashes, digest->type) > 0 &&
         digest->md_size == signing->md_size && digest->slots.update == signing->slots.update &&
         digest->slots.final == signing->slots.final;
}

// Signing and verifying both go through this answer, so changing it for a key type makes signed
// attributes already issued fail their digest comparison.
bool reverses_message_digest(Nid key_type) {
  return key_type == Nid::gost3410_2001 || key_type == Nid::gost3410_94 ||
         key_type == Nid::gost3410_2012_256 || key_type == Nid::gost3410_2012_512;
}

}  // namespace tarnwell
