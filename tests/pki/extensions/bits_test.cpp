/*
 * Compares the key usage and Netscape certificate type bit strings with what the openssl command
 * issues and prints, then with DER written by hand. A mask goes through set() into a bit string,
 * written() turns that into DER and shown() into text. Bit n of a mask stands for named bit n,
 * which DER stores from the top of the first octet downwards.
 */
#include "pki/extensions/bits.h"

#include <gtest/gtest.h>

#include "pki/extensions/extension_text.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/errors.h"

namespace tarnwell {

namespace {

// One set of bits in the forms the test compares: our mask, the configuration line that asks
// openssl for the same bits, and the names it prints for them.
struct Bits {
  Nid nid;
  const char* oid;
  int mask;
  const char* openssl_line;  ///< What the openssl command reads, and shows.
  const char* openssl_names;
};

// Picks the setter by the NID. Anything other than key_usage is taken for the Netscape type.
int set(Nid nid, ASN1_BIT_STRING* bits, int mask) {
  return nid == Nid::key_usage ? KEY_USAGE_set(bits, mask) : NETSCAPE_CERT_TYPE_set(bits, mask);
}

TEST(NamedBits, EqualWhatOpensslBuildsAndShowsForTheSameBits) {
  // Masks count from the lowest bit: 0x61 is bits 0, 5 and 6, hence digitalSignature, keyCertSign
  // and cRLSign. 0x108 is bits 3 and 8, and so needs a second octet in DER.
  const Bits cases[] = {
      {Nid::key_usage, "2.5.29.15", 0x1FF,
       "digitalSignature, nonRepudiation, keyEncipherment, dataEncipherment, keyAgreement, keyCertSign, "
       "cRLSign, "
       "encipherOnly, decipherOnly",
       "Digital Signature, Non Repudiation, Key Encipherment, Data Encipherment, Key Agreement, Certificate "
       "Sign, "
       "CRL Sign, Encipher Only, Decipher Only"},
      {Nid::key_usage, "2.5.29.15", 0x61, "digitalSignature, keyCertSign, cRLSign",
       "Digital Signature, Certificate Sign, CRL Sign"},
      {Nid::key_usage, "2.5.29.15", 0x108, "dataEncipherment, decipherOnly",
       "Data Encipherment, Decipher Only"},
      {Nid::netscape_cert_type, "2.16.840.1.113730.1.1", 0xFF,
       "client, server, email, objsign, reserved, sslCA, emailCA, objCA",
       "SSL Client, SSL Server, S/MIME, Object Signing, Unused, SSL CA, S/MIME CA, Object Signing CA"},
      {Nid::netscape_cert_type, "2.16.840.1.113730.1.1", 0x24, "email, sslCA", "S/MIME, SSL CA"},
  };
  for (const Bits& bits : cases) {
    const std::string key = bits.nid == Nid::key_usage ? "keyUsage" : "nsCertType";
    const std::string certificate = certificate_by_openssl(key + " = " + bits.openssl_line);
    const Bytes reference = certificate_extension(certificate, bits.oid);

    const Owned<ASN1_BIT_STRING> value{bits.nid == Nid::key_usage ? KEY_USAGE_new()
                                                                  : NETSCAPE_CERT_TYPE_new()};
    ASSERT_EQ(set(bits.nid, value.get(), bits.mask), 1);
    EXPECT_EQ(written(bits.nid, value.get()), to_hex(reference)) << bits.openssl_line;
    const std::string line = shown(bits.nid, reference);
    EXPECT_EQ(line, std::string(16, ' ') + bits.openssl_names);
    // Our line has no line break at its end. Adding one here makes the openssl line stop after the
    // last name, so further names on it would not match.
    EXPECT_NE(openssl_text(certificate).find(line + '\n'), std::string::npos) << line;
  }
}

TEST(NamedBits, SetOnlyTheNamedBitsAndKeepThoseSetBefore) {
  // (mask, DER): X.690, 11.2.2 drops the trailing zero bits.
  const std::tuple<Nid, int, std::string> cases[] = {
      {Nid::key_usage, 0x1FF, "030307ff80"},        {Nid::key_usage, 0x200, "030100"},
      {Nid::key_usage, ~0x1FF, "030100"},           {Nid::key_usage, 0x100, "0303070080"},
      {Nid::netscape_cert_type, 0x1FF, "030200ff"}, {Nid::netscape_cert_type, 0x100, "030100"},
      {Nid::netscape_cert_type, 0x01, "03020780"},
  };
  for (const auto& [nid, mask, der] : cases) {
    // Both kinds are held as an ASN1_BIT_STRING, so one constructor serves for either NID.
    const Owned<ASN1_BIT_STRING> value{KEY_USAGE_new()};
    ASSERT_EQ(set(nid, value.get(), mask), 1);
    EXPECT_EQ(written(nid, value.get()), der) << std::hex << mask;
  }

  const Owned<ASN1_BIT_STRING> value{KEY_USAGE_new()};
  // Bit 0 gives 80 and bit 5 gives 04, together 84 with two unused bits. Had the second call
  // replaced the first, the octet would be 04 alone.
  ASSERT_EQ(KEY_USAGE_set(value.get(), 0x01), 1);
  ASSERT_EQ(KEY_USAGE_set(value.get(), 0x20), 1);
  EXPECT_EQ(written(Nid::key_usage, value.get()), "03020284");

  EXPECT_EQ(KEY_USAGE_set(nullptr, 1), 0);
  EXPECT_EQ(NETSCAPE_CERT_TYPE_set(nullptr, 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 153, 11}, {34, 144, 11}}));
}

// In 03030680c0 six unused bits leave ten: 80 sets bit 0, and c0 sets bits 8 and 9. Bit 9 is
// passed over without a mark in the output.
TEST(NamedBits, ShowOnlyTheBitsTheTableNames) {
  // keyUsage bit 9 and beyond have no name; an empty string still shows as a value.
  EXPECT_EQ(shown(Nid::key_usage, from_hex("03030680c0")),
            std::string(16, ' ') + "Digital Signature, Decipher Only");
  EXPECT_EQ(shown(Nid::key_usage, from_hex("030100")), std::string(16, ' ') + "<EMPTY>\n");
}

}  // namespace
}  // namespace tarnwell
