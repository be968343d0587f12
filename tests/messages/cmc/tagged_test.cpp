/*
 * Checks how CMC tagged attributes and tagged requests are read from DER and written back. Most
 * tests decode a hex sample, compare the fields that the decoder filled in, and encode the object
 * again, expecting the same bytes. The refusal tests compare the whole error queue for each input,
 * with the inner decoder's entry before that of the type around it. As take_errors empties the
 * queue, one case does not disturb the next.
 */
#include <gtest/gtest.h>

#include "frame/object/registry.h"
#include "messages/cmc/cmc_samples.h"
#include "messages/cmc/tagged_attribute.h"
#include "messages/cmc/tagged_request.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

TEST(CmcTaggedAttribute, WritesItsValuesInTheOrderOfTheirEncodings) {
  const Owned<CMP_TAGGED_ATTRIBUTE> attribute{CMP_TAGGED_ATTRIBUTE_new()};
  ::ASN1_INTEGER_set(attribute->bodyPartID.get(), 1);
  // The type is held in three fields that have to agree: attrType is the identifier itself, nid is
  // its number, and meth is the ASN.1 method for the untyped values in attrValues. Built by hand,
  // the attribute needs all three; the decoder sets them itself.
  attribute->attrType = OBJ_nid2obj(Nid::cmc_transaction_id);
  attribute->nid = Nid::cmc_transaction_id;
  attribute->meth = CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(attribute->nid);
  // X.690, 11.6: 02 01 05 comes before 02 02 02 00, whatever the numbers.
  for (const long id : {0x200, 5, 0x80}) StackOperations<void>::push(&attribute->attrValues, integer_of(id));
  // 0x80 takes two content octets, 00 80, because a lone 80 would be a negative INTEGER. So it
  // sorts after 5, by its length octet, and before 0x200, by its first content octet.
  const std::string der = tagged_attribute("020101", transaction_id_type,
                                           "020105"
                                           "02020080"
                                           "02020200");
  EXPECT_EQ(encoded(i2d_CMP_TAGGED_ATTRIBUTE, attribute.get()), der);
  // Sorting is done on the encodings alone: the stack keeps the order of the pushes, with 0x200
  // still first.
  EXPECT_EQ(::ASN1_INTEGER_get(static_cast<ASN1_INTEGER*>(attribute->attrValues.items[0])), 0x200);

  const Owned<CMP_TAGGED_ATTRIBUTE> read = decoded(d2i_CMP_TAGGED_ATTRIBUTE, der);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->nid, Nid::cmc_transaction_id);
  EXPECT_EQ(StackOperations<void>::num(&read->attrValues), 3);
  EXPECT_EQ(encoded(i2d_CMP_TAGGED_ATTRIBUTE, read.get()), der);
}

TEST(CmcTaggedAttribute, ReadsTheValuesOfEachTypeByItsIdentifier) {
  // Where a case has two values, they already stand in the order of their encodings, such as 04 03
  // before 04 04 for "reg" and "info". The writer sorts them, so any other order would not come
  // back as the same bytes.
  const struct {
    std::string type, values;
    Nid nid;
  } cases[] = {
      {status_info_type, failed_status, Nid::cmc_status_info},
      {transaction_id_type, largest_body_part, Nid::cmc_transaction_id},
      {sender_nonce_type, tlv("04", "0102030405060708"), Nid::cmc_sender_nonce},
      {add_extensions_type,
       sequence("020101"
                "3000" +
                sequence(ca_extension)),
       Nid::cmc_add_extensions},
      {revoke_request_type, revoke_request, Nid::cmc_revoke_request},
      {reg_info_type, tlv("04", text("reg")) + tlv("04", text("info")), Nid::cmc_reg_info},
      {response_info_type, tlv("04", ""), Nid::cmc_response_info},
      // identification has no type of its own here: its UTF8String stays a generic value.
      {identification_type, tlv("0c", text("Tarnwell")), Nid::cmc_identification},
      {tlv("06", "2a0304"), "0500" + sequence("020101"), Nid::undef},
  };
  for (const auto& [type, values, nid] : cases) {
    const std::string der = tagged_attribute(largest_body_part, type, values);
    const Owned<CMP_TAGGED_ATTRIBUTE> read = decoded(d2i_CMP_TAGGED_ATTRIBUTE, der);
    ASSERT_TRUE(read) << der;
    EXPECT_EQ(read->nid, nid);
    EXPECT_EQ(read->meth, CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(nid));
    EXPECT_EQ(encoded(i2d_CMP_TAGGED_ATTRIBUTE, read.get()), der);
  }
  EXPECT_EQ(CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(Nid::cmc_identification), ASN1_TYPE_asn1_meth());

  const Owned<CMP_TAGGED_ATTRIBUTE> status =
      decoded(d2i_CMP_TAGGED_ATTRIBUTE, tagged_attribute("020101", status_info_type, failed_status));
  // The stack holds untyped pointers. This cast is valid because the attribute's type is the
  // status info one, for which the decoder builds CMP_STATUS_INFO values.
  const auto* value = static_cast<const CMP_STATUS_INFO*>(status->attrValues.items.at(0));
  EXPECT_EQ(value->otherInfo, CmcOtherInfo::fail_info);
  EXPECT_EQ(::ASN1_INTEGER_get(value->failInfo.get()), 2);
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(CmcTaggedAttribute, RefusesValuesOfAnotherType) {
  // The first four cases put a wrong value under a known type. The rest break the attribute around
  // it: a SEQUENCE where the SET belongs, no SET, an element after the SET, and no body part
  // number. Where the value has a decoder of its own, its entry comes first.
  const std::pair<std::string, Errors> cases[] = {
      {tagged_attribute("020101", transaction_id_type, tlv("04", "01")), {{13, 274, 4}}},
      {tagged_attribute("020101", sender_nonce_type, "020101"), {{13, 274, 4}}},
      {tagged_attribute("020101", status_info_type, sequence("020100")), {{13, 286, 4}, {13, 274, 4}}},
      {tagged_attribute("020101", revoke_request_type, sequence("")), {{13, 284, 4}, {13, 274, 4}}},
      {sequence("020101" + transaction_id_type + sequence("020101")), {{13, 274, 4}}},
      {sequence("020101" + transaction_id_type), {{13, 274, 4}}},
      {sequence("020101" + transaction_id_type +
                "3100"
                "0500"),
       {{13, 274, 8}}},
      {sequence(transaction_id_type + "3100"), {{13, 274, 4}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_CMP_TAGGED_ATTRIBUTE, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
}

TEST(CmcTaggedRequest, WritesEachAlternativeUnderItsImplicitTag) {
  const std::string tcr = sequence(largest_body_part + certification_request);
  // An implicit tag replaces the SEQUENCE tag and leaves the length and contents alone. substr(2)
  // drops two hex digits, the byte 30, and a0 or a1 takes its place.
  const std::pair<std::string, TaggedRequestKind> cases[] = {
      {"a0" + tcr.substr(2), TaggedRequestKind::tcr},
      {"a1" + crmf_message.substr(2), TaggedRequestKind::crm},
  };
  for (const auto& [der, kind] : cases) {
    const Bytes input = from_hex(der);
    const Owned<CMP_TAGGED_REQUEST> read = decoded(d2i_CMP_TAGGED_REQUEST, der);
    ASSERT_TRUE(read) << der;
    EXPECT_EQ(read->kind, kind);
    // Exactly one of the two pointers is set, the one that kind names.
    EXPECT_EQ(read->tcr != nullptr, kind == TaggedRequestKind::tcr);
    EXPECT_EQ(read->crm != nullptr, kind == TaggedRequestKind::crm);
    EXPECT_EQ(encoded(i2d_CMP_TAGGED_REQUEST, read.get()), der);  // The same length measured and written.
  }

  const Owned<CMP_TAGGED_REQUEST> request = decoded(d2i_CMP_TAGGED_REQUEST, get<0>(cases[0]));
  EXPECT_EQ(der_hex(i2d_X509_REQ, request->tcr->certificationRequest), certification_request);
  uint64_t body_part = 0;  // Beyond the `long` of i386.
  EXPECT_EQ(::ASN1_INTEGER_get_uint64(&body_part, request->tcr->bodyPartID), 1);
  EXPECT_EQ(body_part, 4294967295U);
  const Owned<CMP_TAGGED_REQUEST> message = decoded(d2i_CMP_TAGGED_REQUEST, get<0>(cases[1]));
  EXPECT_EQ(message->crm->popo_kind, PopoKind::ra_verified);
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(CmcTaggedRequest, SharesTheMessageThatItHolds) {
  Owned<CMP_TAGGED_REQUEST> request{CMP_TAGGED_REQUEST_new()};
  EXPECT_EQ(request->kind, TaggedRequestKind::none);
  // With no alternative chosen there is nothing to write: the length is 0, not a negative error
  // value.
  EXPECT_EQ(i2d_CMP_TAGGED_REQUEST(request.get(), nullptr), 0);

  const Shared<CRMF_CERT_REQ_MSG> message{decoded(d2i_CRMF_CERT_REQ_MSG, crmf_message)};
  // kind selects the alternative to be written, so it is set along with the pointer.
  request->kind = TaggedRequestKind::crm;
  request->crm = message;
  // One reference is the local one and one the request's. Resetting the request has to give up
  // just its own; if it freed the message outright, the last check would read freed memory.
  EXPECT_EQ(message->references.value(), 2);
  EXPECT_EQ(encoded(i2d_CMP_TAGGED_REQUEST, request.get()), "a1" + crmf_message.substr(2));
  request.reset();
  EXPECT_EQ(message->references.value(), 1);
}

TEST(CmcTaggedRequest, RefusesAnyOtherTag) {
  // Besides wrong tags there are faults of length and of content. The fourth case keeps the tag
  // and two bytes more, so the contents that the length announces are absent. The last two carry
  // the right tag over the other alternative's contents, and fail in the inner decoders.
  const std::pair<std::string, Errors> cases[] = {
      {"", {{13, 276, 5}}},
      {crmf_message, {{13, 276, 7}}},                   // No SEQUENCE around the CHOICE.
      {"a2" + crmf_message.substr(2), {{13, 276, 7}}},  // RFC 5272's orm.
      {"a1" + crmf_message.substr(2, 4), {{13, 276, 5}}},
      {"a18000", {{13, 276, 9}}},
      {"81" + crmf_message.substr(2), {{13, 266, 7}, {13, 276, 4}}},  // A SEQUENCE is constructed.
      {"a1" + certification_request.substr(2), {{13, 260, 4}, {13, 266, 4}, {13, 276, 4}}},
      {"a0" + crmf_message.substr(2), {{13, 278, 4}, {13, 276, 4}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_CMP_TAGGED_REQUEST, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
}

}  // namespace
}  // namespace tarnwell
