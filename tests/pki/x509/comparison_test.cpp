// Finding and comparing certificates and CRLs, and the identifier of a certificate's key, against what
// OpenSSL computes of the same certificates.
#include "pki/x509/comparison.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/validation.h"
#include "pki/x509/x509_samples.h"
#include "support/errors.h"
#include "support/key_records.h"
#include "support/names.h"

namespace tarnwell {
namespace {

// Compares and looks up certificates and CRLs decoded from the hex samples, and checks hashes and
// key identifiers against the openssl command line. Most expectations come in pairs: one input
// that must match, and one changed in a single respect that must not, often made by copying a
// sample and altering its serial or issuer. Decoding the same sample twice gives separate objects,
// so a match between them rests on content and not on the pointer. Null arguments are tried as
// well, and where a call queues an error, take_errors reads it.
Owned<X509> sample_certificate(const char* section) {
  return decoded(d2i_X509, sample_hex(section, "certificate"));
}

/// A copy of the certificate with another serial, and an issuer name spelt as given; unsigned.
Owned<X509> variant(const X509* certificate, long serial, const char* issuer) {
  Owned<X509> copy{X509_dup(certificate)};
  const Owned<ASN1_INTEGER> number{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(number.get(), serial);
  X509_set_serialNumber(copy.get(), number.get());
  // With a null issuer the copy keeps the original name, so that only the serial differs.
  if (issuer != nullptr) {
    X509_set_issuer_name(copy.get(), name_of(issuer).get());
  }
  return copy;
}

TEST(X509Comparison, FindsACertificateByTheSha1OfItsDer) {
  Owned<Stack<X509>> certificates{sk_X509_new_null()};
  for (const char* section : {rfc4491_94, rfc4491_2001, rfc9215_d2}) {
    // release gives the pointer up to the stack. The order of the sections matters, since the test
    // later expects its match at index 1, the second one pushed.
    sk_X509_push(certificates.get(), sample_certificate(section).release());
  }
  // The expected digest comes from the openssl program, fed the DER bytes, so it does not depend
  // on the code under test.
  const std::string digest =
      output_of("openssl dgst -sha1 -binary", text_of(from_hex(sample_hex(rfc4491_2001, "certificate"))));
  const Bytes thumbprint{digest.begin(), digest.end()};
  X509* found = X509_find_by_sha1_thumbprint(certificates.get(), thumbprint.data());
  ASSERT_EQ(found, sk_X509_value(certificates.get(), 1));
  // The first search leaves the digest on the certificate. A second one must find the same buffer
  // there, which the pointer comparison below shows: had it been replaced, the address could
  // change.
  const uint8_t* kept = found->sha1_hash;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(X509_find_by_sha1_thumbprint(certificates.get(), thumbprint.data()), found);
  EXPECT_EQ(found->sha1_hash, kept);
  // A SHA-1 digest is 20 bytes long, and the caller provides the room for it.
  Bytes given(20);
  EXPECT_EQ(X509_get_sha1_thumbprint(sample_certificate(rfc4491_2001).get(), given.data()), 1);
  EXPECT_EQ(given, thumbprint);
  EXPECT_EQ(X509_get_sha1_thumbprint(nullptr, given.data()), 0);

  Bytes other = thumbprint;
  // Flips one bit of the last byte, so the first 19 still match; a comparison that stopped short
  // would wrongly find the certificate.
  other.back() ^= 1;
  EXPECT_EQ(X509_find_by_sha1_thumbprint(certificates.get(), other.data()), nullptr);
  EXPECT_EQ(X509_find_by_sha1_thumbprint(nullptr, thumbprint.data()), nullptr);
}

TEST(X509Comparison, ComparesCertificatesByTheirDerAndKeysByTheirValue) {
  const Owned<X509> root = sample_certificate(rfc9215_d2);
  // Serial 11 in place of 10 changes the DER but leaves the key alone, which separates the two
  // kinds of comparison.
  const Owned<X509> reissued = variant(root.get(), 11, nullptr);
  EXPECT_EQ(X509_compare(root.get(), sample_certificate(rfc9215_d2).get()), 0);
  EXPECT_EQ(X509_compare(root.get(), reissued.get()), -1);
  EXPECT_EQ(X509_compare(root.get(), nullptr), -1);
  const Owned<EVP_PKEY> key{X509_get_pubkey(root.get())};
  const Owned<EVP_PKEY> same_key{X509_get_pubkey(reissued.get())};
  // The two functions report in opposite senses: X509_compare gives 0 for equal certificates,
  // EVP_PKEY_cmp gives 1 for equal keys.
  EXPECT_EQ(EVP_PKEY_cmp(key.get(), same_key.get()), 1);
  const Owned<EVP_PKEY> other_key{X509_get_pubkey(sample_certificate(rfc4491_2001).get())};
  EXPECT_EQ(EVP_PKEY_cmp(key.get(), other_key.get()), 0);
}

TEST(X509Comparison, ComparesCrlsBySignatureOnly) {
  const std::string hex = sample_hex(rfc9215_d2, "crl");
  const Owned<X509_CRL> list = decoded(d2i_X509_CRL, hex);
  const Owned<X509_CRL> changed = decoded(d2i_X509_CRL, hex);
  // The version changes while the signature bytes stay, so the lists still compare as equal. Both
  // were decoded separately, so the change does not reach the first.
  X509_CRL_set_version(changed.get(), 0);
  EXPECT_EQ(X509_CRL_compare(list.get(), changed.get()), 0);
  EXPECT_EQ(X509_CRL_compare(list.get(), decoded(d2i_X509_CRL, sample_hex(rfc9215_d1, "crl")).get()), -1);
  EXPECT_EQ(X509_CRL_compare(list.get(), nullptr), -1);
}

TEST(X509Comparison, OrdersByIssuerNameAsLibcryptoComparesItThenBySerial) {
  // RFC 9215, D.2: issuer "CN=Example", serial 10.
  const Owned<X509> root = sample_certificate(rfc9215_d2);
  const std::tuple<const char*, long, const char*, int> cases[] = {
      {"same", 10, nullptr, 0},
      {"case and spaces folded", 10, "  eXAMPLE ", 0},
      {"higher serial", 11, "example", -1},
      {"lower serial", 9, nullptr, 1},
  };
  for (const auto& [name, serial, issuer, sign] : cases) {
    SCOPED_TRACE(name);
    const Owned<X509> other = variant(root.get(), serial, issuer);
    const int result = X509_issuer_and_serial_cmp(root.get(), other.get());
    // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1: a result of -5
    // gives 0 - 1 = -1. The root's serial 10 against 11 sorts first, hence -1.
    EXPECT_EQ((result > 0) - (result < 0), sign);
    // As a lookup asks, by the name and serial alone.
    const int sought = X509_issuer_and_serial_cmp(root.get(), X509_get_issuer_name(other.get()),
                                                  X509_get_serialNumber(other.get()));
    EXPECT_EQ((sought > 0) - (sought < 0), sign);
  }
  // The serials are equal here, so the difference can only come from the name. Its direction is
  // left open.
  EXPECT_NE(X509_issuer_and_serial_cmp(root.get(), variant(root.get(), 10, "Other").get()), 0);
  EXPECT_LT(X509_issuer_and_serial_cmp(nullptr, root.get()), 0);
}

TEST(X509Comparison, TheKeyIdentifierIsTheOneOpensslWritesAsSubjectKeyIdentifier) {
  const ScratchDirectory directory;
  const std::string file = directory / "certificate.der";
  // The key is new on each run, so the expected identifier cannot be written down here and is read
  // back from the certificate that openssl made.
  output_of("openssl req -x509 -newkey rsa:2048 -nodes -keyout /dev/null -subj /CN=Peer -outform DER -out " +
            file + " -addext subjectKeyIdentifier=hash 2>/dev/null");
  const Owned<X509> certificate = decoded(d2i_X509, to_hex(bytes_of(content_of(file))));
  ASSERT_TRUE(certificate);

  const auto* extensions = X509_get0_extensions(certificate.get());
  const int position = ::X509v3_get_ext_by_NID(extensions, NID_subject_key_identifier, -1);
  // A negative position means that the extension was not found, and it must not be used as an
  // index below.
  ASSERT_GE(position, 0);
  // RFC 5280, 4.2.1.2: an OCTET STRING inside the extension's own.
  const ByteView value = bytes_of(*::X509_EXTENSION_get_data(sk_X509_EXTENSION_value(extensions, position)));
  // Skips the tag and the length byte of the inner OCTET STRING. A SHA-1 identifier has 20 bytes,
  // so its length fits in one byte and the header is two bytes long.
  const ByteView identifier = value.subspan(2);

  uint8_t output[EVP_MAX_MD_SIZE];
  // Starts at a value no digest length can have, so a call that left it unset would be noticed.
  int length = -1;
  ASSERT_EQ(X509_get_keyid(certificate.get(), EVP_sha1(), output, &length), 1);
  EXPECT_EQ(to_hex(bytes_at(output, length)), to_hex(identifier));

  EXPECT_EQ(X509_get_keyid(nullptr, EVP_sha1(), output, &length), 0);
  EXPECT_EQ(X509_get_keyid(certificate.get(), nullptr, output, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{11, 132, 13}, {11, 132, 13}}));
}

TEST(X509Comparison, APrivateKeyIsCheckedAgainstTheCertificate) {
  const Owned<X509> root = sample_certificate(rfc9215_d2);
  const KnownAnswer d2 = sample(rfc9215_d2);
  // RFC 9215, D.2: the private key of the sample, on TC26 256-bit set A (1.2.643.7.1.2.1.1.1, NID 419).
  const Owned<EVP_PKEY> key = elliptic_record(388, 419, 0, d2.text("private_key"));
  EXPECT_EQ(X509_check_private_key(root.get(), key.get()), 1);
  const Owned<EVP_PKEY> other = gost_record(388);
  EXPECT_EQ(X509_check_private_key(root.get(), other.get()), 0);
  // The mismatch queues one entry. The successful check before it queued none, or it would appear
  // here too.
  EXPECT_EQ(take_errors(), (Errors{{11, 128, 116}}));
}

}  // namespace
}  // namespace tarnwell
