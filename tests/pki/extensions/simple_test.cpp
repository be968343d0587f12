#include "pki/extensions/simple.h"

#include <gtest/gtest.h>

#include "frame/base/memory.h"
#include "frame/time/calendar.h"
#include "pki/extensions/extension_text.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

/// An extension of the NID with that DER value that the openssl command puts into a certificate, and the
/// text that it shows of the certificate.
std::string openssl_shows(Nid nid, const std::string& der) {
  return openssl_text(certificate_by_openssl(dotted_oid(OBJ_nid2obj(nid).get()) + " = DER:" + der));
}

std::string blanks(int count) { return std::string(count, ' '); }

TEST(Integers, StoreWordsAndUnsignedBytesAsDerIntegers) {
  const Owned<ASN1_INTEGER> value{CRL_NUMBER_new()};
  // X.690, 8.3: two's complement in the fewest octets.
  const std::pair<Bytes, std::string> numbers[] = {
      {{0x01, 0x02}, "02020102"},
      {{0x80}, "02020080"},
      {{0x00, 0x00, 0x05}, "020105"},
      {{}, "020100"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "020a00ffffffffffffffffff"},
  };
  for (const auto& [bytes, der] : numbers) {
    ASSERT_EQ(CRL_NUMBER_set(value.get(), bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(written(Nid::crl_number, value.get()), der);
    ASSERT_EQ(DELTA_CRL_INDICATOR_set(value.get(), bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(written(Nid::delta_crl, value.get()), der);
  }
  for (auto* set_word : {INHIBIT_ANY_POLICY_set, CRL_NUMBER_set_word, DELTA_CRL_INDICATOR_set_word}) {
    EXPECT_EQ(set_word(value.get(), 0), 1);
    EXPECT_EQ(written(Nid::crl_number, value.get()), "020100");
    EXPECT_EQ(set_word(value.get(), 300), 1);
    EXPECT_EQ(written(Nid::crl_number, value.get()), "0202012c");
    EXPECT_EQ(set_word(value.get(), -1), 0);
    EXPECT_EQ(set_word(nullptr, 1), 0);
  }
  EXPECT_EQ(CRL_NUMBER_set(value.get(), nullptr, 1), 0);
  EXPECT_EQ(CRL_NUMBER_set(value.get(), numbers[0].first.data(), -1), 0);

  const std::string certificate = certificate_by_openssl("inhibitAnyPolicy = 300");
  EXPECT_EQ(to_hex(extension_in(certificate, ::d2i_X509, ::X509_get_ext_by_OBJ, ::X509_get_ext, ::X509_free,
                                "2.5.29.54")),
            "0202012c");
}

TEST(Integers, PrintTheSameInEveryBuildWhateverTheirSize) {
  // Beyond 64 bits, and negative, "%lu" would show a remainder that depends on the build.
  const std::tuple<std::string, std::string, std::string> numbers[] = {
      {"020100", "0", "00"},
      {"02020102", "258", "01:02"},
      {"0209010000000000000000", "18446744073709551616", "01:00:00:00:00:00:00:00:00"},
      {"0201fb", "-5", "-05"},
  };
  for (const auto& [der, decimal, pairs] : numbers) {
    const Bytes value = from_hex(der);
    EXPECT_EQ(shown(Nid::inhibit_any_policy, value, 4), blanks(4) + "SkipCerts: " + decimal);
    EXPECT_EQ(shown(Nid::crl_number, value, 4), blanks(4) + "CRL Number: " + pairs);
    EXPECT_EQ(shown(Nid::delta_crl, value, 4), blanks(4) + "Base CRL Number: " + pairs);
  }

  const Owned<ASN1_INTEGER> empty{CRL_NUMBER_new()};
  BIO* stream = ::BIO_new(::BIO_s_mem());
  EXPECT_EQ(ASN1_INTEGER_bio_print(stream, empty.get()), 0);
  EXPECT_EQ(::BIO_ctrl_pending(stream), 0U);
  EXPECT_EQ(ASN1_INTEGER_bio_print(stream, nullptr), 0);
  EXPECT_EQ(i2r_crl_number(nullptr, nullptr, stream, 0), 0);
  EXPECT_EQ(i2r_crl_number(nullptr, empty.get(), nullptr, 0), 0);
  ::BIO_free(stream);
}

TEST(CrlReason, TakesTheCodesOfRfc5280AndShowsOpensslsLabels) {
  for (int code = -1; code <= 11; ++code) {
    const Owned<ASN1_ENUMERATED> value{REASON_CODE_new()};
    const bool listed = code >= 0 && code <= 10 && code != 7;
    EXPECT_EQ(REASON_CODE_set(value.get(), code), listed ? 1 : 0) << code;
    EXPECT_EQ(take_errors(), listed ? Errors{} : (Errors{{34, 152, 111}})) << code;
    if (!listed) continue;

    const std::string der = "0a01" + to_hex(std::array{static_cast<uint8_t>(code)});
    EXPECT_EQ(written(Nid::crl_reason, value.get()), der);
    const std::string line = shown(Nid::crl_reason, from_hex(der));
    EXPECT_NE(openssl_shows(Nid::crl_reason, der).find(line + '\n'), std::string::npos) << line;
  }
  // A code that no table names shows as a number.
  EXPECT_EQ(shown(Nid::crl_reason, from_hex("0a0107"), 0), "7");
  EXPECT_EQ(shown(Nid::crl_reason, from_hex("0a020100"), 0), "256");
  EXPECT_EQ(REASON_CODE_set(nullptr, 1), 0);
  take_errors();
}

TEST(InvalidityDate, IsAGeneralizedTimeThatShowsAsOpensslShowsIt) {
  const Owned<ASN1_GENERALIZEDTIME> value{INVALIDITY_DATE_new()};
  tm time{};
  time.tm_year = 2051 - tm_first_year;
  time.tm_mon = 1;
  time.tm_mday = 3;
  time.tm_hour = 4;
  time.tm_min = 5;
  time.tm_sec = 6;
  ASSERT_EQ(INVALIDITY_DATE_set(value.get(), &time), 1);
  const std::string der = written(Nid::invalidity_date, value.get());
  EXPECT_EQ(der, "180f32303531303230333034303530365a");  // 20510203040506Z
  const std::string line = shown(Nid::invalidity_date, from_hex(der));
  EXPECT_EQ(line, blanks(16) + "Feb  3 04:05:06 2051 GMT");
  EXPECT_NE(openssl_shows(Nid::invalidity_date, der).find(line + '\n'), std::string::npos);

  time.tm_mon = 12;
  EXPECT_EQ(INVALIDITY_DATE_set(value.get(), &time), 0);
  EXPECT_EQ(INVALIDITY_DATE_set(value.get(), nullptr), 0);
  EXPECT_EQ(INVALIDITY_DATE_set(nullptr, &time), 0);
  EXPECT_EQ(written(Nid::invalidity_date, value.get()), der);
}

TEST(HoldInstruction, NamesAnObjectByNameOrDottedText) {
  for (const char* text :
       {"holdInstructionCallIssuer", "Hold Instruction Call Issuer", "1.2.840.10040.2.2"}) {
    const Owned<ASN1_OBJECT> value{HOLD_INSTRUCTION_CODE_new(text)};
    EXPECT_EQ(written(Nid::hold_instruction_code, value.get()), "06072a8648ce380202") << text;
  }
  const std::string line = shown(Nid::hold_instruction_code, from_hex("06072a8648ce380202"));
  EXPECT_EQ(line, blanks(16) + "Hold Instruction Call Issuer");
  EXPECT_NE(openssl_shows(Nid::hold_instruction_code, "06072a8648ce380202").find(line + '\n'),
            std::string::npos);
  EXPECT_EQ(shown(Nid::hold_instruction_code, from_hex("06032a0304"), 0), "1.2.3.4");

  EXPECT_EQ(HOLD_INSTRUCTION_CODE_new("holdInstructionNowhere"), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{34, 127, 101}, {34, 110, 121}}));
  EXPECT_EQ(HOLD_INSTRUCTION_CODE_new(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 121}}));
}

TEST(OcspNoCheck, IsANullAndNothingElse) {
  const Owned<ASN1_TYPE> value{asn1_null_new()};
  EXPECT_EQ(written(Nid::ocsp_no_check, value.get()), "0500");
  EXPECT_EQ(shown(Nid::ocsp_no_check, value.get(), 4), blanks(4) + "NULL");

  const std::pair<std::string, Errors> refused[] = {
      {"020100", {{13, 133, 13}}},
      {"050100", {{13, 133, 33}}},
      {"05", {{13, 133, 33}}},
      {"", {{13, 133, 33}}},
  };
  for (const auto& [der, errors] : refused) {
    ASN1_TYPE* slot = value.get();
    EXPECT_FALSE(decodes(d2i_asn1_null, &slot, der)) << der;
    EXPECT_EQ(slot, value.get());
    EXPECT_EQ(take_errors(), errors) << der;
  }
  const Owned<ASN1_TYPE> read = decoded(d2i_asn1_null, "0500");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->type, V_ASN1_NULL);

  ::ASN1_TYPE_set(value.get(), V_ASN1_BOOLEAN, reinterpret_cast<void*>(0xff));
  EXPECT_EQ(i2d_asn1_null(value.get(), nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{13, 133, 116}}));
}

TEST(SubjectKeyIdentifier, ReadsAndShowsHexadecimalAsOpensslDoes) {
  const std::string certificate = certificate_by_openssl("subjectKeyIdentifier = 0102A0FF");
  const Bytes reference =
      extension_in(certificate, ::d2i_X509, ::X509_get_ext_by_OBJ, ::X509_get_ext, ::X509_free, "2.5.29.14");
  for (const char* text : {"0102A0FF", "01:02:a0:ff"}) {
    const Owned<ASN1_OCTET_STRING> value{s2i_skey_id(nullptr, nullptr, text)};
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(written(Nid::subject_key_identifier, value.get()), to_hex(reference));
  }
  const std::string line = shown(Nid::subject_key_identifier, reference);
  EXPECT_EQ(line, blanks(16) + "01:02:A0:FF");
  EXPECT_NE(openssl_text(certificate).find(line + '\n'), std::string::npos);

  for (const char* text : {"010", "01G2", ""}) {
    EXPECT_EQ(s2i_skey_id(nullptr, nullptr, text), nullptr) << text;
    EXPECT_EQ(take_errors().back(), (std::array{34, 115, 66})) << text;
  }
  const Owned<ASN1_OCTET_STRING> empty{SUBJECT_KEYID_new()};
  EXPECT_EQ(Owned<char>{i2s_ASN1_OCTET_STRING(nullptr, empty.get())}.get(), std::string{});
}

}  // namespace
}  // namespace tarnwell
