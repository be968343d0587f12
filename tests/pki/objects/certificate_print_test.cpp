/*
 * Checks the text that certificates, CRLs and requests print as, partly against the openssl
 * command line and partly against fixed strings. Records are read from the published samples,
 * printed, and turned into strings by helpers that also free the buffers. Two table-driven tests
 * go beyond the samples: one rewrites the signature algorithm in the DER, the other swaps the
 * version inside the decoded libcrypto structure, and both cover all three kinds of record. The
 * openssl program must be runnable for the signature comparison.
 */
#include "pki/objects/certificate_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "pki/objects/crl.h"
#include "pki/objects/request_print.h"
#include "pki/objects/samples.h"
#include "pki/print/certificate.h"
#include "pki/x509/crl.h"
#include "pki/x509/request.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

Owned<CERT> read_sample(std::string_view section) {
  const Bytes der = sample_bytes(section, "certificate");
  return Owned<CERT>{CERT_read(der.data(), std::ssize(der))};
}

// Takes ownership, so a printing call can stand right in the argument. A failed print turns into
// "(null)", which then shows up in the failing comparison.
std::string text_of_buffer(BUFFER* buffer) {
  const Owned<BUFFER> owned{buffer};
  return owned ? std::string{owned->text()} : std::string{"(null)"};
}

/// The hexadecimal lines of the signature that `openssl x509 -text` shows, each after eight spaces.
std::string their_signature_lines(ByteView der) {
  const std::string text = output_of("openssl x509 -inform DER -text -noout", text_of(der));
  const size_t start = text.find("    Signature Value:\n");
  // The marker is 21 characters long, 4 spaces, 16 of text and the newline, so the result starts
  // at the first line of digits.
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
    // Each run of eight spaces loses four. The search resumes at the same place, where four spaces
    // and then digits remain, so it moves on to the next line and the loop ends.
    for (size_t at = 0; (at = theirs.find("        ", at)) != std::string::npos;) theirs.erase(at, 4);
    // The first line of ours names the algorithm and has no counterpart in the cut text, so the
    // comparison starts after it.
    const size_t first_line = ours.find('\n');
    EXPECT_EQ(ours.substr(first_line + 1), theirs);
    // One algorithm line and four lines of digits.
    EXPECT_EQ(std::ranges::count(ours, '\n'), 5);
  }
}

TEST(CertificatePrint, PublicKeyWithItsAlgorithm) {
  const Owned<CERT> cert = read_sample(sample::rfc9215_d2);
  const std::string text = text_of_buffer(CERT_print_public_key(cert.get()));
  EXPECT_TRUE(text.starts_with("Subject Public Key Info:\n    Public Key Algorithm: ")) << text;
  // The dotted OID in brackets is pinned, but not the name in front of it.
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
  // No extensions is a success with an empty buffer. Null is kept for failure, so a caller can
  // tell the two apart.
  const Owned<BUFFER> nothing{CERT_print_extensions(without.get())};
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->length, 0);
}

TEST(CertificatePrint, AnUnregisteredAlgorithmIsUnknownInEveryText) {
  // libcrypto calls NID 0 "undefined"; an algorithm without a name must print as unknown instead.
  const struct {
    // Names the member of the sample to load and labels the trace as well.
    std::string field;
    // Reads the DER as its kind of record and returns the texts that name the signature algorithm,
    // so one loop can check them all.
    std::function<std::vector<std::string>(ByteView)> texts;
  } cases[] = {
      {"certificate",
       [](ByteView der) {
         const Owned<CERT> cert{CERT_read(der.data(), std::ssize(der))};
         return std::vector{text_of_buffer(CERT_get(cert.get(), Format::text)),
                            text_of_buffer(CERT_print_signature(cert.get()))};
       }},
      {"crl",
       [](ByteView der) {
         const Owned<CRL> crl{CRL_read(der.data(), std::ssize(der))};
         return std::vector{text_of_buffer(CRL_get(crl.get(), Format::text))};
       }},
      {"request",
       [](ByteView der) {
         const Owned<PKCS10> request{PKCS10_read(der.data(), std::ssize(der))};
         return std::vector{text_of_buffer(PKCS10_get(request.get(), Format::text)),
                            text_of_buffer(PKCS10_print_signature(request.get()))};
       }},
  };
  // D.2's signature algorithm 1.2.643.7.1.1.3.2, wherever it stands, made 1.2.643.7.1.1.3.127.
  const Bytes oid = from_hex("2a85030701010302");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Bytes der = sample_bytes(sample::rfc9215_d2, c.field);
    // The last arc is overwritten in place, one byte for one byte, so the lengths stay right and
    // the record still reads. Its signature no longer fits, which neither reading nor printing
    // checks.
    for (auto at = der.begin(); (at = std::search(at, der.end(), oid.begin(), oid.end())) != der.end();) {
      at += oid.size() - 1;
      *at++ = 0x7f;
    }
    for (const std::string& text : c.texts(der)) {
      EXPECT_NE(text.find("Signature Algorithm: UNKNOWN"), std::string::npos) << text;
      EXPECT_EQ(text.find("undefined"), std::string::npos) << text;
    }
    EXPECT_EQ(take_errors(), Errors{});
  }
}

/// D.2's record of type T with another version, as `print` shows it.
template <class T>
std::string printed_with_version(const std::string& field, T* (*d2i)(T**, const uint8_t**, long),
                                 ASN1_INTEGER*& (*version_of)(T&), int (*print)(BIO*, const T*),
                                 const ASN1_INTEGER& version) {
  // Only the decoded structure is changed, never the DER, so the printer has to take the version
  // from the field. version_of returns a reference to the pointer itself, so the field can be
  // replaced.
  const Bytes der = sample_bytes(sample::rfc9215_d2, field);
  // d2i advances the pointer it is given, so it gets one of its own.
  const uint8_t* in = der.data();
  const Owned<T> record{d2i(nullptr, &in, std::ssize(der))};
  // Failures come back as text that no expected line matches, so the caller's check fails and
  // prints which step it was.
  if (!record) return "(unread)";
  ::ASN1_INTEGER_free(std::exchange(version_of(*record), ::ASN1_INTEGER_dup(&version)));
  // The record now owns a duplicate of the version and frees it with the rest; the caller's
  // integer stays untouched and can serve the next record.
  const Owned<BIO> stream = memory_stream();
  if (print(stream.get(), record.get()) != 1) return "(failed)";
  return std::string{buffer_of(*stream)->text()};
}

TEST(CertificatePrint, VersionsOfAnySizeShowWholeInEveryText) {
  // What stands for v1 is 0. "%lu" of the value, or libcrypto's reading of it into a long, would wrap or
  // differ between the builds.
  const struct {
    // The absolute value as big-endian bytes. The sign is kept apart, as an ASN1_INTEGER keeps it
    // in its type.
    std::string magnitude;
    bool negative;
    // The value plus one in decimal, then the value itself in hexadecimal: ffffffff gives
    // 4294967296 (0xffffffff), and -5 gives -4 (-0x5).
    std::string shown;
  } versions[] = {
      {"", false, "1 (0x0)"},
      {"02", false, "3 (0x2)"},
      {"0a", false, "11 (0xa)"},
      {"ffffffff", false, "4294967296 (0xffffffff)"},
      {"7fffffffffffffff", false, "9223372036854775808 (0x7fffffffffffffff)"},
      {"010000000000000000", false, "18446744073709551617 (0x10000000000000000)"},
      {"01", true, "0 (-0x1)"},
      {"05", true, "-4 (-0x5)"},
  };
  const struct {
    // The leading newline and spaces tie the match to the start of a line. The CRL text has no
    // colon after the word.
    std::string label;
    std::function<std::string(const ASN1_INTEGER&)> printed;
  } texts[] = {
      {"\n        Version: ",
       [](const ASN1_INTEGER& version) {
         // T is spelled out because a lambda converts to a function pointer parameter only when
         // nothing in that parameter is left to deduce.
         return printed_with_version<X509>(
             "certificate", d2i_X509, [](X509& x) -> ASN1_INTEGER*& { return x.cert_info->version; },
             X509_print, version);
       }},
      {"\n        Version ",
       [](const ASN1_INTEGER& version) {
         return printed_with_version<X509_CRL>(
             "crl", d2i_X509_CRL, [](X509_CRL& list) -> ASN1_INTEGER*& { return list.crl->version; },
             X509_CRL_print, version);
       }},
      {"\n        Version: ",
       [](const ASN1_INTEGER& version) {
         return printed_with_version<X509_REQ>(
             "request", d2i_X509_REQ,
             [](X509_REQ& request) -> ASN1_INTEGER*& { return request.req_info->version; }, X509_REQ_print,
             version);
       }},
  };
  for (const auto& v : versions) {
    const Owned<ASN1_STRING> version =
        make_asn1_string(v.negative ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER, from_hex(v.magnitude));
    for (const auto& t : texts) {
      const std::string text = t.printed(*version);
      // The closing newline matters: without it a number followed by further text would pass too.
      EXPECT_NE(text.find(t.label + v.shown + '\n'), std::string::npos) << v.shown << '\n' << text;
    }
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// These printers return null and queue nothing, for an empty record as for a null one.
TEST(CertificatePrint, FailsWithoutACertificateAndLeavesNoEntry) {
  const Owned<CERT> empty{CERT_new()};
  EXPECT_FALSE(Owned<BUFFER>{CERT_print_public_key(empty.get())});
  EXPECT_FALSE(Owned<BUFFER>{CERT_print_signature(nullptr)});
  EXPECT_FALSE(Owned<BUFFER>{CERT_print_extensions(nullptr)});
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
