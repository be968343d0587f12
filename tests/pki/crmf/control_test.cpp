/*
 * Decodes hand-assembled DER through the CRMF control and registration-list codecs, then encodes
 * the result again and expects the same bytes. A control carries a type, a method and an untyped
 * value. Decoding picks the method from the type, with ASN1_TYPE for types that have none of their
 * own, and encoding needs the three to agree. The failure cases compare the error queue exactly,
 * so a test that provokes errors also has to take them.
 */
#include "pki/crmf/control.h"

#include <gtest/gtest.h>

#include "frame/object/registry.h"
#include "pki/crmf/crmf_samples.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// RFC 4211, 6.5 and 6.1: id-regCtrl-oldCertID (1.3.6.1.5.5.7.5.1.5) and id-regCtrl-regToken (.1).
const std::string old_cert_id = tlv("06", "2b0601050507050105");
const std::string reg_token = tlv("06", "2b0601050507050101");

/// CertId: the issuer as a directoryName, [4] EXPLICIT in GeneralName (RFC 5280, 4.2.1.6).
const std::string certificate_id = sequence(tlv("a4", name_der("Tarnwell CA")) + "020105");

TEST(CrmfControl, ReadsAnOldCertificateIdentifierByItsType) {
  const std::string der = sequence(old_cert_id + certificate_id);
  const Owned<CRMF_CONTROL> control = decoded(d2i_CRMF_CONTROL, der);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->nid, Nid::old_cert_id);
  // The value is an untyped pointer, so the cast below is valid only once the method is known;
  // hence an assertion that stops the test.
  ASSERT_EQ(control->meth, CRMF_CTRL_OLD_CERT_asn1_meth());
  const auto* identifier = static_cast<const CRMF_CTRL_OLD_CERT*>(control->value);
  EXPECT_EQ(identifier->issuer->type, GEN_DIRNAME);
  EXPECT_EQ(der_hex(::i2d_X509_NAME, identifier->issuer->d.directoryName), name_der("Tarnwell CA"));
  EXPECT_EQ(::ASN1_INTEGER_get(identifier->serialNumber), 5);
  EXPECT_EQ(encoded(i2d_CRMF_CONTROL, control.get()), der);
}

TEST(CrmfControl, KeepsAnyOtherValueAsItCame) {
  // The first type is registered but has no method of its own; the second, 2a03, is 1.2.3 (0x2a =
  // 40 * 1 + 2), with a SEQUENCE as its value.
  for (const std::string& der : {sequence(reg_token + tlv("0c", text("secret"))),
                                 sequence(tlv("06", "2a03") + sequence("020101" + tlv("04", "ff")))}) {
    const Owned<CRMF_CONTROL> control = decoded(d2i_CRMF_CONTROL, der);
    ASSERT_TRUE(control) << der;
    EXPECT_EQ(control->meth, ASN1_TYPE_asn1_meth());
    EXPECT_EQ(encoded(i2d_CRMF_CONTROL, control.get()), der);
  }
  EXPECT_EQ(CRMF_CTRL_get_asn1_meth_by_nid(Nid::old_cert_id), CRMF_CTRL_OLD_CERT_asn1_meth());
  EXPECT_EQ(CRMF_CTRL_get_asn1_meth_by_nid(Nid::undef), ASN1_TYPE_asn1_meth());
}

TEST(CrmfControl, IsWrittenOnlyWhole) {
  const Owned<CRMF_CONTROL> control{CRMF_CONTROL_new()};
  EXPECT_EQ(control->meth, ASN1_TYPE_asn1_meth());
  EXPECT_EQ(i2d_CRMF_CONTROL(control.get(), nullptr), 0);

  // A type without a value is still incomplete and encodes to 0 bytes.
  control->type = OBJ_nid2obj(Nid::old_cert_id);
  EXPECT_EQ(i2d_CRMF_CONTROL(control.get(), nullptr), 0);
  // Assigning the type directly does not choose the method, so it is set by hand to match the
  // value that follows.
  control->meth = CRMF_CTRL_OLD_CERT_asn1_meth();
  control->value = read_hex(d2i_CRMF_CTRL_OLD_CERT, certificate_id);
  EXPECT_EQ(encoded(i2d_CRMF_CONTROL, control.get()), sequence(old_cert_id + certificate_id));
}

TEST(CrmfControl, SaysWhichPartCannotBeRead) {
  // Where the certificate identifier itself is malformed, the inner decoder's entry comes before
  // the control's own. A missing or surplus member of the control, or a wrong outer tag, leaves
  // one entry.
  const std::pair<std::string, Errors> cases[] = {
      {sequence(old_cert_id + tlv("0c", text("A"))), {{13, 262, 7}, {13, 264, 4}}},
      {sequence(old_cert_id + sequence("020105")), {{13, 262, 4}, {13, 264, 4}}},
      {sequence(old_cert_id + sequence(tlv("a4", name_der("A")) + "020105"
                                                                  "0500")),
       {{13, 262, 8}, {13, 264, 4}}},
      {sequence(old_cert_id), {{13, 264, 4}}},
      {sequence(reg_token + "0500"
                            "0500"),
       {{13, 264, 8}}},
      {sequence("0500"
                "0500"),
       {{13, 264, 4}}},
      {"0400", {{13, 264, 7}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_CRMF_CONTROL, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
}

TEST(CrmfControl, FillsTheCallersRecordInPlace) {
  CRMF_CONTROL* const mine = CRMF_CONTROL_new();
  // The owner frees this record at the end, so a decoder that freed or replaced it on failure
  // would cause a double free.
  const Owned<CRMF_CONTROL> owner{mine};
  CRMF_CONTROL* slot = mine;
  EXPECT_TRUE(decodes(d2i_CRMF_CONTROL, &slot, sequence(old_cert_id + certificate_id)));
  // The type is readable but the value is missing, so a decoder that stored members as it went
  // would already have overwritten the old type.
  EXPECT_FALSE(decodes(d2i_CRMF_CONTROL, &slot, sequence(reg_token)));
  take_errors();
  EXPECT_EQ(slot, mine);
  EXPECT_EQ(mine->nid, Nid::old_cert_id);
  EXPECT_EQ(encoded(i2d_CRMF_CONTROL, mine), sequence(old_cert_id + certificate_id));
}

TEST(CrmfRegistration, IsASequenceInStackOrderAndASetInDerOrder) {
  const std::string utf8_pairs = sequence(tlv("06", "2b0601050507050201") + tlv("0c", text("version?1%")));
  const std::string short_one = sequence(tlv("06", "2a03") + "0500");
  const Owned<Stack<ATTRIBUTE_TYPE_AND_VALUE>> list{sk_ATTRIBUTE_TYPE_AND_VALUE_new_null()};
  list->adopt(decoded(d2i_ATTRIBUTE_TYPE_AND_VALUE, utf8_pairs));
  list->adopt(decoded(d2i_ATTRIBUTE_TYPE_AND_VALUE, short_one));

  const auto written = [&](Tag tag, SetOrder order) {
    // The first call, without a buffer, gives the length; the second writes and must report the
    // same.
    Bytes der(i2d_ASN1_SET_OF_ATTRIBUTE_TYPE_AND_VALUE(list.get(), nullptr, i2d_ATTRIBUTE_TYPE_AND_VALUE, tag,
                                                       order));
    uint8_t* out = der.data();
    EXPECT_EQ(
        i2d_ASN1_SET_OF_ATTRIBUTE_TYPE_AND_VALUE(list.get(), &out, i2d_ATTRIBUTE_TYPE_AND_VALUE, tag, order),
        std::ssize(der));
    return to_hex(der);
  };
  EXPECT_EQ(written(tag::sequence, SetOrder::as_given), sequence(utf8_pairs + short_one));
  // DER sorts the members of a SET by their encodings: 3006... comes before 3017..., so the second
  // entry is written first.
  EXPECT_EQ(written(tag::set, SetOrder::sorted), tlv("31", short_one + utf8_pairs));
  EXPECT_EQ(sk_ATTRIBUTE_TYPE_AND_VALUE_num(list.get()), 2);
  EXPECT_EQ(sk_ATTRIBUTE_TYPE_AND_VALUE_num(nullptr), 0);
  EXPECT_EQ(i2d_ASN1_SET_OF_ATTRIBUTE_TYPE_AND_VALUE(nullptr, nullptr, i2d_ATTRIBUTE_TYPE_AND_VALUE, tag::set,
                                                     SetOrder::sorted),
            0);
}

TEST(CrmfRegistration, ReadsIntoTheCallersListOnlyWhole) {
  const std::string entry = sequence(tlv("06", "2a03") + "0500");
  Stack<ATTRIBUTE_TYPE_AND_VALUE>* const mine = sk_ATTRIBUTE_TYPE_AND_VALUE_new_null();
  const Owned<Stack<ATTRIBUTE_TYPE_AND_VALUE>> owner{mine};
  const auto read = [&](Stack<ATTRIBUTE_TYPE_AND_VALUE>* slot, const std::string& hex) {
    const Bytes der = from_hex(hex);
    const uint8_t* in = der.data();
    const bool succeeded = d2i_ASN1_SET_OF_ATTRIBUTE_TYPE_AND_VALUE(
        &slot, &in, der.size(), d2i_ATTRIBUTE_TYPE_AND_VALUE, ATTRIBUTE_TYPE_AND_VALUE_free, tag::sequence);
    EXPECT_EQ(slot, mine);
    // The read position moves past the whole input on success and stays at the start on failure.
    EXPECT_EQ(in, der.data() + (succeeded ? der.size() : 0));
    return succeeded;
  };
  EXPECT_TRUE(read(mine, sequence(entry + entry)));
  EXPECT_EQ(sk_ATTRIBUTE_TYPE_AND_VALUE_num(mine), 2);
  // An indefinite length is accepted, and the new entry replaces the two already there instead of
  // joining them.
  EXPECT_TRUE(read(mine, "3080" + entry + "0000"));
  EXPECT_EQ(sk_ATTRIBUTE_TYPE_AND_VALUE_num(mine), 1);
  // In turn: a SET tag, a second member that is no SEQUENCE, a member cut off after its tag, and a
  // length of 3 with no contents. The second and third fail after a readable entry, which must not
  // reach the list.
  for (const std::string& bad :
       {tlv("31", entry), sequence(entry + "0500"), sequence(entry + "30"), std::string{"3003"}}) {
    EXPECT_FALSE(read(mine, bad)) << bad;
    EXPECT_EQ(sk_ATTRIBUTE_TYPE_AND_VALUE_num(mine), 1);
  }
  take_errors();
}

}  // namespace
}  // namespace tarnwell
