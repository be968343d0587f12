/*
 * Prints GOST and RSA keys into memory and compares the text, either whole or as the hexadecimal
 * bytes under one label. Keys come from numbers set by hand, from records made by the test
 * support, or from published certificates, which are taken apart by libcrypto and then decoded by
 * the project's own SubjectPublicKeyInfo code. Two layouts are covered: the plain one, big-endian
 * with the parameters written out, and the CryptoPro one, little-endian with the parameters given
 * as an OID.
 */
#include "gost/key/print.h"

#include <gtest/gtest.h>

#include "frame/encoding/stream.h"
#include "ossl/number.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/key_records.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

// Turns a printer's zero result into "(failed)", so a refusal can't be mistaken for empty output.
// The indent is a pack because some printers take none.
std::string printed(auto print, const auto* key, auto... indent) {
  const Owned<BIO> stream = memory_stream();
  if (!print(stream.get(), key, indent...)) return "(failed)";
  return std::string{buffer_of(*stream)->text()};
}

/// The hexadecimal pairs on the lines that follow the first `label`, up to a line of anything else.
std::string bytes_after(std::string_view text, std::string_view label) {
  // Labels passed in include their line break, so reading starts on the line below. For "pub: \n
  // 04:ab:\n    cd\n    base: \n" and the label "pub: \n" the result is "04abcd": the "s" in
  // "base" ends the run.
  const size_t start = text.find(label);
  if (start == text.npos) return "(none)";
  std::string hex;
  for (size_t at = start + label.size(); at < text.size(); at = text.find('\n', at) + 1) {
    const std::string_view line = text.substr(at, text.find('\n', at) - at);
    if (line.find_first_not_of(" :0123456789abcdef") != line.npos) break;
    for (const char c : line) {
      if (c != ' ' && c != ':') hex += c;
    }
  }
  return hex;
}

/// A certificate's key, read through libcrypto's certificate and our SubjectPublicKeyInfo.
Owned<EVP_PKEY> key_of_certificate(const Bytes& der) {
  // d2i_X509 moves the pointer it is given, so it gets a copy.
  const uint8_t* in = der.data();
  const std::unique_ptr<::X509, void (*)(::X509*)> certificate{::d2i_X509(nullptr, &in, der.size()),
                                                               ::X509_free};
  // Starting from null makes i2d_X509_PUBKEY allocate the buffer. The decoder then advances read,
  // while info keeps the start address that OPENSSL_free needs.
  uint8_t* info = nullptr;
  const int length = ::i2d_X509_PUBKEY(::X509_get_X509_PUBKEY(certificate.get()), &info);
  const uint8_t* read = info;
  const Owned<X509_PUBKEY> ours{d2i_X509_PUBKEY(nullptr, &read, length)};
  ::OPENSSL_free(info);
  return Owned<EVP_PKEY>{X509_PUBKEY_get(ours.get())};
}

KnownAnswer sample(std::string_view section) { return known_answers("gost-certificates.txt", section).at(0); }

TEST(KeyPrint, LaysNumbersOutFifteenBytesALine) {
  Owned<GOSTS> key{GOSTS_new()};
  // 64 digits make 32 bytes, and the top bit is set, so a zero byte goes in front: 33 bytes print
  // as lines of 15, 15 and 3. A line that continues ends in a colon, the last one doesn't.
  key->y = number_from_hex(("80" + std::string(62, '1')).c_str());
  key->p = number_from_hex("7f");
  // A single bit gives the singular "(1 bit)", and the lone digit is padded to 01.
  key->q = number_from_hex("1");
  // The sign is shown as a word and the magnitude 80 is printed as for a positive number, with its
  // zero byte.
  key->a = number_from_hex("-80");
  const std::string line = "11:11:11:11:11:11:11:11:11:11:11:11:11:11:11";
  EXPECT_EQ(printed(R3410_print, key.get(), 2), "  pub:  (256 bits)\n"
                                                "      00:80:11:11:11:11:11:11:11:11:11:11:11:11:11:\n"
                                                "      " +
                                                    line +
                                                    ":\n"
                                                    "      11:11:11\n"
                                                    "  P:    (7 bits)\n"
                                                    "      7f\n"
                                                    "  Q:    (1 bit)\n"
                                                    "      01\n"
                                                    "  A:    (Negative) (8 bits)\n"
                                                    "      00:80\n");

  // The CryptoPro form reverses y, and prints no zero byte before it.
  key->y = number_from_hex("0102");
  // The nid is what the CryptoPro form prints; p, q and a are still set but don't appear. The 9
  // bits are those of 0x0102, counted on the number and not on the reversed bytes.
  key->param_nid = Nid::gost3410_94_a;
  EXPECT_EQ(printed(CP_R3410_print, key.get(), 4),
            "    pub:  (9 bits)\n        02:01\n    Parameters OID: 1.2.643.2.2.32.2\n");
  // Without y the whole pub block is left out, and the call still succeeds.
  key->y.reset();
  EXPECT_EQ(printed(CP_R3410_print, key.get(), 4), "    Parameters OID: 1.2.643.2.2.32.2\n");
}

TEST(KeyPrint, ShowsValidationValuesOnlyWhenBothAreSet) {
  Owned<GOSTS> key{GOSTS_new()};
  key->p = number_from_hex("0b");
  key->q = number_from_hex("05");
  key->a = number_from_hex("03");
  const std::string numbers =
      "    p: (4 bits)\n        0b\n    q: (3 bits)\n        05\n    a: (2 bits)\n        03\n";
  // Only c is set here and x0 is still zero, so neither line appears. Once x0 is set below, the
  // same c shows up too. The heading's 4 bits are those of p = 0x0b.
  key->c = 7;
  EXPECT_EQ(printed(R3410params_print, key.get()), "R3410-Parameters: (4 bits)\n" + numbers);
  key->x0 = 0x1234;
  EXPECT_EQ(printed(R3410params_print, key.get()),
            "R3410-Parameters: (4 bits)\n    x0: 4660 (0x1234)\n    c:  7 (0x7)\n" + numbers);
}

// RFC 4491, 2.3.2: the OCTET STRING of the certificate's key holds the value as the CryptoPro printers show
// it, little-endian; the plain printers show the published big-endian numbers.
TEST(KeyPrint, ShowsThePublishedKeysOfRfc4491) {
  const KnownAnswer ec = sample("rfc4491-4.2-gost-r-34.10-2001");
  const Owned<EVP_PKEY> ec_key = key_of_certificate(ec.bytes("certificate"));
  ASSERT_TRUE(ec_key);
  const ECGOST* point_key = key_in<ECGOST>(ec_key.get());
  const std::string cp = printed(CP_ECGOST_print, point_key, 8);
  // x and y are reversed separately and keep their order, and there is no 04 prefix. Reversing the
  // joined string would put y first.
  EXPECT_EQ(bytes_after(cp, "        pub: \n"), to_hex(reversed(from_hex(ec.text("public_x")))) +
                                                    to_hex(reversed(from_hex(ec.text("public_y")))));
  EXPECT_TRUE(cp.ends_with("\n        Parameters OID: 1.2.643.2.2.36.0\n")) << cp;

  const std::string plain = printed(ECGOST_print, point_key, 8);
  // The plain form is the uncompressed point: 04, then x, then y.
  EXPECT_EQ(bytes_after(plain, "        pub: \n"), "04" + ec.text("public_x") + ec.text("public_y"));
  const KnownAnswer curve = known_answers("curves.txt", "id-GostR3410-2001-CryptoPro-A-ParamSet").at(0);
  // A 256-bit prime has its top bit set, hence the zero byte in front; the order below gets one
  // for the same reason.
  EXPECT_EQ(bytes_after(plain, "        prime:  (256 bits)\n"), "00" + curve.text("p"));
  EXPECT_EQ(bytes_after(plain, "        order:  (256 bits)\n"), "00" + curve.text("q"));
  EXPECT_NE(plain.find("\n        base: \n"), plain.npos);

  const KnownAnswer r94 = sample("rfc4491-4.1-gost-r-34.10-94");
  const Owned<EVP_PKEY> r94_key = key_of_certificate(r94.bytes("certificate"));
  ASSERT_TRUE(r94_key);
  const std::string r94_text = printed(CP_R3410_print, key_in<GOSTS>(r94_key.get()), 0);
  EXPECT_EQ(bytes_after(r94_text, "pub:  (1023 bits)\n"), to_hex(reversed(from_hex(r94.text("public_y")))));
  EXPECT_TRUE(r94_text.ends_with("\nParameters OID: 1.2.643.2.2.32.2\n")) << r94_text;
}

// An explicit curve in a certificate may have an order of one byte: the point on it, of 65, still prints
// whole, in both forms.
TEST(KeyPrint, ShowsAPointLongerThanTheOrderWhole) {
  const KnownAnswer a = known_answers("curves.txt", "id-GostR3410-2001-CryptoPro-A-ParamSet").at(0);
  const std::string base = "04" + a.text("x") + a.text("y");
  const Owned<ECURVE> curve{ECURVE_new(CoordinateType::projective)};
  ASSERT_TRUE(ECURVE_set_explicit(
      curve.get(), {number(a.text("p")), number(a.text("a")), number(a.text("b")), number("02")},
      from_hex(base)));
  const Owned<ECGOST> key{ECGOST_new(curve.get())};
  // Taking the generator as the public point makes pub and base print the same 65 bytes, so one
  // expected string serves for both.
  ASSERT_TRUE(key->set_Q(curve->generator()));

  const std::string plain = printed(ECGOST_print, key.get(), 4);
  EXPECT_EQ(bytes_after(plain, "    pub: \n"), base);
  EXPECT_EQ(bytes_after(plain, "    base: \n"), base);
  EXPECT_EQ(bytes_after(plain, "    order:  (2 bits)\n"), "02");
  // The CryptoPro form drops the 04, which leaves 64 bytes, still far more than the one-byte
  // order.
  EXPECT_EQ(bytes_after(printed(CP_ECGOST_print, key.get(), 4), "    pub: \n"),
            to_hex(reversed(from_hex(a.text("x")))) + to_hex(reversed(from_hex(a.text("y")))));
}

TEST(KeyPrint, HeadsEachTypeOfKey) {
  // Types 177 and 181 are headed by their algorithm, the others just by "Public Key". The 1994
  // types stop at the bracket because a bit count follows; a point has none.
  const std::pair<int, std::string> cases[] = {
      {177, "    R3410 Public Key:\n        pub:  ("},   {272, "    Public Key:\n        pub:  ("},
      {181, "    ECR3410 Public Key:\n        pub: \n"}, {271, "    Public Key:\n        pub: \n"},
      {388, "    Public Key:\n        pub: \n"},         {389, "    Public Key:\n        pub: \n"},
  };
  for (const auto& [type, start] : cases) {
    const std::string text = printed(print_public_key, gost_record(type).get());
    EXPECT_TRUE(text.starts_with(start)) << type << '\n' << text;
  }
  const Owned<EVP_PKEY> rsa = sample_record(6);
  EXPECT_TRUE(printed(print_public_key, rsa.get()).starts_with("    RSA Public Key: (1024 bit)\n        "));
  // An empty record is not a failure: the heading is printed and the result is nonzero.
  EXPECT_EQ(printed(print_public_key, Owned<EVP_PKEY>{EVP_PKEY_new()}.get()), "    Unknown Public Key:\n");
  EXPECT_EQ(print_public_key(nullptr, rsa.get()), 0);

  EXPECT_EQ(printed(R3410_print, static_cast<const GOSTS*>(nullptr), 0), "(failed)");
  EXPECT_EQ(ECGOST_print_fp(nullptr, key_in<ECGOST>(gost_record(181).get()), 0), 0);
  // The order is that of the two calls above. The null stream given to print_public_key added no
  // entry of its own.
  EXPECT_EQ(take_errors(), (Errors{{65, 109, 33}, {75, 147, 7}}));
}

}  // namespace
}  // namespace tarnwell
