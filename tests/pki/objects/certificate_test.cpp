/*
 * Checks CERT from reading to freeing: the fields split out of the published samples, the accepted
 * input forms, refusal of damaged input, encoding, copying, cleaning, the private key's usage
 * period and the pairing of keys. A table of published values drives the sample tests, while
 * altered_d2 and the byte loops make broken variants of one sample. Later tests have the GOST
 * engine or the openssl program make keys and certificates, so both must be available. The error
 * queue is drained with take_errors between steps, because entries left over would show up in the
 * next comparison.
 */
#include "pki/objects/certificate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frame/encoding/printout.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "keystore/key/read.h"
#include "pki/objects/crl.h"
#include "pki/objects/samples.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

// Names no format, so the reader has to recognise it. The result is null when the bytes do not
// read.
Owned<CERT> read_cert(ByteView bytes) { return Owned<CERT>{CERT_read(bytes.data(), std::ssize(bytes))}; }

// Only borrows the buffer; the record or the caller goes on owning it.
std::string text_of_buffer(const BUFFER* buffer) {
  return buffer == nullptr ? std::string{"(null)"} : std::string{buffer->text()};
}

std::string dotted(Nid nid) { return dotted_oid(OBJ_nid2obj(nid).get()); }

/// "2005-08-16 12:32:50", from the six fields that count.
std::string date_of(const tm& time) {
  // struct tm counts years from 1900 and months from 0, so tm_year 105 and tm_mon 7 print as
  // 2005-08.
  return formatted("%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + tm_first_year, time.tm_mon + 1,
                   time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
}

/// What RFC 4491, 4 and RFC 9215, D say of their samples.
struct Published {
  std::string_view section;
  // The encoded number: 0 is v1, 2 is v3.
  int version;
  std::string serial;
  std::string not_before, not_after;
  std::string key_algorithm, signature_algorithm;
  int key_bits;
  // Serves as the issuer as well, as the samples are self-issued.
  std::string subject;
};

const Published published[] = {
    {sample::rfc4491_94, 0, "230ee360469524cec70be494182e7eeb", "2005-08-16 12:32:50", "2015-08-16 12:32:50",
     "1.2.643.2.2.20", "1.2.643.2.2.4", 1024,
     "CN=GostR3410-94 example, O=CryptoPro, C=RU, Email=GostR3410-94@example.com"},
    {sample::rfc4491_2001, 0, "2bf5c61ec211bd17c7dcd46266b42e21", "2005-08-16 14:18:20",
     "2015-08-16 14:18:20", "1.2.643.2.2.19", "1.2.643.2.2.3", 256,
     "CN=GostR3410-2001 example, O=CryptoPro, C=RU, Email=GostR3410-2001@example.com"},
    // Its notAfter is a GeneralizedTime of 2050: past what a 32-bit time_t holds.
    {sample::rfc9215_d2, 2, "0a", "2001-01-01 00:00:00", "2050-12-31 00:00:00", "1.2.643.7.1.1.1.1",
     "1.2.643.7.1.1.3.2", 256, "CN=Example"},
};

TEST(CertificateSamples, SplitIntoThePublishedFields) {
  for (const Published& expected : published) {
    SCOPED_TRACE(expected.section);
    const Owned<CERT> cert = read_cert(sample_bytes(expected.section, "certificate"));
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->version, expected.version);
    EXPECT_EQ(to_hex(cert->serial->bytes()), expected.serial);
    EXPECT_EQ(date_of(cert->not_before), expected.not_before);
    EXPECT_EQ(date_of(cert->not_after), expected.not_after);
    EXPECT_EQ(dotted(cert->key_algorithm), expected.key_algorithm);
    EXPECT_EQ(dotted(cert->signature_algorithm), expected.signature_algorithm);
    EXPECT_EQ(cert->key_bits, expected.key_bits);
    EXPECT_EQ(cert->parameters_missing, 0);
    EXPECT_EQ(text_of_buffer(cert->subject_text.get()), expected.subject);
    EXPECT_EQ(text_of_buffer(cert->issuer_text.get()), expected.subject);
    // The first part of the name, CN in all three samples.
    EXPECT_EQ(cert->subject->nid, Nid::common_name);
    EXPECT_EQ(cert->self_issued, 1);
    EXPECT_EQ(cert->depth, 0);
    // A certificate that has just been read starts at depth 0 with validity -1.
    EXPECT_EQ(cert->validity, -1);
    EXPECT_EQ(cert->key_fingerprint->length, 32);
    EXPECT_EQ(cert->subject_fingerprint->length, 32);
    // Subject and issuer are one name, so their fingerprints have to agree; a difference would
    // break the match between a certificate and its issuer.
    EXPECT_EQ(BUFFER_cmp(cert->subject_fingerprint.get(), cert->issuer_fingerprint.get()), 0);
    // Only the 2012 sample has extensions: basicConstraints, and no privateKeyUsagePeriod.
    EXPECT_EQ(sk_CADB_V3EXT_num(cert->extensions.get()), expected.version == 2 ? 1 : 0);
    EXPECT_EQ(cert->key_usage_period, nullptr);
    // Without a privateKeyUsagePeriod the answer is 1 whatever the certificate's own dates say:
    // the RFC 4491 samples ended in 2015 and still pass.
    EXPECT_EQ(CERT_is_private_key_valid(cert.get()), 1);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CertificateSamples, ReadInEveryFormGiveBackTheirBytesAndAreSelfSigned) {
  for (const Published& expected : published) {
    SCOPED_TRACE(expected.section);
    const Bytes der = sample_bytes(expected.section, "certificate");
    const std::string lines = base64_of(der);
    const std::string line = base64_of(der, true);
    std::string crlf_lines;
    // Base64 as a system with CRLF line ends would store it.
    for (const char character : lines)
      crlf_lines += character == '\n' ? std::string{"\r\n"} : std::string{character};

    // Ten forms: DER, PEM under two labels, and bare base64 in lines or in one line with different
    // endings. The DER goes into a std::string by length, since it may hold zero bytes.
    for (const std::string& form :
         {std::string{text_of(der)}, pem_of(der, "CERTIFICATE"), pem_of(der, "X509 CERTIFICATE"), lines,
          lines.substr(0, lines.size() - 1), crlf_lines, line, line + "\n", line + "\r", line + "\r\n"}) {
      SCOPED_TRACE(form);
      const Owned<CERT> cert = read_cert(bytes_of(form));
      ASSERT_TRUE(cert);
      // Recognising a form may take several attempts, but a read that succeeds must leave no entry
      // from those that failed.
      EXPECT_EQ(take_errors(), Errors{});
      const Owned<BUFFER> back{CERT_get(cert.get(), Format::der)};
      EXPECT_EQ(to_hex(back->bytes()), to_hex(der));
      // The output has the label CERTIFICATE even when the input said X509 CERTIFICATE.
      const Owned<BUFFER> pem{CERT_get(cert.get(), Format::pem)};
      EXPECT_EQ(pem->text(), pem_of(der, "CERTIFICATE"));
      EXPECT_EQ(CERT_is_self_signed(cert.get()), 1);
    }
    // The two explicit forms take their own alone.
    const std::string pem = pem_of(der, "CERTIFICATE");
    EXPECT_TRUE(Owned<CERT>{CERT_read_buffer(Format::der, der.data(), std::ssize(der), -1)});
    EXPECT_TRUE(Owned<CERT>{CERT_read_buffer(Format::pem, pem.data(), std::ssize(pem), -1)});
    // With a format named there is no fallback: DER is refused as PEM, and bare base64 is refused
    // as DER.
    EXPECT_FALSE(Owned<CERT>{CERT_read_buffer(Format::pem, der.data(), std::ssize(der), -1)});
    EXPECT_FALSE(Owned<CERT>{CERT_read_buffer(Format::der, line.data(), std::ssize(line), -1)});
    // Drops the entries of the two refusals, or the check for an empty queue in the next round
    // would fail.
    take_errors();
  }
}

TEST(CertificateSamples, OneFlippedBitFailsTheSignature) {
  for (const Published& expected : published) {
    SCOPED_TRACE(expected.section);
    const Bytes der = sample_bytes(expected.section, "certificate");
    const Bytes serial = from_hex(expected.serial);
    // Finds the first occurrence, which is right even for D.2's one-byte serial 0a: the bytes
    // before it are 30 82 01 25 30 81 d3, a0 03 02 01 02 and 02 01, none of them 0a.
    const size_t in_serial = std::search(der.begin(), der.end(), serial.begin(), serial.end()) - der.begin();
    // The last byte of the serial lies in the signed part, the last byte of the DER in the
    // signature value. Neither is a tag or a length, so the certificate still reads and only the
    // signature check can fail.
    for (const size_t position : {in_serial + serial.size() - 1, der.size() - 1}) {
      Bytes flipped = der;
      flipped[position] ^= 0x01;
      const Owned<CERT> cert = read_cert(flipped);
      ASSERT_TRUE(cert) << position;
      // self_issued compares names alone, so it stays 1 where the signature check says 0.
      EXPECT_EQ(cert->self_issued, 1);
      EXPECT_EQ(CERT_is_self_signed(cert.get()), 0);
      const Errors errors = take_errors();
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back(), (std::array{66, 323, 12}));
    }
  }
}

TEST(CertificateSamples, OnTestCurvesAreRefused) {
  // RFC 9215, D.1 and D.3 use the test curves of RFC 7091, which no OID names here.
  for (const std::string_view section : {sample::rfc9215_d1, sample::rfc9215_d3}) {
    SCOPED_TRACE(section);
    const Bytes der = sample_bytes(section, "certificate");
    EXPECT_FALSE(read_cert(der));
    const Errors errors = take_errors();
    // The entry that gives the cause may stand anywhere in the queue; the one that closes a failed
    // read comes last.
    EXPECT_NE(std::ranges::find(errors, std::array{66, 148, 124}), errors.end());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array{66, 145, 66}));
  }
}

TEST(CertificateReading, DamagedInputFailsWithAnEntry) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const std::string pem = pem_of(der, "CERTIFICATE");
  // Takes each proper prefix, the empty one included. DER states its full length at the start, so
  // none of them can pass for a whole certificate.
  for (size_t length = 0; length < der.size(); ++length) {
    EXPECT_FALSE(read_cert(ByteView{der}.first(length))) << length;
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array{66, 145, 66}));
  }
  // Cut text may still hold the whole block; what reads must then be the certificate.
  for (size_t length = 0; length < pem.size(); ++length) {
    const Owned<CERT> cert = read_cert(bytes_of(pem).first(length));
    if (cert) {
      EXPECT_EQ(to_hex(Owned<BUFFER> { CERT_get(cert.get(), Format::der) } -> bytes()), to_hex(der))
          << length;
    } else {
      EXPECT_FALSE(take_errors().empty()) << length;
    }
  }
  // Each byte spoilt in turn: a certificate that still reads must print, and one that does not must say why.
  for (size_t position = 0; position < der.size(); ++position) {
    Bytes spoilt = der;
    // Flipping all eight bits makes sure that the byte differs from the original.
    spoilt[position] ^= 0xFF;
    if (const Owned<CERT> cert = read_cert(spoilt)) {
      const Owned<BUFFER> text{CERT_get(cert.get(), Format::text)};
      // Printing may fail on odd but readable content, provided that it leaves an entry.
      EXPECT_TRUE(text || !take_errors().empty()) << position;
    } else {
      EXPECT_FALSE(take_errors().empty()) << position;
    }
    // Clears what this round left, or the next round could pass on an old entry.
    take_errors();
  }
  // A null pointer with a positive size must be refused before anything is read through it.
  EXPECT_FALSE(Owned<CERT>{CERT_read(nullptr, 10)});
  EXPECT_EQ(take_errors(), (Errors{{66, 145, 12}, {66, 145, 66}}));
}

/// D.2's certificate with `from` replaced by `to` the first time it occurs, its two outer lengths mended.
Bytes altered_d2(const std::string& from, const std::string& to) {
  std::string hex = to_hex(sample_bytes(sample::rfc9215_d2, "certificate"));
  // from has to occur in the certificate, or replace throws on the position that find returns.
  hex.replace(hex.find(from), from.size(), to);
  // In bytes, two digits each: 02010a to 0202000a grows by 1, which makes the lengths 0x126 and
  // 0xd4.
  const int growth = (std::ssize(to) - std::ssize(from)) / 2;
  // The first 14 digits are the headers of the certificate and of its signed part. Lengths further
  // in are not mended, so a replacement that grows must not sit inside a nested element. The inner
  // length has one byte, which leaves room for 44 more.
  hex.replace(0, 14, formatted("3082%04x3081%02x", 0x125 + growth, 0xd3 + growth));
  return from_hex(hex);
}

TEST(CertificateReading, FailsClosedOnWhatItCannotReadWhole) {
  // The control: a harmless change made by the same helper still reads, so the refusals below come
  // from the content and not from the patching.
  ASSERT_TRUE(read_cert(altered_d2("02010a", "02010b")));
  // The cases change the BOOLEAN tag 01 to 04, put a three-byte UTF-8 character into a name, and
  // give an INTEGER a leading zero that DER forbids. The last one alone changes the length.
  const struct {
    const char* what;
    Bytes der;
  } cases[] = {
      {"basicConstraints with an OCTET STRING for its BOOLEAN",
       altered_d2("0603551d130101ff040530030101ff", "0603551d130101ff040530030401ff")},
      {"a subject character that CP1251 lacks", altered_d2("13074578616d706c65", "0cb92fb3a846d43b77")},
      {"a serial padded with a zero byte", altered_d2("02010a", "0202000a")},
  };
  for (const auto& [what, der] : cases) {
    EXPECT_FALSE(read_cert(der)) << what;
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty()) << what;
    EXPECT_EQ(errors.back(), (std::array{66, 145, 66})) << what;
  }
}

TEST(CertificateReading, AnEncryptedBlockFailsWithoutAskingForAPassword) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  // The headers alone make the block count as encrypted; the body is the plain certificate.
  // libcrypto's default callback would ask for a password on the terminal and hold up an
  // unattended run.
  const std::string encrypted = "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n"
                                "DEK-Info: DES-EDE3-CBC,0123456789ABCDEF\n\n" +
                                base64_of(der) + "-----END CERTIFICATE-----\n";
  EXPECT_FALSE(read_cert(bytes_of(encrypted)));
  EXPECT_FALSE(take_errors().empty());
}

TEST(CertificateReading, OtherFormatsAreRefused) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  // Text is a form for output only, so it is refused as input even though the bytes are a good
  // certificate.
  EXPECT_FALSE(Owned<CERT>{CERT_read_buffer(Format::text, der.data(), std::ssize(der), -1)});
  EXPECT_EQ(take_errors(), (Errors{{66, 144, 102}, {66, 145, 66}}));
}

TEST(CertificateEncoding, GivesDerForEveryFormatButPemAndText) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const Owned<CERT> cert = read_cert(der);
  // The numbers 6 and -1 are not rejected; they fall back to DER as detect does.
  for (const Format format : {Format::detect, Format::der, Format{6}, Format{-1}}) {
    EXPECT_EQ(to_hex(Owned<BUFFER> { CERT_get(cert.get(), format) } -> bytes()), to_hex(der));
  }
  const Owned<BUFFER> text{CERT_get(cert.get(), Format::text)};
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->text().starts_with("Certificate:\n")) << text->text();

  EXPECT_FALSE(Owned<BUFFER>{CERT_get(nullptr, Format::der)});
  // A record that holds no certificate fails just like a null one, with the same two entries.
  const Owned<CERT> empty{CERT_new()};
  EXPECT_FALSE(Owned<BUFFER>{CERT_get(empty.get(), Format::der)});
  EXPECT_EQ(take_errors(), (Errors{{66, 324, 12}, {66, 324, 66}, {66, 324, 12}, {66, 324, 66}}));
}

TEST(CertificateCopy, LeavesTheChainAndTheVerdictBehind) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const Owned<CERT> cert = read_cert(der);
  // The links and the verdict are set by hand here, since a fresh read leaves them at their
  // defaults and the copy would prove nothing.
  cert->issuer_certificate = read_cert(der);
  cert->issuer_crl.reset(CRL_new());
  cert->errors.reset(sk_X509_VERIFY_ERROR_new_null());
  // The list takes ownership of the entry and frees it with itself.
  cert->errors->adopt(Owned<X509_VERIFY_ERROR>{X509_VERIFY_ERROR_new()});
  cert->depth = 1;
  cert->validity = 0;

  const Owned<CERT> copy{CERT_dup(cert.get())};
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->issuer_certificate);
  EXPECT_FALSE(copy->issuer_crl);
  EXPECT_FALSE(copy->errors);
  EXPECT_EQ(copy->depth, 0);
  EXPECT_EQ(copy->validity, -1);
  // The copy has a libcrypto object of its own, so changing or freeing one record does not touch
  // the other.
  EXPECT_NE(copy->certificate.get(), cert->certificate.get());
  EXPECT_EQ(to_hex(Owned<BUFFER> { CERT_get(copy.get(), Format::der) } -> bytes()), to_hex(der));
}

TEST(CertificateRecord, CleaningKeepsTheIssuerLinked) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const Owned<CERT> cert = read_cert(der);
  cert->issuer_certificate = read_cert(der);
  // A plain pointer, kept to show that cleaning leaves the very same issuer in place and not an
  // equal one.
  const CERT* issuer = cert->issuer_certificate.get();
  CERT_clean(cert.get());
  EXPECT_EQ(cert->issuer_certificate.get(), issuer);
  EXPECT_FALSE(cert->certificate);
  EXPECT_FALSE(cert->serial);
  // Cleaning sets these two to 0, whereas a new record has -1 in both, so a cleaned record is not
  // the same as a new one.
  EXPECT_EQ(cert->self_issued, 0);
  EXPECT_EQ(cert->validity, 0);

  const Owned<CERT> fresh{CERT_new()};
  EXPECT_EQ(fresh->self_issued, -1);
  EXPECT_EQ(fresh->validity, -1);
}

TEST(CertificateRecord, AVeryLongChainIsFreedWithoutRecursion) {
  Owned<CERT> chain{CERT_new()};
  // Each new record takes the chain so far as its issuer and becomes its head, which makes 500,001
  // records in the end.
  for (int link = 0; link < 500'000; ++link) {
    Owned<CERT> below{CERT_new()};
    below->issuer_certificate = std::move(chain);
    chain = std::move(below);
  }
  // Frees the whole chain through its head. One nested destructor call per link would exhaust the
  // stack at this depth, so the links have to be released in a loop.
  chain.reset();
  SUCCEED();
}

/// GeneralizedTime text `days` from now.
std::string days_from_now(int days) {
  tm time{};
  get_gmtm(&time);
  tm_adjust(&time, days, 0, 0);
  char text[time_text_size];
  // The text is copied into the returned string before the local array goes out of scope.
  return tm2genstr(&time, text);
}

/// PrivateKeyUsagePeriod (RFC 3280, 4.2.1.4): [0] and [1] IMPLICIT GeneralizedTime, in hexadecimal.
std::string usage_period(const std::string& not_before, const std::string& not_after) {
  // An empty time leaves the member out, as both are optional. For an end of 20510101000000Z alone
  // the 15 characters give 81 0f and the text, inside a sequence of 17 bytes.
  auto member = [](const char* tag, const std::string& time) {
    return time.empty() ? std::string{} : tlv(tag, to_hex(bytes_of(time)));
  };
  return sequence(member("80", not_before) + member("81", not_after));
}

/// What the GOST engine writes.
std::string engine_output(const std::string& command, const std::string& options) {
  const Bytes output = ask_gost_engine(command, options, {});
  return std::string{text_of(output)};
}

std::string engine_key() { return engine_output("genpkey", "-algorithm gost2012_256 -pkeyopt paramset:A"); }

/// A self-signed certificate made by the GOST engine, with the extension given as "OID=DER:hex".
std::string engine_certificate(const std::string& key_file, const std::string& extension) {
  // Made for two days from now, so the certificate is current whatever usage period the extension
  // gives.
  return engine_output("req", "-x509 -key " + key_file + " -subj /CN=Usage -days 2" +
                                  (extension.empty() ? "" : " -addext " + extension));
}

TEST(CertificateKeyUsage, ThePeriodBoundsThePrivateKey) {
  const ScratchDirectory directory;
  const std::string key_file = directory.write("key.pem", engine_key());
  // A bound that is absent does not limit the key on that side. The bounds lie at least a day from
  // now, so the time the engine takes cannot change an answer.
  const struct {
    std::string not_before, not_after;
    int valid;
    Errors errors;
  } cases[] = {
      {days_from_now(-30), days_from_now(-1), 0, {{66, 388, 131}}},
      {days_from_now(-30), "", 1, {}},
      {"", days_from_now(1), 1, {}},
      {days_from_now(1), "", 0, {{66, 388, 130}}},
      // After 2038, where a 32-bit time_t ends.
      {"", "20510101000000Z", 1, {}},
  };
  for (const auto& [not_before, not_after, valid, errors] : cases) {
    SCOPED_TRACE(not_after);
    SCOPED_TRACE(not_before);
    const std::string pem =
        engine_certificate(key_file, "2.5.29.16=DER:" + usage_period(not_before, not_after));
    const Owned<CERT> cert = read_cert(bytes_of(pem));
    ASSERT_TRUE(cert);
    // Asserted because the next line dereferences the period.
    ASSERT_NE(cert->key_usage_period, nullptr);
    // An omitted bound must arrive as null and not as some default time.
    EXPECT_EQ(cert->key_usage_period->notBefore != nullptr, !not_before.empty());
    EXPECT_EQ(CERT_is_private_key_valid(cert.get()), valid);
    EXPECT_EQ(take_errors(), errors);
  }
  EXPECT_EQ(CERT_is_private_key_valid(nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 388, 12}}));
}

Owned<PKEY> read_key(const std::string& pem) {
  const Owned<EVP_PKEY> key{EVP_PKEY_read_buffer(pem.data(), std::ssize(pem), nullptr, nullptr, nullptr)};
  return Owned<PKEY>{key ? PKEY_split(key.get(), nullptr) : nullptr};
}

TEST(CertificateKeys, PairsAndSignaturesAreCheckedWithoutEntries) {
  // The engine keeps GOST private values raw, a form that our reader refuses; RSA keys serve as well here.
  const ScratchDirectory directory;
  const std::string key_pem = output_of("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024");
  const std::string other_pem = output_of("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024");
  const std::string cert_pem =
      output_of("openssl req -x509 -key " + directory.write("key.pem", key_pem) + " -subj /CN=Pair -days 2");
  const Owned<CERT> cert = read_cert(bytes_of(cert_pem));
  // Checked before the keys are read, because the key reader may leave entries behind.
  EXPECT_EQ(take_errors(), Errors{});
  const Owned<PKEY> key = read_key(key_pem);
  const Owned<PKEY> other = read_key(other_pem);
  ASSERT_TRUE(cert);
  ASSERT_TRUE(key);
  ASSERT_TRUE(other);
  take_errors();  // The key reader's tolerated attempts.

  EXPECT_EQ(CERT_PKEY_is_pair(cert.get(), key.get()), 1);
  EXPECT_EQ(CERT_PKEY_is_pair(cert.get(), other.get()), 0);
  EXPECT_EQ(CERT_PKEY_is_pair(nullptr, key.get()), 0);
  EXPECT_EQ(CERT_PKEY_is_pair(cert.get(), nullptr), 0);

  // Two GOST certificates join the RSA one, so that signatures can be checked across key types.
  const Owned<CERT> d2 = read_cert(sample_bytes(sample::rfc9215_d2, "certificate"));
  const Owned<CERT> rfc4491 = read_cert(sample_bytes(sample::rfc4491_2001, "certificate"));
  // A self-signed certificate verifies by itself, whether its key is RSA or GOST.
  EXPECT_EQ(CERT_verify_by_CERT(cert.get(), cert.get()), 1);
  EXPECT_EQ(CERT_verify_by_CERT(d2.get(), d2.get()), 1);
  EXPECT_EQ(CERT_verify_by_CERT(d2.get(), cert.get()), 0);
  EXPECT_EQ(CERT_verify_by_CERT(rfc4491.get(), d2.get()), 0);  // Another algorithm: cannot be checked.
  EXPECT_EQ(CERT_verify_by_CERT(d2.get(), nullptr), 0);
  // The answer 0 comes without an entry, for null arguments too, so a caller can try one candidate
  // after another and keep the queue clear.
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
