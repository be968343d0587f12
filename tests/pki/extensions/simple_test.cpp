#include "pki/extensions/simple.h"

#include <gtest/gtest.h>

#include "frame/base/memory.h"
#include "frame/time/calendar.h"
#include "pki/extensions/extension_text.h"
#include "pki/extensions/fixtures.h"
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

TEST(Integers, StoreWordsAndUnsignedBytesAsDerIntegers) {
  const Owned<ASN1_INTEGER> value{CRL_NUMBER_new()};
  // X.690, 8.3: two's complement in the fewest octets, as the peer writes the same number.
  const std::pair<Bytes, const char*> numbers[] = {
      {{0x01, 0x02}, "INTEGER:0x0102"},
      {{0x80}, "INTEGER:0x80"},
      {{0x00, 0x00, 0x05}, "INTEGER:5"},
      {{}, "INTEGER:0"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "INTEGER:0xFFFFFFFFFFFFFFFFFF"},
  };
  for (const auto& [bytes, peer] : numbers) {
    const std::string der = der_by_openssl(peer);
    ASSERT_EQ(CRL_NUMBER_set(value.get(), bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(written(Nid::crl_number, value.get()), der);
    ASSERT_EQ(DELTA_CRL_INDICATOR_set(value.get(), bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(written(Nid::delta_crl, value.get()), der);
  }
  const std::string zero = der_by_openssl("INTEGER:0");
  const std::string three_hundred = der_by_openssl("INTEGER:300");
  for (auto* set_word : {INHIBIT_ANY_POLICY_set, CRL_NUMBER_set_word, DELTA_CRL_INDICATOR_set_word}) {
    EXPECT_EQ(set_word(value.get(), 0), 1);
    EXPECT_EQ(written(Nid::crl_number, value.get()), zero);
    EXPECT_EQ(set_word(value.get(), 300), 1);
    EXPECT_EQ(written(Nid::crl_number, value.get()), three_hundred);
    EXPECT_EQ(set_word(value.get(), -1), 0);
    EXPECT_EQ(set_word(nullptr, 1), 0);
  }
  EXPECT_EQ(CRL_NUMBER_set(value.get(), nullptr, 1), 0);
  EXPECT_EQ(CRL_NUMBER_set(value.get(), numbers[0].first.data(), -1), 0);

  const std::string certificate = certificate_by_openssl("inhibitAnyPolicy = 300");
  EXPECT_EQ(to_hex(certificate_extension(certificate, "2.5.29.54")), three_hundred);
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

    const std::string der = der_by_openssl("ENUMERATED:" + std::to_string(code));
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
  EXPECT_EQ(der, der_by_openssl("GENTIME:20510203040506Z"));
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
  const std::string call_issuer = der_by_openssl("OID:1.2.840.10040.2.2");
  for (const char* text :
       {"holdInstructionCallIssuer", "Hold Instruction Call Issuer", "1.2.840.10040.2.2"}) {
    const Owned<ASN1_OBJECT> value{HOLD_INSTRUCTION_CODE_new(text)};
    EXPECT_EQ(written(Nid::hold_instruction_code, value.get()), call_issuer) << text;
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
  const Bytes reference = certificate_extension(certificate, "2.5.29.14");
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
