#include "pki/objects/certificate_print.h"

#include <gtest/gtest.h>

#include "pki/objects/samples.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

Owned<CERT> read_sample(std::string_view section) {
  const Bytes der = sample_bytes(section, "certificate");
  return Owned<CERT>{CERT_read(der.data(), std::ssize(der))};
}

std::string text_of_buffer(BUFFER* buffer) {
  const Owned<BUFFER> owned{buffer};
  return owned ? std::string{owned->text()} : std::string{"(null)"};
}

/// The hexadecimal lines of the signature that `openssl x509 -text` shows, each after eight spaces.
std::string their_signature_lines(ByteView der) {
  const std::string text = output_of("openssl x509 -inform DER -text -noout", text_of(der));
  const size_t start = text.find("    Signature Value:\n");
  return text.substr(start + 21);
}

TEST(CertificatePrint, SignatureAsOpensslDumpsIt) {
  for (const std::string_view section : {sample::rfc4491_2001, sample::rfc9215_d2}) {
    SCOPED_TRACE(section);
    const Owned<CERT> cert = read_sample(section);
    ASSERT_TRUE(cert);
    const std::string ours = text_of_buffer(CERT_print_signature(cert.get()));
    ASSERT_TRUE(ours.starts_with("Signature Algorithm: ")) << ours;
    EXPECT_EQ(ours.find("UNKNOWN"), std::string::npos);

    // Theirs indents by eight, ours by four: 64 bytes make lines of 18, 18, 18 and 10.
    std::string theirs = their_signature_lines(sample_bytes(section, "certificate"));
    for (size_t at = 0; (at = theirs.find("        ", at)) != std::string::npos;) theirs.erase(at, 4);
    const size_t first_line = ours.find('\n');
    EXPECT_EQ(ours.substr(first_line + 1), theirs);
    EXPECT_EQ(std::ranges::count(ours, '\n'), 5);
  }
}

TEST(CertificatePrint, PublicKeyWithItsAlgorithm) {
  const Owned<CERT> cert = read_sample(sample::rfc9215_d2);
  const std::string text = text_of_buffer(CERT_print_public_key(cert.get()));
  EXPECT_TRUE(text.starts_with("Subject Public Key Info:\n    Public Key Algorithm: ")) << text;
  EXPECT_NE(text.find(" (1.2.643.7.1.1.1.1)\n    "), std::string::npos) << text;
  EXPECT_NE(text.find("Public Key:\n"), std::string::npos) << text;
}

TEST(CertificatePrint, ExtensionsOrNothing) {
  const Owned<CERT> with = read_sample(sample::rfc9215_d2);
  const std::string text = text_of_buffer(CERT_print_extensions(with.get()));
  EXPECT_TRUE(text.starts_with("X509v3 extensions:\n    basicConstraints: critical\n        CA:TRUE"))
      << text;
  EXPECT_TRUE(text.ends_with("\n")) << text;

  const Owned<CERT> without = read_sample(sample::rfc4491_2001);
  const Owned<BUFFER> nothing{CERT_print_extensions(without.get())};
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->length, 0);
}

TEST(CertificatePrint, FailsWithoutACertificateAndLeavesNoEntry) {
  const Owned<CERT> empty{CERT_new()};
  EXPECT_FALSE(Owned<BUFFER>{CERT_print_public_key(empty.get())});
  EXPECT_FALSE(Owned<BUFFER>{CERT_print_signature(nullptr)});
  EXPECT_FALSE(Owned<BUFFER>{CERT_print_extensions(nullptr)});
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
