/*
 * Checks the registry that finds, for an extension's identifier, the method that creates, reads,
 * writes and frees its value. A table of expected identifiers drives the check of what is
 * registered, while the value tests wrap hexadecimal DER in an extension, look its method up and
 * pass the value through decoding and encoding. The registry is shared by all these tests, and two
 * of them change it: one stops and restarts the library, the other puts bare methods in place of
 * real ones. Their order therefore matters, and each start has to be balanced for the tests that
 * follow.
 */
#include "pki/extensions/method.h"

#include <gtest/gtest.h>

#include <set>

#include "frame/object/registry.h"
#include "frame/start/start.h"
#include "support/codecs.h"

namespace tarnwell {

namespace {

/// The extensions whose values are libcrypto's types, and whether each value prints one item a line.
const std::pair<Nid, bool> standard[] = {
    {Nid::netscape_base_url, false},
    {Nid::netscape_revocation_url, false},
    {Nid::netscape_ca_revocation_url, false},
    {Nid::netscape_renewal_url, false},
    {Nid::netscape_ca_policy_url, false},
    {Nid::netscape_ssl_server_name, false},
    {Nid::netscape_comment, false},
    {Nid::subject_alt_name, true},
    {Nid::issuer_alt_name, true},
    {Nid::subject_sign_tool, false},
    {Nid::basic_constraints, false},
    {Nid::netscape_cert_type, false},
    {Nid::key_usage, false},
    {Nid::extended_key_usage, true},
    {Nid::subject_key_identifier, false},
    {Nid::authority_key_identifier, true},
    {Nid::authority_key_identifier_deprecated, true},
    {Nid::private_key_usage_period, false},
    {Nid::crl_number, false},
    {Nid::strong_extranet_id, true},
    {Nid::crl_reason, false},
    {Nid::certificate_policies, false},
    {Nid::crl_distribution_points, true},
    {Nid::inhibit_any_policy, false},
    {Nid::freshest_crl, true},
    {Nid::policy_mappings, false},
    {Nid::policy_constraints, false},
    {Nid::name_constraints, true},
    {Nid::subject_directory_attributes, false},
    {Nid::delta_crl, false},
    {Nid::certificate_issuer, true},
    {Nid::invalidity_date, false},
    {Nid::hold_instruction_code, false},
    {Nid::issuing_distribution_point, true},
    {Nid::authority_info_access, false},
    {Nid::subject_info_access, false},
    {Nid::md_prei_registration_certificate, true},
    {Nid::validata_previous_certificate, true},
    {Nid::biometric_info, true},
    {Nid::issuer_sign_tool, false},
    {Nid::ocsp_no_check, false},
    {Nid::ms_certificate_type, false},
};

/// An extension with that identifier and DER value, given in hexadecimal.
Owned<X509_EXTENSION> extension(Nid nid, const std::string& value) {
  // The bytes go into the OCTET STRING unparsed, so a malformed value can be wrapped as well and
  // is judged only when a method reads it.
  const Bytes der = from_hex(value);
  const Owned<ASN1_OCTET_STRING> data{::ASN1_OCTET_STRING_new()};
  EXPECT_EQ(::ASN1_OCTET_STRING_set(data.get(), der.data(), static_cast<int>(der.size())), 1);
  // With a null first argument libcrypto allocates a new extension, and it copies the octet
  // string, so `data` may be freed on return. The 0 marks the extension as not critical.
  return Owned<X509_EXTENSION>{
      ::X509_EXTENSION_create_by_OBJ(nullptr, OBJ_nid2obj(nid).get(), 0, data.get())};
}

/// The value read from the extension and written again, in hexadecimal; empty when it cannot be read.
std::string reread(Nid nid, const std::string& value) {
  const Owned<X509_EXTENSION> ext = extension(nid, value);
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext.get());
  // A text of its own keeps a missing method apart from a value that the method refuses, which
  // gives the empty string.
  if (method == nullptr) return "no method";
  void* decoded = X509V3_EXT_d2i(ext.get());
  if (decoded == nullptr) return "";
  // The first call has no output and only measures; for 03020186 it returns 4, and the buffer is
  // made that long.
  Bytes der(method->i2d(decoded, nullptr));
  // The encoder moves the pointer that it is given past what it wrote, so it gets a copy and `der`
  // still starts at the first octet.
  uint8_t* out = der.data();
  EXPECT_EQ(method->i2d(decoded, &out), std::ssize(der));
  // The value is untyped here, and only the method that decoded it knows how to release it.
  method->ext_free(decoded);
  return to_hex(der);
}

// The check runs both ways: each identifier of the table must have a method, and the other numbers
// in the swept range must have none. A newly supported extension has to be added to the table, or
// the sweep fails on it.
TEST(ExtensionRegistry, HoldsAMethodForEachStandardExtensionAndNoOther) {
  std::set<Nid> registered;
  for (const auto& [nid, multiline] : standard) {
    const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(nid);
    // The lines below read through the pointer, so a missing method has to end the test here.
    ASSERT_NE(method, nullptr) << OBJ_nid2sn(nid);
    EXPECT_EQ(method->ext_nid, nid);
    EXPECT_EQ(has(method->ext_flags, ExtFlag::multiline), multiline) << OBJ_nid2sn(nid);
    EXPECT_NE(method->ext_new, nullptr);
    // Only the subject key identifier completes itself from the issuing context.
    EXPECT_EQ(method->a2i != nullptr, nid == Nid::subject_key_identifier) << OBJ_nid2sn(nid);
    // An empty value must be releasable too, since a decoder may give up before it has filled any
    // field.
    method->ext_free(method->ext_new());
    registered.insert(nid);
  }
  // Identifiers below -1 or above 999 are not looked at.
  for (int number = -1; number < 1000; ++number) {
    if (!registered.contains(Nid{number})) {
      EXPECT_EQ(X509V3_EXT_get_nid(Nid{number}), nullptr) << number;
    }
  }
}

TEST(ExtensionRegistry, LivesFromTheStartThatAsksForItToTheLastStop) {
  // The result is the number of starts now in force, so 2 means that one start was already
  // standing before this test.
  EXPECT_EQ(CADB_init(), 2);
  // One start remains, and the registry must outlast a stop that is not the last.
  EXPECT_EQ(CADB_close(), 1);
  EXPECT_NE(X509V3_EXT_get_nid(Nid::basic_constraints), nullptr);

  EXPECT_EQ(CADB_close(), 0);
  EXPECT_EQ(X509V3_EXT_get_nid(Nid::basic_constraints), nullptr);
  // A start that leaves the extensions out still counts as a start, as the 0 from the next stop
  // shows, but it must not fill the registry.
  _CADB_init(StartFlag::all & ~StartFlag::CADB_INIT_X509V3_EXTENSIONS);
  EXPECT_EQ(X509V3_EXT_get_nid(Nid::basic_constraints), nullptr);
  EXPECT_EQ(CADB_close(), 0);
  // This start has no matching stop: it puts back the one that stood before the test, so that
  // later tests find the methods again.
  CADB_init();
  EXPECT_NE(X509V3_EXT_get_nid(Nid::basic_constraints), nullptr);
}

// The values include cases that a careless reader would lose. In 0101ff020100 the path length is 0
// but present, and dropping it would shorten the sequence. In 02020100 the integer is 256, so both
// content octets 01 00 have to come back.
TEST(ExtensionRegistry, ReadsEachValueWithTheTypeOfItsExtension) {
  // DER values after X.690 and RFC 5280, 4.2.1; each must come back unchanged.
  const std::pair<Nid, std::string> values[] = {
      {Nid::netscape_comment, tlv("16", "54617277656c6c")},
      {Nid::subject_alt_name, sequence(tlv("82", "6578616d706c652e6f7267") + tlv("87", "c0000201"))},
      {Nid::subject_sign_tool, tlv("0c", "d0a1d09ad097d098")},
      {Nid::basic_constraints, sequence("0101ff020100")},
      {Nid::key_usage, "03020186"},
      {Nid::extended_key_usage, sequence("06082b06010505070301"
                                         "06082b06010505070302")},
      {Nid::private_key_usage_period, sequence(tlv("80", "32303230303130313030303030305a"))},
      {Nid::crl_number, "02020100"},
      {Nid::crl_reason, "0a0101"},
      {Nid::certificate_policies, sequence(sequence("06032a0304"))},
      {Nid::crl_distribution_points,
       sequence(sequence(tlv("a0", tlv("a0", tlv("86", "687474703a2f2f782f63726c"))) + "81020560"))},
      {Nid::delta_crl, "020107"},
      {Nid::certificate_issuer, sequence(tlv("a4", sequence(tlv("31", sequence("0603550403"
                                                                               "0c0141")))))},
      {Nid::invalidity_date, tlv("18", "32303230303130313030303030305a")},
      {Nid::hold_instruction_code, "06072a8648ce380202"},
      {Nid::policy_mappings, sequence(sequence("06032a03040604551d2000"))},
      {Nid::policy_constraints, sequence("800100810102")},
      {Nid::subject_directory_attributes, sequence(sequence("0603550406" + tlv("31", "13025255")))},
      {Nid::issuing_distribution_point, sequence(tlv("a0", tlv("a0", "8603782f79")) + "8201ff")},
      {Nid::authority_key_identifier, sequence("800101" + tlv("a1", tlv("a4", sequence(""))) + "820107")},
      {Nid::authority_key_identifier_deprecated, sequence("800101" + tlv("a1", "3100") + "820107")},
      {Nid::name_constraints, sequence(tlv("a1", sequence(tlv("82", "78"))))},
      {Nid::authority_info_access, sequence(sequence("06082b06010505073001" + tlv("86", "78")))},
      {Nid::biometric_info, sequence(sequence("020100" + sequence("06052b0e03021a0500") + "040101"))},
  };
  // A failed lookup or decoding gives "no method" or an empty string, and neither equals any of
  // the inputs.
  for (const auto& [nid, value] : values) EXPECT_EQ(reread(nid, value), value) << OBJ_nid2sn(nid);
}

// Most of the values carry the wrong tag, such as an INTEGER for a SEQUENCE or a UTCTime for a
// GeneralizedTime. One is a complete sequence with an octet 00 behind it, and 0202 announces two
// content octets that do not follow.
TEST(ExtensionRegistry, RefusesValuesOfAnotherTypeAndTrailingBytes) {
  const std::pair<Nid, std::string> values[] = {
      {Nid::basic_constraints, "020100"},
      {Nid::key_usage, "0a0101"},
      {Nid::subject_alt_name, sequence(tlv("82", "61")) + "00"},
      {Nid::crl_number, "0202"},
      {Nid::invalidity_date, tlv("17", "3230303130313030303030305a")},
      {Nid::subject_sign_tool, tlv("13", "41")},
  };
  for (const auto& [nid, value] : values) EXPECT_EQ(reread(nid, value), "") << OBJ_nid2sn(nid);
  // The value is a well-formed empty sequence, so the result depends on the identifier alone.
  EXPECT_EQ(reread(Nid::common_name, sequence("")), "no method");
  EXPECT_EQ(X509V3_EXT_get(nullptr), nullptr);
  EXPECT_EQ(X509V3_EXT_d2i(nullptr), nullptr);
}

TEST(ExtensionRegistry, TakesMethodsOfOurOwnInPlaceOfThoseItHas) {
  // The registry hands back the addresses of these very entries, so they need static storage to
  // outlive the test.
  static constexpr X509V3_EXT_METHOD ours[] = {
      {.ext_nid = Nid::biometric_info},
      {.ext_nid = Nid::subject_alt_name},
      {.ext_nid = end_of_methods},
      {.ext_nid = Nid::common_name},
  };
  // The list is read up to the end_of_methods entry. The common_name entry behind it must stay
  // unregistered, which the last lookup of this group confirms.
  EXPECT_EQ(X509V3_EXT_add_list(ours), 1);
  // Comparing addresses shows that the new entry replaced the old one. It stays registered after
  // the test with only its identifier set, so tests that use the real methods of these two
  // extensions have to come earlier.
  EXPECT_EQ(X509V3_EXT_get_nid(Nid::biometric_info), &ours[0]);
  EXPECT_EQ(X509V3_EXT_get_nid(Nid::subject_alt_name), &ours[1]);
  EXPECT_EQ(X509V3_EXT_get_nid(Nid::common_name), nullptr);

  static constexpr X509V3_EXT_METHOD nameless{.ext_nid = Nid::undef};
  EXPECT_EQ(X509V3_EXT_add(&nameless), 0);
  EXPECT_EQ(X509V3_EXT_add(nullptr), 0);
  EXPECT_EQ(X509V3_EXT_add_list(nullptr), 0);
  EXPECT_EQ(X509V3_EXT_get_nid(Nid::undef), nullptr);
}

}  // namespace
}  // namespace tarnwell
