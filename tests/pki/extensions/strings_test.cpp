#include "pki/extensions/strings.h"

#include <gtest/gtest.h>

#include "frame/base/memory.h"
#include "pki/extensions/extension_text.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/symset.h"

namespace tarnwell {

namespace {

// "Привет" in the sets of frame/text/symset.h.
constexpr char utf8_greeting[] = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
constexpr char cp1251_greeting[] = "\xcf\xf0\xe8\xe2\xe5\xf2";
constexpr char koi8_greeting[] = "\xf0\xd2\xc9\xd7\xc5\xd4";

/// The string as DER with the tag of its type, in hexadecimal.
std::string hex_of(const ASN1_STRING* string) {
  if (string == nullptr) return "null";
  const uint8_t tag[] = {static_cast<uint8_t>(string->type)};
  return tlv(to_hex(tag), to_hex(bytes_at(string->data, string->length)));
}

/// The text, freed; "null" for none.
std::string taken(char* text) {
  const Owned<char> owned{text};
  return owned ? std::string{owned.get()} : "null";
}

TEST(SubjectSignTool, BuilderConvertsFromTheInputSetAndTheTextSlotTakesBytes) {
  const std::pair<Symset, const char*> inputs[] = {
      {SYMSET_UTF8, utf8_greeting},
      {SYMSET_ANSI, cp1251_greeting},
      {SYMSET_KOI8, koi8_greeting},
  };
  for (const auto& [set_in, text] : inputs) {
    const SymsetScope symsets{set_in, SYMSET_UTF8};
    const Owned<ASN1_STRING> built{V3EXT_UTF8STRING_new(text)};
    EXPECT_EQ(hex_of(built.get()), tlv("0c", to_hex(bytes_of(utf8_greeting)))) << number_of(set_in);
    const Owned<ASN1_STRING> taken_as_is{s2i_ASN1_UTF8STRING(nullptr, nullptr, text)};
    EXPECT_EQ(hex_of(taken_as_is.get()), tlv("0c", to_hex(bytes_of(text)))) << number_of(set_in);
    const Owned<ASN1_STRING> empty{V3EXT_UTF8STRING_new("")};
    EXPECT_EQ(hex_of(empty.get()), "0c00") << number_of(set_in);
  }

  EXPECT_EQ(V3EXT_UTF8STRING_new(nullptr), nullptr);
  EXPECT_EQ(s2i_ASN1_UTF8STRING(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{34, 177, 12}, {34, 176, 116}}));
  const SymsetScope symsets{SYMSET_ANSI, SYMSET_UTF8};
  EXPECT_EQ(V3EXT_UTF8STRING_new("\x98"), nullptr);
  EXPECT_EQ(take_errors().back(), (std::array{34, 177, 33}));
}

TEST(SubjectSignTool, TextComesInTheOutputSetAndNoneForAnEmptyString) {
  const Owned<ASN1_STRING> greeting{s2i_ASN1_UTF8STRING(nullptr, nullptr, utf8_greeting)};
  const std::pair<Symset, const char*> outputs[] = {
      {SYMSET_UTF8, utf8_greeting},
      {SYMSET_ANSI, cp1251_greeting},
      {SYMSET_KOI8, koi8_greeting},
  };
  for (const auto& [set_out, text] : outputs) {
    const SymsetScope symsets{SYMSET_UTF8, set_out};
    EXPECT_EQ(taken(i2s_ASN1_UTF8STRING(nullptr, greeting.get())), text) << number_of(set_out);
  }
  const Owned<ASN1_STRING> empty{s2i_ASN1_UTF8STRING(nullptr, nullptr, "")};
  EXPECT_EQ(i2s_ASN1_UTF8STRING(nullptr, empty.get()), nullptr);
  EXPECT_EQ(i2s_ASN1_UTF8STRING(nullptr, nullptr), nullptr);
}

TEST(SubjectSignTool, EqualsWhatOpensslBuildsAndShows) {
  const SymsetScope symsets{SYMSET_UTF8, SYMSET_UTF8};
  const std::string certificate =
      certificate_by_openssl("1.2.643.100.111 = ASN1:UTF8String:CryptoPro CSP 5.0 KC1");
  const Bytes reference = certificate_extension(certificate, "1.2.643.100.111");
  const Owned<ASN1_STRING> built{V3EXT_UTF8STRING_new("CryptoPro CSP 5.0 KC1")};
  EXPECT_EQ(written(Nid::subject_sign_tool, built.get()), to_hex(reference));
  EXPECT_EQ(shown(Nid::subject_sign_tool, reference), std::string(16, ' ') + "CryptoPro CSP 5.0 KC1");
  EXPECT_NE(openssl_text(certificate).find(shown(Nid::subject_sign_tool, reference)), std::string::npos);
}

TEST(NetscapeStrings, EqualWhatOpensslBuildsAndShows) {
  const std::pair<Nid, const char*> extensions[] = {
      {Nid::netscape_base_url, "nsBaseUrl"},
      {Nid::netscape_comment, "nsComment"},
      {Nid::netscape_ssl_server_name, "nsSslServerName"},
  };
  for (const auto& [nid, name] : extensions) {
    const char* text = "http://ca.example.org/tarnwell?issue=1";
    const std::string certificate = certificate_by_openssl(std::string{name} + " = " + text);
    const std::string oid = dotted_oid(OBJ_nid2obj(nid).get());
    const Bytes reference = certificate_extension(certificate, oid.c_str());
    const Owned<ASN1_STRING> built{NETSCAPE_IA5STRING_new(text)};
    EXPECT_EQ(written(nid, built.get()), to_hex(reference)) << name;
    const Owned<ASN1_STRING> read{s2i_ASN1_IA5STRING(nullptr, nullptr, text)};
    EXPECT_EQ(hex_of(read.get()), to_hex(reference)) << name;
    const std::string line = shown(nid, reference);
    EXPECT_EQ(line, std::string(16, ' ') + text);
    EXPECT_NE(openssl_text(certificate).find(line), std::string::npos) << name;
  }
  EXPECT_EQ(NETSCAPE_IA5STRING_new(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{34, 111, 12}}));
}

TEST(NetscapeStrings, ShowBytesAsCp1251InTheOutputSet) {
  const Owned<ASN1_STRING> comment{NETSCAPE_IA5STRING_new(cp1251_greeting)};
  const SymsetScope symsets{SYMSET_UTF8, SYMSET_KOI8};
  EXPECT_EQ(taken(i2s_ASN1_IA5STRING(nullptr, comment.get())), koi8_greeting);
  const Owned<ASN1_STRING> empty{NETSCAPE_IA5STRING_new("")};
  EXPECT_EQ(taken(i2s_ASN1_IA5STRING(nullptr, empty.get())), "");
  EXPECT_EQ(i2s_ASN1_IA5STRING(nullptr, nullptr), nullptr);
}

TEST(EnrollCertType, ReadsTheStringTypesItListsAndNoOther) {
  // (tag, contents, read): the character strings, BIT STRING and the types libcrypto does not know read;
  // SEQUENCE, OCTET STRING, the time types and VisibleString do not.
  const std::tuple<std::string, std::string, bool> values[] = {
      {"12", "3132", true},            // NumericString
      {"13", "4443", true},            // PrintableString
      {"14", "d0e0", true},            // T61String
      {"16", "6463", true},            // IA5String
      {"1c", "00000044", true},        // UniversalString
      {"1e", "0044", true},            // BMPString
      {"0c", "d0af", true},            // UTF8String
      {"03", "0780", true},            // BIT STRING
      {"07", "41", true},              // ObjectDescriptor
      {"0d", "41", true},              // RELATIVE-OID
      {"1d", "41", true},              // reserved
      {"30", tlv("04", "41"), false},  // SEQUENCE
      {"04", "41", false},             // OCTET STRING
      {"1a", "41", false},             // VisibleString
      {"17", "3230303130313030303030305a", false},
      {"02", "01", false},
      {"a0", tlv("0c", "41"), false},
  };
  for (const auto& [tag, contents, read] : values) {
    const std::string der = tlv(tag, contents);
    const Owned<ASN1_STRING> value = decoded(d2i_ASN1_PRINTABLE, der);
    EXPECT_EQ(value != nullptr, read) << der;
    if (value) {
      EXPECT_EQ(written(Nid::ms_certificate_type, value.get()), der);
    }
  }
}

TEST(EnrollCertType, BuildsAStringOfTheTypeItIsGiven) {
  const std::tuple<const char*, int, std::string> values[] = {
      {"DomainController", V_ASN1_BMPSTRING,
       "1e200044006f006d00610069006e0043006f006e00740072006f006c006c00650072"},
      {cp1251_greeting, V_ASN1_BMPSTRING, "1e0c041f04400438043204350442"},
      {cp1251_greeting, V_ASN1_UTF8STRING, "0c0cd09fd180d0b8d0b2d0b5d182"},
      {"User", V_ASN1_PRINTABLESTRING, "130455736572"},
      {"", V_ASN1_IA5STRING, "1600"},
      {"a@b", V_ASN1_PRINTABLESTRING, ""},  // no '@' in a PrintableString
      {cp1251_greeting, V_ASN1_IA5STRING, ""},
      {"User", V_ASN1_OCTET_STRING, ""},
      {nullptr, V_ASN1_UTF8STRING, ""},
  };
  for (const auto& [text, type, der] : values) {
    const Owned<ASN1_STRING> built{V3EXT_STRING_new(text, type)};
    EXPECT_EQ(built ? written(Nid::ms_certificate_type, built.get()) : "", der) << (text ? text : "null");
    EXPECT_EQ(take_errors(), der.empty() ? (Errors{{34, 182, 12}}) : Errors{});
  }

  const std::string certificate =
      certificate_by_openssl("1.3.6.1.4.1.311.20.2 = ASN1:BMPSTRING:DomainController");
  const Bytes reference = certificate_extension(certificate, "1.3.6.1.4.1.311.20.2");
  EXPECT_EQ(to_hex(reference), std::get<2>(values[0]));
}

TEST(EnrollCertType, TextIsCp1251AndTheTextSlotMakesAnOctetString) {
  const Owned<ASN1_STRING> bmp{V3EXT_STRING_new(cp1251_greeting, V_ASN1_BMPSTRING)};
  const SymsetScope symsets{SYMSET_UTF8, SYMSET_UTF8};
  EXPECT_EQ(taken(i2s_ASN1_STRING(nullptr, bmp.get())), cp1251_greeting);
  const Owned<ASN1_STRING> bits = decoded(d2i_ASN1_PRINTABLE, "03020780");
  EXPECT_EQ(i2s_ASN1_STRING(nullptr, bits.get()), nullptr);

  const Owned<ASN1_STRING> made{s2i_ASN1_STRING(nullptr, nullptr, "User")};
  EXPECT_EQ(written(Nid::ms_certificate_type, made.get()), "040455736572");
  const Owned<ASN1_STRING> empty{string_new()};
  EXPECT_EQ(empty->type, V_ASN1_OCTET_STRING);
  EXPECT_EQ(s2i_ASN1_STRING(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{34, 181, 116}}));
}

}  // namespace
}  // namespace tarnwell
