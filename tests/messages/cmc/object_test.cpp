/*
 * Builds CMP objects through the adding and pushing functions, writes them with CMP_get and
 * compares the result with DER spelt out by hand. The object collects controls and requests as
 * plain values, and a write turns them into a body of the kind asked for, which the object then
 * keeps. Other tests read such a body back, replace controls, and offer values that must be
 * refused when added or when written. Refusals must leave known entries in the error queue and the
 * refused value with its caller.
 */
#include "messages/cmc/object.h"

#include <gtest/gtest.h>

#include "frame/object/registry.h"
#include "frame/time/calendar.h"
#include "messages/cmc/cmc_samples.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/scratch.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

// Failure shows as an empty string, which no successful write gives, since even an empty body has
// its outer tag and length.
std::string written(CMP* object, Nid kind) {
  const Owned<BUFFER> der{CMP_get(object, kind)};
  return der ? to_hex(der->bytes()) : "";
}

// The octets are local and gone on return, so these tests also rely on the object keeping nothing
// that points into them.
Owned<CMP> read_body(const std::string& hex, Nid kind) {
  const Bytes der = from_hex(hex);
  return Owned<CMP>{CMP_read(der.data(), std::ssize(der), kind)};
}

Owned<BUFFER> octets(const std::string& hex) { return make_buffer(from_hex(hex)); }

// Null and empty are told apart: an empty responseInfo must come back as a buffer without octets,
// not as no buffer.
std::string hex_of(const BUFFER* buffer) { return buffer == nullptr ? "<null>" : to_hex(buffer->bytes()); }

/// The NIDs of the controls, in order.
std::vector<Nid> nids_of(const CMP& object) {
  std::vector<Nid> nids;
  for (const CMP_TATTR* control : *object.controls) nids.push_back(control->nid);
  return nids;
}

// Gives null for a control that holds a status or a revocation, where std::get would throw.
const BUFFER* octets_of(const CMP_TATTR* control) {
  const auto* value = std::get_if<Owned<BUFFER>>(&control->value);
  return value == nullptr ? nullptr : value->get();
}

// The month stays 0, which is January, and the time midnight: 20250101000000Z once written.
tm new_year_2025() {
  tm time{};
  time.tm_year = 2025 - tm_first_year;
  time.tm_mday = 1;
  return time;
}

/// A PKCS #10 request that openssl signs with RSA, as DER.
const Bytes& openssl_request() {
  // Run once and kept, because a second run would make another key, and the expected body has to
  // hold the same octets as the request that was pushed.
  static const std::string der = output_of("openssl req -new -newkey rsa:1024 -nodes -keyout /dev/null -subj "
                                           "/CN=Tarnwell -outform DER 2>/dev/null");
  static const Bytes request{der.begin(), der.end()};
  return request;
}

// Each call parses a new object from the shared DER, since a push takes its object away.
Owned<PKCS10> pkcs10() {
  const Bytes& der = openssl_request();
  return Owned<PKCS10>{PKCS10_read(der.data(), std::ssize(der))};
}

/// certReqId 7, an empty template and raVerified: `crmf_message`.
Owned<CRMF> crmf(int64_t id) {
  // With the id 7 the message is encoded as crmf_message; another id changes only that number.
  Owned<CRMF> record{CRMF_new()};
  EXPECT_EQ(CRMF_set_id(record.get(), id), 1);
  EXPECT_EQ(CRMF_set_pop_ra_verified(record.get()), 1);
  return record;
}

// "При" in CP1251 and in UTF-8.
const char cp1251_text[] = "\xcf\xf0\xe8";
// Each letter is one octet in CP1251 and two in UTF-8: cf becomes d09f, f0 becomes d180 and e8
// becomes d0b8.
const std::string utf8_text = "d09fd180d0b8";

/// One control of each kind that the object writes, the largest BodyPartID among them.
void add_every_control(CMP* object) {
  // The leading zero octet is given on purpose. The number is written as 02030080ff and read back
  // as 80ff.
  ASSERT_EQ(CMP_set_trans_id(object, 1, octets("0080ff").get()), 1);
  ASSERT_EQ(CMP_add_reg_info(object, 2, octets(text("reg")).get()), 1);
  ASSERT_EQ(CMP_add_status_info(object, max_body_part_id, 2, 1, "refused", 2), 1);
  const tm date = new_year_2025();
  ASSERT_EQ(CMP_add_rev_request(object, 3, name_of("Tarnwell CA").get(), octets("0f").get(), 1, &date,
                                "secret", "lost"),
            1);
  ASSERT_EQ(CMP_add_response_info(object, 5, octets("").get()), 1);
  // The failInfo -1 means none, so this status ends with its text.
  ASSERT_EQ(CMP_add_status_info(object, 6, 3, 6, cp1251_text, -1), 1);
}

/// What `add_every_control` makes, spelt out from RFC 2797's module: the transaction id a positive INTEGER
/// without the leading zero octet, the texts in UTF-8, the date a GeneralizedTime.
const std::string every_control =
    sequence(tagged_attribute("020101", transaction_id_type, "02030080ff") +
             tagged_attribute("020102", reg_info_type, tlv("04", text("reg"))) +
             tagged_attribute(largest_body_part, status_info_type, failed_status) +
             tagged_attribute("020103", revoke_request_type, revoke_request) +
             tagged_attribute("020105", response_info_type, "0400") +
             tagged_attribute("020106", status_info_type,
                              sequence("020103" + sequence("020106") + tlv("0c", utf8_text))));

TEST(CmcObject, WritesEmptyBodiesAsSpeltOut) {
  const Owned<CMP> object{CMP_new()};
  // The kind is undefined until the first write and afterwards names the body that the object
  // holds.
  EXPECT_EQ(object->kind, Nid::undef);
  // Four empty SEQUENCEs take 8 octets, and the three of a ResponseBody take 6.
  EXPECT_EQ(written(object.get(), Nid::pki_data), "30083000300030003000");
  EXPECT_EQ(object->kind, Nid::pki_data);
  EXPECT_TRUE(std::holds_alternative<Shared<CMP_PKI_DATA>>(object->body));
  EXPECT_EQ(written(object.get(), Nid::response_body), "3006300030003000");
  EXPECT_TRUE(std::holds_alternative<Shared<CMP_RESPONSE_BODY>>(object->body));
  EXPECT_EQ(take_errors(), Errors{});

  // Another kind leaves the object as it was.
  EXPECT_EQ(written(object.get(), Nid::cmc_transaction_id), "");
  // Unlike a write that fails over one of its values, an unknown kind is refused before the kept
  // body is touched.
  EXPECT_EQ(take_errors(), (Errors{{66, 255, 12}, {66, 255, 12}}));
  EXPECT_EQ(object->kind, Nid::response_body);
  EXPECT_TRUE(std::holds_alternative<Shared<CMP_RESPONSE_BODY>>(object->body));
  EXPECT_EQ(CMP_get(nullptr, Nid::pki_data), nullptr);
  take_errors();
  CMP_free(nullptr);
}

TEST(CmcObject, WritesControlsAndRequestsAsSpeltOut) {
  const Owned<CMP> object{CMP_new()};
  add_every_control(object.get());
  Owned<PKCS10> request = pkcs10();
  ASSERT_TRUE(request);
  // The address is noted before ownership moves, to show later that the body refers to this very
  // X509_REQ and not to a copy.
  const X509_REQ* shared = request->request.get();
  PKCS10* pushed = request.release();
  ASSERT_EQ(CMP_push_PKCS10(object.get(), 9, &pushed), 1);
  // A successful push sets the caller's pointer to null, so the request cannot be released twice.
  EXPECT_EQ(pushed, nullptr);
  CRMF* message = crmf(7).release();
  ASSERT_EQ(CMP_push_CRMF(object.get(), &message), 1);
  EXPECT_EQ(message, nullptr);

  // The choices are tagged implicitly: a0 and a1 stand in place of the SEQUENCE tag. The CRMF
  // message begins with 3009, and substr(4) drops these two octets so that tlv can put a109 there.
  const std::string requests =
      sequence(tlv("a0", "020109" + to_hex(openssl_request())) + tlv("a1", crmf_message.substr(4)));
  EXPECT_EQ(written(object.get(), Nid::pki_data), sequence(every_control + requests +
                                                           "3000"
                                                           "3000"));
  // The body shares the request with the object.
  const auto& body = std::get<Shared<CMP_PKI_DATA>>(object->body);
  // Equal pointers prove the sharing, so a change to the request through one of them would show in
  // the other.
  EXPECT_EQ(sk_CMP_TAGGED_REQUEST_value(body->reqSequence.get(), 0)->tcr->certificationRequest, shared);

  // RFC 2797, 3.4: a ResponseBody has no requests.
  EXPECT_EQ(written(object.get(), Nid::response_body), sequence(every_control + "3000"
                                                                                "3000"));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CmcObject, ReadsBackWhatItWrites) {
  const Owned<CMP> object{CMP_new()};
  add_every_control(object.get());
  PKCS10* request = pkcs10().release();
  // Both requests carry the largest number, 4294967295, to show that nothing on the way cuts it to
  // a signed 32-bit value.
  ASSERT_EQ(CMP_push_PKCS10(object.get(), max_body_part_id, &request), 1);
  CRMF* message = crmf(max_body_part_id).release();
  ASSERT_EQ(CMP_push_CRMF(object.get(), &message), 1);
  const std::string der = written(object.get(), Nid::pki_data);

  const Owned<CMP> read = read_body(der, Nid::pki_data);
  ASSERT_TRUE(read);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(read->kind, Nid::pki_data);
  EXPECT_EQ(std::get<Shared<CMP_PKI_DATA>>(read->body)->references.value(), 1);  // The reader's is dropped.
  ASSERT_EQ(nids_of(*read),
            (std::vector<Nid>{Nid::cmc_transaction_id, Nid::cmc_reg_info, Nid::cmc_status_info,
                              Nid::cmc_revoke_request, Nid::cmc_response_info, Nid::cmc_status_info}));
  const auto control = [&](int index) { return sk_CMP_TATTR_value(read->controls.get(), index); };
  EXPECT_EQ(control(0)->bodyPartID, 1);
  // The leading zero octet of 0080ff only kept the INTEGER positive and is dropped on reading.
  EXPECT_EQ(hex_of(octets_of(control(0))), "80ff");
  EXPECT_EQ(hex_of(octets_of(control(1))), text("reg"));
  EXPECT_EQ(hex_of(octets_of(control(4))), "");

  EXPECT_EQ(control(2)->bodyPartID, max_body_part_id);
  const CMP_STATUS& failed = *std::get<Owned<CMP_STATUS>>(control(2)->value);
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.bodyList, 1);
  EXPECT_EQ(failed.statusString->text(), "refused");
  EXPECT_EQ(failed.failInfo, 2);
  const CMP_STATUS& pending = *std::get<Owned<CMP_STATUS>>(control(5)->value);
  // The text went out as UTF-8 and comes back in CP1251, the encoding the caller gave it in.
  EXPECT_EQ(pending.statusString->text(), cp1251_text);
  EXPECT_EQ(pending.failInfo, -1);

  const CMP_REVREQ& revocation = *std::get<Owned<CMP_REVREQ>>(control(3)->value);
  EXPECT_EQ(::X509_NAME_cmp(revocation.issuer.get(), name_of("Tarnwell CA").get()), 0);
  EXPECT_EQ(hex_of(revocation.serial.get()), "0f");
  EXPECT_EQ(revocation.reason, 1);
  // The date is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(revocation.invalidityDate);
  EXPECT_EQ(revocation.invalidityDate->tm_year, 2025 - tm_first_year);
  EXPECT_EQ(revocation.invalidityDate->tm_mday, 1);
  EXPECT_EQ(revocation.sharedSecret->text(), "secret");
  EXPECT_EQ(revocation.comment->text(), "lost");

  ASSERT_EQ(sk_CMP_TREQ_num(read->requests.get()), 2);
  const CMP_TREQ* tcr = sk_CMP_TREQ_value(read->requests.get(), 0);
  ASSERT_EQ(tcr->kind, TaggedRequestKind::tcr);
  EXPECT_EQ(tcr->pkcs10->bodyPartID, max_body_part_id);
  EXPECT_EQ(tcr->pkcs10->request->signature_status, 1);
  EXPECT_EQ(tcr->pkcs10->request->subject->value.text(), "Tarnwell");
  const CMP_TREQ* crm = sk_CMP_TREQ_value(read->requests.get(), 1);
  ASSERT_EQ(crm->kind, TaggedRequestKind::crm);
  EXPECT_EQ(crm->crmf->certReqId, max_body_part_id);

  // The plain values write the same body again.
  EXPECT_EQ(written(read.get(), Nid::pki_data), der);
}

// Adding registration information appends, while setting a transaction id replaces. The four calls
// therefore leave 01, 03 and 04: the second id removes 02 and goes to the end rather than into the
// old place.
TEST(CmcObject, ReplaceDropsOnlyTheControlOfTheSameNid) {
  const Owned<CMP> object{CMP_new()};
  ASSERT_EQ(CMP_add_reg_info(object.get(), 1, octets("01").get()), 1);
  ASSERT_EQ(CMP_set_trans_id(object.get(), 1, octets("02").get()), 1);
  ASSERT_EQ(CMP_add_reg_info(object.get(), 1, octets("03").get()), 1);
  ASSERT_EQ(CMP_set_trans_id(object.get(), 1, octets("04").get()), 1);
  // Two regInfo kept, one transactionId: the second, at the end.
  EXPECT_EQ(nids_of(*object),
            (std::vector<Nid>{Nid::cmc_reg_info, Nid::cmc_reg_info, Nid::cmc_transaction_id}));
  EXPECT_EQ(hex_of(octets_of(sk_CMP_TATTR_value(object->controls.get(), 2))), "04");

  // Replacing a regInfo leaves the transactionId.
  BUFFER* value = octets("05").release();
  // The last argument asks for a replacement. Only the first regInfo, 01, is dropped although two
  // are held, so 03 moves to the front and 05 is appended after the transaction id.
  ASSERT_EQ(CMP_TATTR_push(object.get(), 1, Nid::cmc_reg_info, &value, 1), 1);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(nids_of(*object),
            (std::vector<Nid>{Nid::cmc_reg_info, Nid::cmc_transaction_id, Nid::cmc_reg_info}));
  EXPECT_EQ(hex_of(octets_of(sk_CMP_TATTR_value(object->controls.get(), 0))), "03");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CmcObject, RefusesValuesOfAnotherTypeAndKeepsThemWithTheCaller) {
  const Owned<CMP> object{CMP_new()};
  const Owned<BUFFER> bytes = octets("01");
  // These two controls hold structures, so plain octets are refused when they are added and not
  // first when the body is written.
  for (const Nid nid : {Nid::cmc_status_info, Nid::cmc_revoke_request}) {
    EXPECT_EQ(CMP_add_octet_string(object.get(), 1, nid, bytes.get(), 0), 0);
    EXPECT_EQ(take_errors(), (Errors{{66, 264, 12}, {66, 264, 77}}));
  }
  Owned<CMP_STATUS> status{CMP_STATUS_new()};
  CMP_STATUS* kept = status.get();
  EXPECT_EQ(CMP_TATTR_push(object.get(), 1, Nid::cmc_transaction_id, &kept, 0), 0);
  // The pointer is neither cleared nor released, and the Owned object above still frees it. A push
  // that took it despite failing would have it released twice.
  EXPECT_EQ(kept, status.get());
  Owned<CMP_REVREQ> revocation{CMP_REVREQ_new()};
  CMP_REVREQ* held = revocation.get();
  // A revocation offered as a status: both are structures, but the type must match the nid
  // exactly.
  EXPECT_EQ(CMP_TATTR_push(object.get(), 1, Nid::cmc_status_info, &held, 0), 0);
  EXPECT_EQ(held, revocation.get());
  EXPECT_EQ(take_errors(), (Errors{{66, 263, 12}, {66, 263, 77}, {66, 263, 12}, {66, 263, 77}}));

  // BodyPartIDs run from 0 to 2^32 - 1 (RFC 5272, 3.2.1).
  EXPECT_EQ(CMP_add_reg_info(object.get(), -1, bytes.get()), 0);
  EXPECT_EQ(CMP_add_reg_info(object.get(), max_body_part_id + 1, bytes.get()), 0);
  EXPECT_EQ(CMP_add_status_info(object.get(), 1, 0, max_body_part_id + 1, nullptr, -1), 0);
  PKCS10* request = PKCS10_new();
  EXPECT_EQ(CMP_push_PKCS10(object.get(), -1, &request), 0);
  // The refused request still belongs to the caller, who has to free it.
  PKCS10_free(request);
  EXPECT_EQ(take_errors(), (Errors{{66, 263, 12},
                                   {66, 263, 77},
                                   {66, 264, 66},
                                   {66, 264, 77},
                                   {66, 263, 12},
                                   {66, 263, 77},
                                   {66, 264, 66},
                                   {66, 264, 77},
                                   {66, 259, 12},
                                   {66, 259, 77},
                                   {66, 314, 12},
                                   {66, 314, 77}}));
  // The lists are still null: a refused value does not even create an empty one.
  EXPECT_FALSE(object->controls);
  EXPECT_FALSE(object->requests);
}

TEST(CmcObject, FailsToWriteWhatItHasNoWriterFor) {
  // A senderNonce has no writer; a value put in place of another type is not written either, and is
  // released as what it is.
  const auto sender_nonce = [](CMP* object) {
    // Adding octets under this nid succeeds, because the value has the right type for a plain
    // control; only the write finds no way to encode it.
    return CMP_add_octet_string(object, 1, Nid::cmc_sender_nonce, octets("01").get(), 0) == 1;
  };
  const auto status_as_bytes = [](CMP* object) {
    if (CMP_add_status_info(object, 1, 0, 1, nullptr, -1) != 1) return false;
    // The assignment releases the CMP_STATUS and puts octets in its place while the nid stays, so
    // the nid and the value no longer agree.
    sk_CMP_TATTR_value(object->controls.get(), 0)->value = octets("01");
    return true;
  };
  const auto bytes_as_revocation = [](CMP* object) {
    if (CMP_set_trans_id(object, 1, octets("01").get()) != 1) return false;
    sk_CMP_TATTR_value(object->controls.get(), 0)->value = Owned<CMP_REVREQ>{CMP_REVREQ_new()};
    return true;
  };
  const auto empty_request = [](CMP* object) {
    // A new PKCS10 has no signed request inside, which the push accepts and the write cannot
    // encode.
    PKCS10* request = PKCS10_new();
    return CMP_push_PKCS10(object, 1, &request) == 1;
  };
  for (const auto& fill :
       std::vector<bool (*)(CMP*)>{sender_nonce, status_as_bytes, bytes_as_revocation, empty_request}) {
    const Owned<CMP> object{CMP_new()};
    // This write succeeds and leaves a body in the object, so that the check at the end can tell a
    // dropped body from one that never was.
    EXPECT_EQ(written(object.get(), Nid::pki_data), "30083000300030003000");
    ASSERT_TRUE(fill(object.get()));
    ASSERT_EQ(written(object.get(), Nid::pki_data), "");
    // The same two entries come from every cause, so the caller cannot tell from them which
    // control or request failed.
    EXPECT_EQ(take_errors(), (Errors{{66, 255, 12}, {66, 255, 12}}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(object->body));  // The earlier body is gone too.
  }
}

TEST(CmcObject, DrawsAPositiveTransactionId) {
  const std::pair<std::string, std::string> cases[] = {
      {"ff123456", "02047f123456"},  // The top bit is cleared: below 2^31.
      {"80000001", "020101"},
      {"00000000", "020100"},
  };
  for (const auto& [drawn, integer_hex] : cases) {
    // The octets are doubled because the id is drawn twice, four octets each time.
    const ScriptedRandom generator{from_hex(drawn + drawn)};
    const Owned<CMP> object{CMP_new()};
    ASSERT_EQ(CMP_set_default_trans_id(object.get(), 4), 1);
    // If the first id were not replaced, the body below would hold two controls instead of one.
    ASSERT_EQ(CMP_set_default_trans_id(object.get(), 4), 1);  // Replaces the first.
    // The mask leaves ff123456 as 7f123456 and 80000001 as 1. The INTEGER is written in its
    // shortest form, so the latter takes one octet, and zero is allowed and written as 020100.
    EXPECT_EQ(written(object.get(), Nid::response_body),
              sequence(sequence(tagged_attribute("020104", transaction_id_type, integer_hex)) + "3000"
                                                                                                "3000"))
        << drawn;
  }
  // Two octets are too few for a draw of four, so the generator runs out.
  const ScriptedRandom exhausted{from_hex("0102")};
  const Owned<CMP> object{CMP_new()};
  EXPECT_EQ(CMP_set_default_trans_id(object.get(), 4), 0);
  // The draw comes before any change to the object, so a failure leaves it without a control list.
  EXPECT_FALSE(object->controls);
  take_errors();
}

}  // namespace
}  // namespace tarnwell
