/*
 * Checks the type bits, the key usage bits and the extended key usage decision that the library
 * derives from an X509. Each case has openssl issue a certificate from a string of key options and
 * one of extension options, and issued turns the result into an X509 for the function under test.
 * The expected values are plain numbers, so a changed bit shows up here.
 */
#include "pki/objects/certificate_type.h"

#include <gtest/gtest.h>

#include <string>

#include "pki/extensions/openssl_keys.h"
#include "pki/objects/certificate.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// These strings are openssl options and go to the command as they stand. The GOST algorithms come
// from an engine that has to be named, which the RSA cases do without.
constexpr const char* gost256 = "-engine gost -newkey gost2012_256 -pkeyopt paramset:A";
constexpr const char* gost512 = "-engine gost -newkey gost2012_512 -pkeyopt paramset:A";
constexpr const char* gost2001 = "-engine gost -newkey gost2001 -pkeyopt paramset:A";

Owned<X509> issued(const char* key, const std::string& extensions = {}) {
  const Bytes der = issued_by_openssl(key, extensions).der;
  const Owned<CERT> cert{CERT_read(der.data(), static_cast<int>(der.size()))};
  EXPECT_TRUE(cert);
  // The CERT is freed when this function returns, so the result takes a reference of its own. If
  // reading failed, the expectation above has recorded it and the result is null.
  return Owned<X509>{cert ? add_reference(cert->certificate.get()) : nullptr};
}

TEST(CertificateType, NamesTheKeyWhatItMayDoAndItsSigner) {
  constexpr CertificateTypeFlag usage = CertificateTypeFlag::key_usage;
  constexpr CertificateTypeFlag types = CertificateTypeFlag::none;
  const struct {
    const char* key;
    const char* extensions;
    CertificateTypeFlag flags;
    int expected;
  } cases[] = {
      // RFC 5280, 4.2.1.3: digitalSignature is bit 0, keyEncipherment 2, keyAgreement 4.
      {gost256, "", types, 0x80 | 0x200 | 0x800 | 0x40000},
      {gost256, "", usage, 0x80 | 0x200 | 0x800 | 0x40000},
      {gost256, "-addext keyUsage=digitalSignature", usage, 0x80 | 0x200 | 0x40000},
      {gost256, "-addext keyUsage=digitalSignature", types, 0x80 | 0x200 | 0x800 | 0x40000},
      {gost256, "-addext keyUsage=keyAgreement", usage, 0x80 | 0x800 | 0x40000},
      {gost512, "-addext keyUsage=keyEncipherment", usage, 0x100 | 0x800 | 0x40000},
      {gost512, "-addext keyUsage=keyCertSign", usage, 0x100 | 0x40000},
      {gost2001, "", types, 0x40 | 0x200 | 0x800 | 0x20000},
      {"-newkey rsa:512", "", types, 0x1 | 0x200 | 0x400 | 0x1000 | 0x80000},
      {"-newkey rsa:1024", "-addext keyUsage=keyEncipherment", usage, 0x1 | 0x400 | 0x1000},
      {"-newkey rsa:1024", "-addext keyUsage=digitalSignature", usage, 0x1 | 0x200 | 0x1000},
  };
  // The flag decides whether the keyUsage extension counts. For a 256-bit GOST key with
  // digitalSignature alone, key_usage gives 0x80 + 0x200 + 0x40000 = 0x40280, while none ignores
  // the extension and keeps 0x800 too, which makes 0x40A80. Without the extension both flags give
  // the same. With keyCertSign alone neither 0x200 nor 0x800 is left.
  for (const auto& [key, extensions, flags, expected] : cases) {
    SCOPED_TRACE(std::string{key} + " " + extensions);
    const Owned<X509> certificate = issued(key, extensions);
    EXPECT_EQ(X509_certificate_type(certificate.get(), nullptr, flags), expected);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CertificateType, TakesTheKeyItIsGivenAndNeedsACertificate) {
  const Owned<X509> gost = issued(gost256, "-addext keyUsage=digitalSignature");
  const Owned<X509> rsa = issued("-newkey rsa:512");
  // X509_get_pubkey hands out a reference that the caller must free, hence the owner. The result
  // below lacks 0x400, because the GOST certificate's usage does not allow encipherment, and
  // 0x1000, because its signature is not RSA.
  const Owned<EVP_PKEY> rsa_key{X509_get_pubkey(rsa.get())};
  // The key's bits are the RSA key's, under the GOST certificate's usage and signature.
  EXPECT_EQ(X509_certificate_type(gost.get(), rsa_key.get(), CertificateTypeFlag::key_usage),
            0x1 | 0x200 | 0x80000 | 0x40000);
  // The key alone is not enough: without a certificate the result is 0.
  EXPECT_EQ(X509_certificate_type(nullptr, rsa_key.get(), CertificateTypeFlag::none), 0);
}

// Bit n of the extension, as RFC 5280 numbers them, becomes 1 << n: keyCertSign is bit 5 and gives
// 0x20, decipherOnly is bit 8 and gives 0x100. OpenSSL's KU_ constants are laid out differently
// and must not be used on this result. The word critical marks the extension and adds no bit.
TEST(KeyUsage, GivesTheBitsOrMinusOneWithoutTheExtension) {
  const struct {
    const char* extensions;
    int expected;
  } cases[] = {
      {"", -1},
      {"-addext keyUsage=critical,keyCertSign,cRLSign", 0x20 | 0x40},
      {"-addext keyUsage=digitalSignature,decipherOnly", 0x1 | 0x100},
  };
  for (const auto& [extensions, expected] : cases) {
    SCOPED_TRACE(extensions);
    EXPECT_EQ(X509_get_key_usage(issued(gost256, extensions).get()), expected);
  }
  // A null certificate gives 0, not the -1 of a certificate without the extension.
  EXPECT_EQ(X509_get_key_usage(nullptr), 0);
}

TEST(ExtendedKeyUsage, AllowsListedPurposesAnyPurposeOrAllWithoutTheExtension) {
  // An unlisted purpose and a null certificate raise the same single entry.
  const Errors refused = {{34, 167, 11}};
  const struct {
    const char* extensions;
    Nid purpose;
    int expected;
  } cases[] = {
      {"", Nid::time_stamping, 1},
      {"-addext extendedKeyUsage=serverAuth,codeSigning", Nid::code_signing, 1},
      {"-addext extendedKeyUsage=serverAuth,codeSigning", Nid::time_stamping, 0},
      {"-addext extendedKeyUsage=anyExtendedKeyUsage,serverAuth", Nid::client_auth, 1},
      {"-addext extendedKeyUsage=serverAuth,anyExtendedKeyUsage", Nid::client_auth, 1},
  };
  // A certificate without the extension allows every purpose asked here, and anyExtendedKeyUsage
  // counts wherever it stands in the list, so the search must not stop at the first entry.
  for (const auto& [extensions, purpose, expected] : cases) {
    SCOPED_TRACE(extensions);
    EXPECT_EQ(X509_check_ext_key_usage(issued(gost256, extensions).get(), purpose), expected);
    EXPECT_EQ(take_errors(), expected == 1 ? Errors{} : refused);
  }
  EXPECT_EQ(X509_check_ext_key_usage(nullptr, Nid::client_auth), 0);
  EXPECT_EQ(take_errors(), refused);
}

}  // namespace
}  // namespace tarnwell
