/*
 * Passes key parameters through reading, writing, generating and printing, and compares the
 * results with the openssl program or with the key they came from. The helpers wrap the calls so
 * that a test deals in strings and Owned pointers. Formats appear as plain numbers: 2 writes PEM
 * and 5 writes text, while 0 as a format to read leaves the choice to the reader. Failures are
 * compared entry by entry with the errors they queue.
 */
#include "keystore/key/parameters.h"

#include <gtest/gtest.h>

#include "gost/key/parameters.h"
#include "keystore/key/generation.h"
#include "support/key_records.h"
#include "support/pse_directory.h"

namespace tarnwell {
namespace {

// The text is copied into a string before the buffer that holds it is released.
std::string written(const PKEY_PARAMS* parameters, int format) {
  const Owned<BUFFER> bytes{PKEY_PARAMS_get(parameters, Format{format})};
  return bytes ? std::string{bytes->text()} : "";
}

Owned<PKEY_PARAMS> read(const std::string& bytes, int type = 0, int format = 0) {
  return Owned<PKEY_PARAMS>{PKEY_PARAMS_read_buffer(Nid{type}, Format{format}, bytes.data(), bytes.size())};
}

Owned<PKEY_PARAMS> parameters_of(const Owned<EVP_PKEY>& key) {
  // The temporary PKEY is gone when this returns, so the parameters must not depend on it.
  return Owned<PKEY_PARAMS>{PKEY_PARAMS_from_PKEY(Owned<PKEY>{PKEY_split_light(key.get())}.get())};
}

TEST(KeyParameters, ThoseOfDsaPassBothWaysWithOpenSsl) {
  const std::string pem = output_of("openssl dsaparam 1024 2>/dev/null");
  const Owned<PKEY_PARAMS> theirs{PKEY_PARAMS_read(pem.data(), pem.size())};
  ASSERT_TRUE(theirs);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(theirs->type, Nid{116});
  EXPECT_EQ(theirs->bits, 1024);
  EXPECT_EQ(written(theirs.get(), 2), pem);
  // The same parameters go to openssl as PEM, and its DER output must match ours byte for byte.
  EXPECT_EQ(written(theirs.get(), 0), output_of("openssl dsaparam -outform DER", pem));
  EXPECT_NE(written(theirs.get(), 5).find("(1024 bit)"), std::string::npos);

  // Static, because the callback is a plain function pointer: its lambda can capture nothing, but
  // may use a static variable.
  static int reports;
  const Owned<PKEY_PARAMS> ours{PKEY_PARAMS_generate(Nid{116}, 512, [](int, int, void*) { ++reports; })};
  EXPECT_GT(reports, 0);
  EXPECT_NE(output_of("openssl dsaparam -text -noout", written(ours.get(), 2)).find("(512 bit)"),
            std::string::npos);
  // This is OpenSSL's own error queue, separate from the one that take_errors() reads.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(KeyParameters, ComeFromAKeyAndAreFoundAgainInBothFormats) {
  const std::tuple<int, int, std::string> families[] = {{177, 1024, "R3410"}, {181, 256, "ECGOST"}};
  for (const auto& [type, bits, label] : families) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> key = gost_record(type);
    const Owned<PKEY_PARAMS> parameters = parameters_of(key);
    ASSERT_TRUE(parameters);
    // The parameters are taken from a complete key and must not bring its private value along.
    EXPECT_FALSE(has_private_value(parameters->key.get()));
    EXPECT_TRUE(written(parameters.get(), 2).starts_with("-----BEGIN " + label + " PARAMETERS-----\n"));
    for (const int format : {1, 2}) {
      const std::string bytes = written(parameters.get(), format);
      // Read once with type and format left open and once with both given; the results must agree.
      for (const auto& found : {read(bytes), read(bytes, type, format)}) {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->type, Nid{type});
        EXPECT_EQ(found->bits, bits);
        EXPECT_EQ(EVP_PKEY_cmp_parameters(found->key.get(), key.get()), 1);
      }
      EXPECT_EQ(take_errors(), Errors{});
      // 3 - format swaps 1 and 2, so the bytes are offered as the other format and have to be
      // refused.
      EXPECT_FALSE(read(bytes, type, 3 - format));
      EXPECT_EQ(take_errors().back(), (std::array{66, 127, 66}));
    }
  }
}

TEST(KeyParameters, ANamedCurveServesForGenerating) {
  const ScratchDirectory directory;
  make_pse_at(directory / "pse");
  // The object identifier of the curve is the whole input; the 256 bits are derived from it.
  const Owned<PKEY_PARAMS> named = read(std::string{text_of(from_hex(oid(284)))}, 181, 1);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->bits, 256);

  const Owned<PKEY> key{PKEY_generate_by_params(named.get())};
  ASSERT_TRUE(key);
  EXPECT_EQ(key->type, Nid{181});
  ASSERT_EQ(PKEY_set_params_type(key.get(), 0), 1);
  // In this form the key names its curve, so the curve's identifier directly follows that of the
  // algorithm.
  EXPECT_NE(public_info_of(key->key.get()).find(oid(181) + oid(284)), std::string::npos);

  EXPECT_FALSE(read(std::string{text_of(from_hex(oid(64)))}, 181, 1));
  // The braces build a string of two characters. Passed as a plain C string, it would end before
  // the zero byte.
  EXPECT_FALSE(read({'\x05', '\0'}, 181, 1));
}

TEST(KeyParameters, PrintAsText) {
  const std::string curve = written(Owned<PKEY_PARAMS>{PKEY_PARAMS_default(Nid{181})}.get(), 5);
  // The prime starts with ff, whose top bit is set, so a 00 goes in front of it. That makes 33
  // bytes, printed as 15, 15 and 3. The b below starts with 5a, whose top bit is clear, so it has
  // 255 bits and needs no 00.
  EXPECT_TRUE(curve.starts_with("ECGOST-Parameters: (256 bits)\n"
                                "    prime:  (256 bits)\n"
                                "        00:ff:ff:ff:ff:00:00:00:01:00:00:00:00:00:00:\n"
                                "        00:00:00:00:00:00:ff:ff:ff:ff:ff:ff:ff:ff:ff:\n"
                                "        ff:ff:ff\n"
                                "    a: "))
      << curve;
  EXPECT_NE(curve.find("    b:  (255 bits)\n        5a:c6:35:"), std::string::npos);
  EXPECT_NE(curve.find("    base: \n        04:6b:17:d1:"), std::string::npos);

  const Owned<PKEY_PARAMS> group = parameters_of(gost_record(177));
  EXPECT_TRUE(written(group.get(), 5).starts_with("R3410-Parameters: (1024 bits)\n    p: (1024 bits)\n"));
  // Without these two values, as above, the heading is followed directly by p. Once set, they are
  // printed between the two, in decimal and hexadecimal.
  key_in<GOSTS>(group->key.get())->x0 = 24265;
  key_in<GOSTS>(group->key.get())->c = 29505;
  EXPECT_NE(written(group.get(), 5).find(")\n    x0: 24265 (0x5ec9)\n    c:  29505 (0x7341)\n    p:"),
            std::string::npos);
}

TEST(KeyParameters, RefuseOtherTypesAndFormats) {
  for (const int type : {0, 182}) {
    EXPECT_FALSE(read("nonsense", type));
    EXPECT_EQ(take_errors(), (Errors{{66, 127, 103}, {66, 127, 66}}));
  }
  EXPECT_FALSE(read("nonsense", 116, 5));
  // The entries run from the innermost call to the outermost, so the last one belongs to the
  // function that was called.
  EXPECT_EQ(take_errors(), (Errors{{66, 119, 102}, {66, 119, 66}, {66, 123, 66}, {66, 127, 66}}));
  EXPECT_FALSE(parameters_of(gost_record(271)));
  EXPECT_EQ(take_errors(), (Errors{{66, 127, 103}, {66, 127, 66}}));
  // This type has no default parameters, unlike 181, whose default is printed in the test above.
  EXPECT_FALSE(PKEY_PARAMS_default(Nid{177}));
  EXPECT_EQ(take_errors(), (Errors{{66, 129, 103}, {66, 129, 66}}));
  // Parameters that were created but never filled have nothing to write.
  EXPECT_EQ(written(Owned<PKEY_PARAMS>{PKEY_PARAMS_new()}.get(), 1), "");
  EXPECT_EQ(take_errors(), (Errors{{66, 126, 12}, {66, 126, 66}}));
}

}  // namespace
}  // namespace tarnwell
