#include "pki/extensions/sign_tool.h"

#include <gtest/gtest.h>

#include <array>

#include "pki/extensions/extension_text.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using Texts = std::array<const char*, 4>;

// A certified signing tool and CA tool as Russian qualified certificates name them, in UTF-8 and CP1251.
constexpr Texts utf8_texts = {"СКЗИ КриптоПро CSP", "ПАК КриптоПро УЦ 2.0",
                              "Сертификат соответствия № СФ/124-3966",
                              "Сертификат соответствия № СФ/128-3868"};
constexpr Texts cp1251_texts = {
    "\xd1\xca\xc7\xc8 \xca\xf0\xe8\xef\xf2\xee\xcf\xf0\xee CSP",
    "\xcf\xc0\xca \xca\xf0\xe8\xef\xf2\xee\xcf\xf0\xee \xd3\xd6 2.0",
    "\xd1\xe5\xf0\xf2\xe8\xf4\xe8\xea\xe0\xf2 \xf1\xee\xee\xf2\xe2\xe5\xf2\xf1\xf2\xe2\xe8\xff \xb9 "
    "\xd1\xd4/124-3966",
    "\xd1\xe5\xf0\xf2\xe8\xf4\xe8\xea\xe0\xf2 \xf1\xee\xee\xf2\xe2\xe5\xf2\xf1\xf2\xe2\xe8\xff \xb9 "
    "\xd1\xd4/128-3868",
};

int set(ISSUER_SIGN_TOOL* value, const Texts& texts) {
  return ISSUER_SIGN_TOOL_set(value, texts[0], texts[1], texts[2], texts[3]);
}

std::string text_of(const ASN1_UTF8STRING* string) {
  return {reinterpret_cast<const char*>(string->data), static_cast<size_t>(string->length)};
}

TEST(IssuerSignTool, NewValueIsFourEmptyStrings) {
  const Owned<ISSUER_SIGN_TOOL> value{ISSUER_SIGN_TOOL_new()};
  EXPECT_EQ(encoded(i2d_ISSUER_SIGN_TOOL, value.get()), "30080c000c000c000c00");
  EXPECT_EQ(i2d_ISSUER_SIGN_TOOL(nullptr, nullptr), 0);
}

TEST(IssuerSignTool, EqualsWhatOpensslBuildsFromTheSameTexts) {
  const std::string reference = to_hex(certificate_extension_by_openssl(
      "1.2.643.100.112", "1.2.643.100.112 = ASN1:SEQUENCE:tools",
      std::string{"[tools]\nsignTool = FORMAT:UTF8,UTF8:"} + utf8_texts[0] + "\ncATool = FORMAT:UTF8,UTF8:" +
          utf8_texts[1] + "\nsignToolCert = FORMAT:UTF8,UTF8:" + utf8_texts[2] +
          "\ncAToolCert = FORMAT:UTF8,UTF8:" + utf8_texts[3]));
  ASSERT_FALSE(reference.empty());

  for (const auto& [set_in, texts] :
       {std::pair{SYMSET_UTF8, utf8_texts}, std::pair{SYMSET_ANSI, cp1251_texts}}) {
    const SymsetScope symsets{set_in, SYMSET_UTF8};
    const Owned<ISSUER_SIGN_TOOL> value{ISSUER_SIGN_TOOL_new()};
    ASSERT_EQ(set(value.get(), texts), 1);
    EXPECT_EQ(written(Nid::issuer_sign_tool, value.get()), reference) << number_of(set_in);
  }

  // Reading it back gives the texts that were set.
  const Owned<ISSUER_SIGN_TOOL> read = decoded(d2i_ISSUER_SIGN_TOOL, reference);
  ASSERT_TRUE(read);
  EXPECT_EQ(text_of(read->signTool), utf8_texts[0]);
  EXPECT_EQ(text_of(read->cATool), utf8_texts[1]);
  EXPECT_EQ(text_of(read->signToolCert), utf8_texts[2]);
  EXPECT_EQ(text_of(read->cAToolCert), utf8_texts[3]);
}

TEST(IssuerSignTool, RefusesAnEncodingWithoutExactlyFourStrings) {
  const std::string a = tlv("0c", "41");
  const std::string refused[] = {
      sequence(a + a + a),                    // three strings
      sequence(a + a + a + a + a),            // five
      sequence(a + a + a + tlv("13", "41")),  // a PrintableString
      tlv("31", a + a + a + a),               // a SET
      sequence(a + a + a + a).substr(0, 18),  // cut short
      "",
  };
  const std::string kept = sequence(tlv("0c", "4b") + a + a + a);
  for (const std::string& der : refused) {
    Owned<ISSUER_SIGN_TOOL> value = decoded(d2i_ISSUER_SIGN_TOOL, kept);
    ASSERT_TRUE(value);
    ISSUER_SIGN_TOOL* slot = value.get();
    EXPECT_FALSE(decodes(d2i_ISSUER_SIGN_TOOL, &slot, der)) << der;
    EXPECT_EQ(slot, value.get());
    EXPECT_EQ(encoded(i2d_ISSUER_SIGN_TOOL, value.get()), kept);
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty()) << der;
    EXPECT_EQ(errors.front()[0], 13);
    EXPECT_EQ(errors.front()[1], 179);
  }
}

TEST(IssuerSignTool, ReadsIntoTheValueItIsGiven) {
  const std::string a = tlv("0c", "41");
  const std::string der = sequence(a + tlv("0c", "42") + a + a);
  const Owned<ISSUER_SIGN_TOOL> value{ISSUER_SIGN_TOOL_new()};
  ISSUER_SIGN_TOOL* slot = value.get();
  ASSERT_TRUE(decodes(d2i_ISSUER_SIGN_TOOL, &slot, der));
  EXPECT_EQ(slot, value.get());
  EXPECT_EQ(text_of(value->cATool), "B");
}

TEST(IssuerSignTool, SetTakesAllFourTextsOrChangesNothing) {
  const SymsetScope symsets{SYMSET_ANSI, SYMSET_UTF8};
  const Owned<ISSUER_SIGN_TOOL> value{ISSUER_SIGN_TOOL_new()};
  EXPECT_EQ(ISSUER_SIGN_TOOL_set(value.get(), "a", "b", "c", nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 178, 12}, {34, 178, 11}}));
  EXPECT_EQ(encoded(i2d_ISSUER_SIGN_TOOL, value.get()), "30080c000c000c000c00");
  EXPECT_EQ(ISSUER_SIGN_TOOL_set(nullptr, "a", "b", "c", "d"), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 178, 12}, {34, 178, 11}}));

  // 0x98 is the one byte that CP1251 leaves without a character; the texts before it stay stored. The
  // converter's own entry comes first.
  EXPECT_EQ(ISSUER_SIGN_TOOL_set(value.get(), "a", "b", "\x98", "d"), 0);
  EXPECT_EQ(take_errors(), (Errors{{11, 137, 12}, {34, 177, 33}, {34, 178, 11}}));
  EXPECT_EQ(encoded(i2d_ISSUER_SIGN_TOOL, value.get()), "300a0c01610c01620c000c00");
}

TEST(IssuerSignTool, PrintsEachFieldInTheOutputCharacterSet) {
  const std::string der =
      sequence(tlv("0c", "d0a2d0b5d181d182") + tlv("0c", "41") + tlv("0c", "") + tlv("0c", "31"));
  const Owned<ISSUER_SIGN_TOOL> value = decoded(d2i_ISSUER_SIGN_TOOL, der);
  ASSERT_TRUE(value);
  const std::pair<Symset, std::string> forms[] = {
      {SYMSET_UTF8, "\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82"},  // "Тест" as stored
      {SYMSET_KOI8, "\xf4\xc5\xd3\xd4"},
      {SYMSET_ANSI, "\xd2\xe5\xf1\xf2"},
  };
  for (const auto& [set_out, test] : forms) {
    const SymsetScope symsets{SYMSET_UTF8, set_out};
    EXPECT_EQ(printed_by(i2r_istool, value.get(), 2),
              "  signTool: " + test + "\n  cATool: A\n  signToolCert: \n  cAToolCert: 1\n")
        << number_of(set_out);
  }
  EXPECT_EQ(i2r_istool(nullptr, nullptr, nullptr, 0), 0);
}

}  // namespace
}  // namespace tarnwell
