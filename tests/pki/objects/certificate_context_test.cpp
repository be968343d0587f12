/*
 * Checks CERT_CTX the way callers drive it: give it a buffer or a path, read, then ask the getters
 * or write the certificate out. context_of does the first two steps from memory, and taken wraps
 * getters that return allocated text. Failures are queued as error entries, so the tests drain the
 * queue with take_errors after a group of calls and compare either the exact entries or, where
 * earlier steps may add their own, just the last ones. Expected values belong to the sample
 * certificates of RFC 4491 and RFC 9215.
 */
#include "pki/objects/certificate_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "frame/base/memory.h"
#include "pki/objects/samples.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

/// A text getter's result, freed.
std::string taken(char* text) {
  const Owned<char> owned{text};
  // A null result becomes "(null)", so a getter that gives nothing can be compared like any other;
  // building a std::string from a null pointer would be undefined.
  return owned ? std::string{owned.get()} : std::string{"(null)"};
}

// The checks in here are not fatal: after a failed read the context is still returned, and the
// calling test goes on with it.
Owned<CERT_CTX> context_of(ByteView encoded) {
  Owned<CERT_CTX> ctx{CERT_CTX_new()};
  EXPECT_EQ(CERT_CTX_set_buffer(ctx.get(), encoded.data(), std::ssize(encoded)), 1);
  EXPECT_EQ(CERT_CTX_read(ctx.get()), 1);
  return ctx;
}

TEST(CertificateContext, GivesTheFieldsAsText) {
  const struct {
    std::string_view section;
    // The version is the encoded number, so 0 stands for v1 and 2 for v3.
    int version, bits;
    // Subject and issuer are the same name in both samples, so one name serves both getters:
    // subject in the comma form, oneline in the slash form.
    std::string subject, oneline, serial, serial_upper, key, signature, not_before, not_after;
  } cases[] = {
      {sample::rfc4491_2001, 0, 256,
       "CN=GostR3410-2001 example, O=CryptoPro, C=RU, Email=GostR3410-2001@example.com",
       "/CN=GostR3410-2001 example/O=CryptoPro/C=RU/Email=GostR3410-2001@example.com",
       "2b:f5:c6:1e:c2:11:bd:17:c7:dc:d4:62:66:b4:2e:21", "2BF5C61EC211BD17C7DCD46266B42E21",
       "1.2.643.2.2.19", "1.2.643.2.2.3", "Aug 16 14:18:20 2005 GMT", "Aug 16 14:18:20 2015 GMT"},
      {sample::rfc9215_d2, 2, 256, "CN=Example", "/CN=Example", "0a", "0A", "1.2.643.7.1.1.1.1",
       "1.2.643.7.1.1.3.2", "Jan  1 00:00:00 2001 GMT", "Dec 31 00:00:00 2050 GMT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const Owned<CERT_CTX> ctx = context_of(sample_bytes(c.section, "certificate"));
    EXPECT_EQ(CERT_CTX_get_version(ctx.get()), c.version);
    EXPECT_EQ(CERT_CTX_get_key_strength(ctx.get()), c.bits);
    // The last argument picks the form. For names 0 gives commas and 1 slashes; for serials 0
    // gives lower-case pairs with colons and 1 upper-case digits without them.
    EXPECT_EQ(taken(CERT_CTX_get_subject(ctx.get(), 0)), c.subject);
    EXPECT_EQ(taken(CERT_CTX_get_issuer(ctx.get(), 1)), c.oneline);
    EXPECT_EQ(taken(CERT_CTX_get_serial_number(ctx.get(), 0)), c.serial);
    EXPECT_EQ(taken(CERT_CTX_get_serial_number(ctx.get(), 1)), c.serial_upper);
    // A form the serial getter does not offer gives null and, as the empty queue at the end shows,
    // no entry.
    EXPECT_EQ(taken(CERT_CTX_get_serial_number(ctx.get(), 2)), "(null)");
    EXPECT_EQ(taken(CERT_CTX_get_pubkey_algorithm(ctx.get(), 0)), c.key);
    EXPECT_EQ(taken(CERT_CTX_get_signature_algorithm(ctx.get(), 5)), c.signature);
    EXPECT_NE(taken(CERT_CTX_get_signature_algorithm(ctx.get(), 1)), "Unknown");
    EXPECT_EQ(taken(CERT_CTX_get_not_before(ctx.get())), c.not_before);
    EXPECT_EQ(taken(CERT_CTX_get_not_after(ctx.get())), c.not_after);
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(CertificateContext, NamesAnUnregisteredAlgorithmUnknown) {
  // The signature algorithm of D.2 in both places changed to 1.2.643.7.1.1.3.127, which is not registered.
  Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  // The content octets of the OID: 2a is 40 * 1 + 2, 85 03 is 5 * 128 + 3 = 643, and the other
  // arcs take one byte each.
  const Bytes oid = from_hex("2a85030701010302");
  // Each hit moves on 7 bytes to the last arc, overwrites it and steps past it, so the next search
  // starts behind the OID. 0x7f is 127, the largest arc that fits in one byte, so no DER length
  // changes.
  for (auto at = der.begin(); (at = std::search(at, der.end(), oid.begin(), oid.end())) != der.end();) {
    at += oid.size() - 1;
    *at++ = 0x7f;
  }
  const Owned<CERT_CTX> ctx = context_of(der);
  // Asserted because ctx->certificate is dereferenced below.
  ASSERT_NE(CERT_CTX_get_cert(ctx.get()), nullptr);
  EXPECT_EQ(taken(CERT_CTX_get_signature_algorithm(ctx.get(), 1)), "Unknown");
  EXPECT_EQ(taken(CERT_CTX_get_signature_algorithm(ctx.get(), 0)), "1.2.643.7.1.1.3.127");
  EXPECT_EQ(ctx->certificate->signature_algorithm, Nid::undef);
}

TEST(CertificateContext, SerialPairsAreBytePairs) {
  const Owned<CERT_CTX> ctx = context_of(sample_bytes(sample::rfc9215_d2, "certificate"));
  // The getter works from the record's serial at the time of the call, so it can be replaced after
  // the read. The bytes 01 and 0a give 01:0a, each keeping its leading zero.
  ctx->certificate->serial = make_buffer(from_hex("010a"));
  EXPECT_EQ(taken(CERT_CTX_get_serial_number(ctx.get(), 0)), "01:0a");
  EXPECT_EQ(taken(CERT_CTX_get_serial_number(ctx.get(), 1)), "010A");
  // An empty serial gives null, not an empty string, and does not count as an error.
  ctx->certificate->serial = make_buffer(ByteView{});
  EXPECT_EQ(taken(CERT_CTX_get_serial_number(ctx.get(), 0)), "(null)");
  EXPECT_EQ(take_errors(), Errors{});
}

using Getter = std::function<int(CERT_CTX*, void*, int*)>;

// The convention of these getters: a null area asks for the size, too small an area fails but
// still reports the size, and enough room receives the bytes and their length. A caller can ask,
// allocate and call again.
TEST(CertificateContext, CopyOutGettersAskForTheSizeAndRefuseTooLittleRoom) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const Owned<CERT_CTX> ctx = context_of(der);
  const struct {
    const char* name;
    // Each lambda fixes the form, 0 for text and 2 for DER, so that different getters fit one
    // signature; the "encoded" row passes a Format instead.
    Getter getter;
    std::string value;  ///< In hexadecimal.
  } cases[] = {
      {"subject", [](auto* c, void* d, int* l) { return CERT_CTX_get_subject_ex(c, d, l, 0); },
       to_hex(bytes_of("CN=Example"))},
      {"issuer DER", [](auto* c, void* d, int* l) { return CERT_CTX_get_issuer_ex(c, d, l, 2); },
       "30123110300e060355040313074578616d706c65"},
      {"serial", [](auto* c, void* d, int* l) { return CERT_CTX_get_serial_number_ex(c, d, l, 0); }, "0a"},
      {"serial DER", [](auto* c, void* d, int* l) { return CERT_CTX_get_serial_number_ex(c, d, l, 2); },
       "02010a"},
      {"key algorithm", [](auto* c, void* d, int* l) { return CERT_CTX_get_pubkey_algorithm_ex(c, d, l, 0); },
       to_hex(bytes_of("1.2.643.7.1.1.1.1"))},
      {"signature DER",
       [](auto* c, void* d, int* l) { return CERT_CTX_get_signature_algorithm_ex(c, d, l, 2); },
       "300a06082a85030701010302"},
      {"not after", [](auto* c, void* d, int* l) { return CERT_CTX_get_not_after_ex(c, d, l, 0); },
       to_hex(bytes_of("Dec 31 00:00:00 2050 GMT"))},
      {"not before DER", [](auto* c, void* d, int* l) { return CERT_CTX_get_not_before_ex(c, d, l, 2); },
       "170d3031303130313030303030305a"},
      {"encoded", [](auto* c, void* d, int* l) { return CERT_CTX_get_encoded_ex(c, d, l, Format::der); },
       to_hex(der)},
  };
  for (const auto& [name, getter, value] : cases) {
    SCOPED_TRACE(name);
    // Two digits make a byte: "0a" has size 1, and CN=Example, 20 digits, has size 10.
    const int size = std::ssize(value) / 2;
    int length = 0;
    EXPECT_EQ(getter(ctx.get(), nullptr, &length), 1);
    EXPECT_EQ(length, size);

    // One byte more than the value, filled with a pattern, so that a write on refusal or past the
    // end shows.
    Bytes area(size + 1, 0xEE);
    length = size - 1;
    EXPECT_EQ(getter(ctx.get(), area.data(), &length), 0);
    EXPECT_EQ(length, size);
    EXPECT_EQ(area, Bytes(size + 1, 0xEE));
    // This also empties the queue, so the exact comparison below sees just the last three
    // refusals.
    EXPECT_FALSE(take_errors().empty());

    length = size + 1;
    EXPECT_EQ(getter(ctx.get(), area.data(), &length), 1);
    EXPECT_EQ(length, size);
    EXPECT_EQ(to_hex(ByteView{area}.first(size)), value);
    EXPECT_EQ(area.back(), 0xEE);  // No zero byte is added.

    EXPECT_EQ(getter(ctx.get(), area.data(), nullptr), 0);
    EXPECT_EQ(getter(nullptr, area.data(), &length), 0);
    const Owned<CERT_CTX> empty{CERT_CTX_new()};
    EXPECT_EQ(getter(empty.get(), area.data(), &length), 0);
    EXPECT_EQ(
        take_errors(),
        (Errors{{66, 344, 12}, {66, 344, 66}, {66, 344, 12}, {66, 344, 66}, {66, 344, 12}, {66, 344, 66}}));
  }
  // Form 1 gives a struct tm, whose size depends on the platform, so the length is compared with
  // sizeof.
  int length = 0;
  EXPECT_EQ(CERT_CTX_get_not_before_ex(ctx.get(), nullptr, &length, 1), 1);
  EXPECT_EQ(length, static_cast<int>(sizeof(tm)));
}

TEST(CertificateContext, ReadsAndWritesFiles) {
  const ScratchDirectory directory;
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const Owned<CERT_CTX> ctx = context_of(der);
  ASSERT_EQ(CERT_CTX_set_path(ctx.get(), (directory / "sub/cert.pem").c_str()), 1);
  // Once the path is set the context holds no source, but the certificate already read stays, and
  // the write below needs it.
  EXPECT_FALSE(ctx->source);
  EXPECT_EQ(CERT_CTX_write(ctx.get(), Format::pem), 1);
  EXPECT_EQ(content_of(directory / "sub/cert.pem"), pem_of(der, "CERTIFICATE"));

  const Owned<CERT_CTX> reader{CERT_CTX_new()};
  ASSERT_EQ(CERT_CTX_set_path(reader.get(), (directory / "sub/cert.pem").c_str()), 1);
  EXPECT_EQ(CERT_CTX_read(reader.get()), 1);
  EXPECT_EQ(CERT_CTX_get_version(reader.get()), 2);
  EXPECT_EQ(std::string{CERT_CTX_get_default_method()->name}, "CERT_CTX default method");
  EXPECT_EQ(take_errors(), Errors{});

  // The reader still holds a certificate from the read above. The failed read must drop it, or the
  // old one would pass for the content of the new path.
  ASSERT_EQ(CERT_CTX_set_path(reader.get(), (directory / "missing").c_str()), 1);
  EXPECT_EQ(CERT_CTX_read(reader.get()), 0);
  EXPECT_EQ(CERT_CTX_get_cert(reader.get()), nullptr);
  Errors errors = take_errors();
  ASSERT_GE(errors.size(), 2U);
  EXPECT_EQ(errors.back(), (std::array{66, 344, 66}));

  const Owned<CERT_CTX> without_path{CERT_CTX_new()};
  EXPECT_EQ(CERT_CTX_write(without_path.get(), Format::der), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 371, 12}, {66, 371, 66}}));
}

TEST(CertificateContext, AFailedReadLeavesNoCertificate) {
  const Owned<CERT_CTX> ctx = context_of(sample_bytes(sample::rfc9215_d2, "certificate"));
  ASSERT_NE(CERT_CTX_get_cert(ctx.get()), nullptr);
  const std::string garbage = "no certificate";
  // With -1 for the length the end can come only from the terminating zero, which
  // std::string::data supplies.
  ASSERT_EQ(CERT_CTX_set_buffer(ctx.get(), garbage.data(), -1), 1);
  EXPECT_EQ(CERT_CTX_read(ctx.get()), 0);
  const Errors errors = take_errors();
  ASSERT_GE(errors.size(), 3U);
  EXPECT_EQ(std::vector(errors.end() - 3, errors.end()),
            (Errors{{66, 145, 66}, {66, 344, 66}, {66, 344, 66}}));
  EXPECT_EQ(CERT_CTX_get_cert(ctx.get()), nullptr);
  // The int getters answer -1, as 0 is a real version, and queue two entries each;
  // CERT_CTX_get_cert above returns null without queuing one.
  EXPECT_EQ(CERT_CTX_get_version(ctx.get()), -1);
  EXPECT_EQ(CERT_CTX_get_key_strength(ctx.get()), -1);
  EXPECT_EQ(take_errors(), (Errors{{66, 344, 12}, {66, 344, 66}, {66, 344, 12}, {66, 344, 66}}));

  const Owned<CERT_CTX> empty{CERT_CTX_new()};
  EXPECT_EQ(CERT_CTX_read(empty.get()), 0);
  EXPECT_EQ(CERT_CTX_read(nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 344, 12}, {66, 344, 66}, {66, 370, 12}}));
}

TEST(CertificateContext, KeepsTheCategory) {
  const Owned<CERT_CTX> ctx{CERT_CTX_new()};
  EXPECT_EQ(ctx->category, 0);
  EXPECT_EQ(CERT_CTX_set_category(ctx.get(), 2), 1);
  EXPECT_EQ(ctx->category, 2);
  EXPECT_EQ(CERT_CTX_set_category(nullptr, 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 373, 12}}));
}

}  // namespace
}  // namespace tarnwell
