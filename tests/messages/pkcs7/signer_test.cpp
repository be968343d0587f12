/*
 * Checks which algorithms a signer info takes from its key and which digests may be finished as
 * that key's signature. PKCS7_SIGNER_INFO_set is run over tables of key types and its result
 * compared as DER, with a reference to the key held on success and none on refusal.
 * PKCS7_digest_fits_key is then asked about pairs of key and digest.
 */
#include "messages/pkcs7/signer.h"

#include <gtest/gtest.h>

#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_digests.h"
#include "support/key_records.h"

namespace tarnwell {
namespace {

// A null `der` makes i2d_X509_ALGOR allocate the buffer, which is why it is freed here. A negative
// length counts as 0, since the cast to size_t would turn -1 into a huge one.
std::string algorithm_der(const X509_ALGOR* algorithm) {
  uint8_t* der = nullptr;
  const int length = ::i2d_X509_ALGOR(algorithm, &der);
  std::string hex = to_hex(ByteView{der, static_cast<size_t>(std::max(length, 0))});
  ::OPENSSL_free(der);
  return hex;
}

TEST(Pkcs7Signer, DigestFollowsTheKeyAndTheSignatureIsTheKeysOwnAlgorithm) {
  // RFC 3370, 2.1; RFC 4490, 2; RFC 9215, 2: the digest identifiers, GOST ones with NULL parameters as
  // the CryptoPro and TC26 tools write them. The signature algorithm is the key's, with NULL.
  const struct {
    int key;
    std::string digest;
    std::string signature;
  } cases[] = {
      {6, "300b0609608648016503040201", "300d06092a864886f70d0101010500"},
      {116, "300706052b0e03021a", "300b06072a8648ce3804010500"},
      {181, sequence(oid(176)), sequence(oid(181) + "0500")},
      {271, "300a06062a85030202090500", "300a06062a85030202130500"},
      {388, "300c06082a850307010102020500", "300c06082a850307010101010500"},
      {389, "300c06082a850307010102030500", "300c06082a850307010101020500"},
  };
  const Owned<X509> certificate{X509_new()};
  for (const auto& [type, digest, signature] : cases) {
    const Owned<EVP_PKEY> key = sample_record(type);
    const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
    // SHA-256 is passed for all the keys, but the table expects it for type 6 alone: the others
    // bring their own digest.
    ASSERT_EQ(PKCS7_SIGNER_INFO_set(signer.get(), certificate.get(), key.get(), EVP_sha256()), 1) << type;
    EXPECT_EQ(algorithm_der(signer->digest_alg), digest) << type;
    EXPECT_EQ(algorithm_der(signer->digest_enc_alg), signature) << type;
    EXPECT_EQ(signer->pkey, key.get());
    // One reference is the test's and one the signer's, so the key lives as long as either.
    EXPECT_EQ(key->references.value(), 2);
  }
  EXPECT_TRUE(take_errors().empty());
}

TEST(Pkcs7Signer, GostR3410_94KeysCannotSign) {
  const Owned<X509> certificate{X509_new()};
  for (const int type : {177, 272}) {
    const Owned<EVP_PKEY> key = gost_record(type);
    const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
    EXPECT_EQ(PKCS7_SIGNER_INFO_set(signer.get(), certificate.get(), key.get(), nullptr), 0);
    // A refused key must not stay in the signer, not even as a borrowed pointer.
    EXPECT_EQ(signer->pkey, nullptr);
    EXPECT_EQ(take_errors(), (Errors{{33, 103, 16}}));
  }
}

TEST(Pkcs7Signer, OnlyTheKeysOwnHashIsFinishedAsItsSignature) {
  const struct {
    int key;
    const char* digest;
    bool fits;
  } cases[] = {
      {116, "SHA1", true},
      {116, "SHA256", false},
      {177, "RUS-HASH", true},
      {177, "SHA1", false},
      {181, "RUS-HASH", true},
      {271, "RUS-HASH-CP", true},
      {271, "RUS-HASH", true},
      {271, "GOST3411-12-256", false},
      {272, "RUS-HASH-CP", true},
      {272, "RUS-HASH", true},
      {272, "GOST3411-12-256", false},
      {388, "GOST3411-12-256", true},
      {388, "GOST3411-12-512", false},
      {388, "SHA1", false},
      {389, "GOST3411-12-512", true},
      {6, "SHA256", true},
  };
  // Key types 271 and 272 go with two of the digests, RUS-HASH-CP and RUS-HASH, while 388 and 389
  // differ in the length of Streebog they take.
  for (const auto& [key, digest, fits] : cases) {
    EXPECT_EQ(PKCS7_digest_fits_key(EVP_get_digestbyname(digest), Nid{key}), fits) << key << " " << digest;
  }
  // Streebog in the usual order would be finished reversed by the signing record.
  EXPECT_FALSE(PKCS7_digest_fits_key(EVP_tc26_gost3411_2012_256(), Nid::gost3410_2012_256));
}

}  // namespace
}  // namespace tarnwell
