/*
 * Reads and writes the two CMC bodies, CMP_PKI_DATA with its four lists and CMP_RESPONSE_BODY with
 * its three, and compares the DER as hex. Most tests start from the sample of `full_pki_data`,
 * decode it and expect the same bytes back; others cut it, flip its bits or send it through
 * streams and files. The last test builds both bodies by hand and lets Bouncy Castle read them.
 * Tests that provoke errors collect them with `take_errors`, which also empties the queue for the
 * next step.
 */
#include "messages/cmc/body.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "messages/cmc/cmc_samples.h"
#include "support/errors.h"
#include "support/hostile.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// RFC 5652, 3: ContentInfo of id-data holding "CMC".
const std::string content_info =
    sequence(tlv("06", "2a864886f70d010701") + tlv("a0", tlv("04", text("CMC"))));

/// One of each part: a tcr, a crm, a content and another message besides three controls.
std::string full_pki_data() {
  // The four lists stand in the order controls, requests, contents, other messages. `substr(4)`
  // drops the message's tag and length, two bytes or four hex digits, because `tlv` writes new
  // ones under a1. That holds only while the message's length fits in one byte, that is, below
  // 128.
  return sequence(
      sequence(tagged_attribute("020101", transaction_id_type, largest_body_part) +
               tagged_attribute("020102", sender_nonce_type, tlv("04", "0102030405060708")) +
               tagged_attribute("020103", revoke_request_type, revoke_request)) +
      sequence(tlv("a0", largest_body_part + certification_request) + tlv("a1", crmf_message.substr(4))) +
      sequence(sequence("020105" + content_info)) +
      sequence(sequence("020106" + tlv("06", "2a0304") + "0500")));
}

TEST(CmcBody, WritesEveryListEvenWhenEmpty) {
  const Owned<CMP_PKI_DATA> data{CMP_PKI_DATA_new()};
  // Four empty lists of two bytes each make the outer length 08; the response below has three,
  // hence 06.
  EXPECT_EQ(encoded(i2d_CMP_PKI_DATA, data.get()), "3008300030003000"
                                                   "3000");
  const Owned<CMP_RESPONSE_BODY> response{CMP_RESPONSE_BODY_new()};
  EXPECT_EQ(encoded(i2d_CMP_RESPONSE_BODY, response.get()), "3006300030003000");

  const Owned<CMP_PKI_DATA> read = decoded(d2i_CMP_PKI_DATA, "3008300030003000"
                                                             "3000");
  ASSERT_TRUE(read);
  EXPECT_EQ(sk_CMP_TAGGED_ATTRIBUTE_num(read->controlSequence.get()), 0);
  EXPECT_EQ(sk_CMP_TAGGED_REQUEST_num(read->reqSequence.get()), 0);
  EXPECT_EQ(sk_CMP_TAGGED_CONTENT_INFO_num(read->cmsSequence.get()), 0);
  EXPECT_EQ(sk_CMP_OTHER_MSG_num(read->otherMsgSequence.get()), 0);
  EXPECT_TRUE(decoded(d2i_CMP_RESPONSE_BODY, "3006300030003000"));

  // A list that is not there cannot be written.
  data->reqSequence.reset();
  // A null output only asks for the length, so 0 here means failure and not an empty encoding.
  EXPECT_EQ(i2d_CMP_PKI_DATA(data.get(), nullptr), 0);
  EXPECT_EQ(i2d_CMP_PKI_DATA(nullptr, nullptr), 0);
  // A failed write leaves no error record, unlike the failed reads of the next test.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(CmcBody, SaysWhichPartCannotBeRead) {
  // Records are listed in the order they are raised: the part that failed comes first, then 272
  // for the body around it. The last number of the 272 record tells the cases apart: 5 for no
  // input, 4 for a list missing or unreadable, 8 for something after the last list (four lists and
  // a NULL, 8 + 2 = 0a bytes), and 9 for the indefinite length 80, which DER does not allow. The
  // tag a2 fails as a request, since the sample's choices are a0 and a1.
  const std::pair<std::string, Errors> cases[] = {
      {"", {{13, 272, 5}}},
      {"3006300030003000", {{13, 272, 4}}},  // No reqSequence, or no otherMsgSequence.
      {"300a300030003000"
       "3000"
       "0500",
       {{13, 272, 8}}},
      {sequence("3000" + sequence("a2" + crmf_message.substr(2)) +
                "3000"
                "3000"),
       {{13, 276, 7}, {13, 272, 4}}},
      {sequence(sequence(sequence("020101" + transaction_id_type)) + "3000"
                                                                     "3000"
                                                                     "3000"),
       {{13, 274, 4}, {13, 272, 4}}},
      {sequence("3000"
                "3000" +
                sequence(sequence("020101")) + "3000"),
       {{13, 280, 4}, {13, 272, 4}}},
      {sequence("3000"
                "3000"
                "3000" +
                sequence(sequence("020101"
                                  "0500"))),
       {{13, 282, 4}, {13, 272, 4}}},
      {"3080300030003000"
       "3000",
       {{13, 272, 9}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_CMP_PKI_DATA, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
  // Four lists are one too many for a response, so it ends with the same 8 as the surplus NULL
  // above.
  EXPECT_FALSE(decoded(d2i_CMP_RESPONSE_BODY, "3008300030003000"
                                              "3000"));
  EXPECT_EQ(take_errors(), (Errors{{13, 290, 8}}));
}

TEST(CmcBody, IsCountedAndKeepsItsCountWhenFilledInPlace) {
  CMP_PKI_DATA* data = CMP_PKI_DATA_new();
  // The count is now two, one from the constructor and one from here. Decoding into the existing
  // object replaces its lists but must not reset that count, or the two frees below would no
  // longer match it.
  add_reference(data);
  EXPECT_TRUE(decodes(d2i_CMP_PKI_DATA, &data, full_pki_data()));
  EXPECT_EQ(data->references.value(), 2);
  EXPECT_EQ(sk_CMP_TAGGED_REQUEST_num(data->reqSequence.get()), 2);

  // Drops the count from two to one, so the object may still be encoded on the next line.
  CMP_PKI_DATA_free(data);
  EXPECT_EQ(encoded(i2d_CMP_PKI_DATA, data), full_pki_data());
  CMP_PKI_DATA_free(data);  // The last reference: the sanitizers see a leak or a double free.
  CMP_PKI_DATA_free(nullptr);
  CMP_RESPONSE_BODY_free(nullptr);
}

TEST(CmcBody, ComesBackWholeAndLeavesItsInputAsItWas) {
  const Bytes der = from_hex(full_pki_data());
  // The decoder works on this copy, while `der` stays aside to show whether any input byte was
  // changed.
  Bytes input = der;
  const uint8_t* in = input.data();
  const Owned<CMP_PKI_DATA> data{d2i_CMP_PKI_DATA(nullptr, &in, input.size())};
  ASSERT_TRUE(data);
  EXPECT_EQ(input, der);
  EXPECT_EQ(encoded(i2d_CMP_PKI_DATA, data.get()), full_pki_data());
  const auto* request = sk_CMP_TAGGED_REQUEST_value(data->reqSequence.get(), 1);
  EXPECT_EQ(request->kind, TaggedRequestKind::crm);
  // The content is held as a generic ASN.1 value, so encoding it again must give the very bytes
  // that went in.
  EXPECT_EQ(
      der_hex(::i2d_ASN1_TYPE, sk_CMP_TAGGED_CONTENT_INFO_value(data->cmsSequence.get(), 0)->contentInfo),
      content_info);

  // A cut body is refused as a whole: no object comes back and the cursor stays at the start, so a
  // caller can try the same bytes again. Whichever inner part failed first, the last record is the
  // body's 272.
  for_each_cut(der, [](ByteView part) {
    const uint8_t* cursor = part.data();
    EXPECT_EQ(d2i_CMP_PKI_DATA(nullptr, &cursor, std::ssize(part)), nullptr);
    EXPECT_EQ(cursor, part.data());
    const Errors errors = take_errors();
    // Stops here when the list is empty, because `back()` on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back()[1], 272);
  });
}

TEST(CmcBody, SurvivesEveryFlippedBit) {
  const Bytes der = from_hex(full_pki_data());
  int read = 0;
  for_each_flipped_bit(der, [&read](ByteView damaged) {
    const uint8_t* in = damaged.data();
    const Owned<CMP_PKI_DATA> data{d2i_CMP_PKI_DATA(nullptr, &in, std::ssize(damaged))};
    if (data) {
      ++read;
      // The first call measures and the second writes, and both must agree on the length. A
      // negative result is raised to 0, since as a vector size it would turn into a huge number.
      Bytes again(std::max(i2d_CMP_PKI_DATA(data.get(), nullptr), 0));
      uint8_t* out = again.data();
      EXPECT_EQ(i2d_CMP_PKI_DATA(data.get(), &out), std::ssize(again));
    }
    // Damaged input leaves records behind; dropping them on each round keeps them from piling up
    // and reaching later tests.
    take_errors();
  });
  EXPECT_GT(read, 0);  // Flips inside the numbers, nonces and texts still make bodies.
}

TEST(CmcBody, TravelsOnStreamsAndFiles) {
  const Owned<CMP_PKI_DATA> data = decoded(d2i_CMP_PKI_DATA, full_pki_data());
  const Owned<BIO> stream = memory_stream();
  ASSERT_EQ(i2d_CMP_PKI_DATA_bio(stream.get(), data.get()), 1);
  ::BIO_write(stream.get(), "\x05\x00", 2);
  const Owned<CMP_PKI_DATA> read{d2i_CMP_PKI_DATA_bio(stream.get(), nullptr)};
  ASSERT_TRUE(read);
  EXPECT_EQ(encoded(i2d_CMP_PKI_DATA, read.get()), full_pki_data());
  EXPECT_EQ(to_hex(buffer_of(*stream)->bytes()), "0500");  // What follows stays on the stream.
  // The two bytes left over are a NULL where a SEQUENCE must start, so this read fails.
  EXPECT_EQ(d2i_CMP_PKI_DATA_bio(stream.get(), nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{13, 272, 7}}));

  const Owned<CMP_RESPONSE_BODY> response = decoded(d2i_CMP_RESPONSE_BODY, "3006300030003000");
  FILE* const file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Both bodies go into one file back to back. Reading them again works only if the first read
  // stops exactly at the end of its body and takes nothing of the second.
  EXPECT_EQ(i2d_CMP_PKI_DATA_fp(file, data.get()), 1);
  EXPECT_EQ(i2d_CMP_RESPONSE_BODY_fp(file, response.get()), 1);
  std::rewind(file);
  CMP_PKI_DATA* slot = CMP_PKI_DATA_new();
  const Owned<CMP_PKI_DATA> owner{slot};
  // The object in `slot` is filled in place and returned, so `owner` remains its only owner; a new
  // object here would leave `slot` and `owner` pointing at different ones.
  EXPECT_EQ(d2i_CMP_PKI_DATA_fp(file, &slot), owner.get());
  EXPECT_EQ(encoded(i2d_CMP_PKI_DATA, slot), full_pki_data());
  const Owned<CMP_RESPONSE_BODY> second{d2i_CMP_RESPONSE_BODY_fp(file, nullptr)};
  EXPECT_TRUE(second);
  std::fclose(file);

  const Owned<BIO> memory = memory_stream();
  EXPECT_EQ(i2d_CMP_RESPONSE_BODY_bio(memory.get(), response.get()), 1);
  EXPECT_TRUE(Owned<CMP_RESPONSE_BODY>{d2i_CMP_RESPONSE_BODY_bio(memory.get(), nullptr)});
  EXPECT_EQ(d2i_CMP_PKI_DATA_fp(nullptr, nullptr), nullptr);
  EXPECT_EQ(i2d_CMP_RESPONSE_BODY_fp(nullptr, response.get()), 0);
  take_errors();
}

/// A control of one value, built as a writer builds it.
void push_control(Stack<CMP_TAGGED_ATTRIBUTE>* controls, long body_part, Nid nid, void* value) {
  Owned<CMP_TAGGED_ATTRIBUTE> control{CMP_TAGGED_ATTRIBUTE_new()};
  ::ASN1_INTEGER_set(control->bodyPartID.get(), body_part);
  // Object identifier, nid and method all derive from the one `nid`, so they cannot contradict
  // each other.
  control->attrType = OBJ_nid2obj(nid);
  control->nid = nid;
  control->meth = CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(nid);
  // The value goes in as an untyped pointer, so nothing checks that it suits the nid: a
  // transaction id needs an ASN1_INTEGER, a nonce an ASN1_OCTET_STRING. Callers hand over
  // ownership, which is why decoded values are passed with `release()`.
  StackOperations<void>::push(&control->attrValues, value);
  controls->adopt(std::move(control));
}

TEST(CmcBody, BouncyCastleReadsWhatWeWrite) {
  // A PKCS #10 request that openssl signs: Bouncy Castle checks its signature inside the body.
  const std::string pkcs10 = output_of("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
                                       "-keyout /dev/null -subj /CN=Tarnwell "
                                       "-outform DER 2>/dev/null");
  const Owned<CMP_PKI_DATA> data{CMP_PKI_DATA_new()};
  push_control(data->controlSequence.get(), 1, Nid::cmc_transaction_id,
               read_hex(::d2i_ASN1_INTEGER, largest_body_part));
  push_control(data->controlSequence.get(), 2, Nid::cmc_sender_nonce,
               read_hex(::d2i_ASN1_OCTET_STRING, tlv("04", "0102030405060708")));
  push_control(data->controlSequence.get(), 3, Nid::cmc_revoke_request,
               decoded(d2i_CMP_REVOKE_REQUEST, revoke_request).release());

  Owned<CMP_TAGGED_REQUEST> tcr{CMP_TAGGED_REQUEST_new()};
  // `kind` names the member in use, so it has to be set together with the matching pointer.
  tcr->kind = TaggedRequestKind::tcr;
  tcr->tcr.reset(CMP_TAGGED_CERTIFICATION_REQUEST_new());
  ::ASN1_INTEGER_set_uint64(tcr->tcr->bodyPartID, 4294967295);
  // The new object already holds an empty request; it is freed before the pointer is overwritten,
  // or it would leak.
  X509_REQ_free(tcr->tcr->certificationRequest);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(pkcs10.data());
  tcr->tcr->certificationRequest = d2i_X509_REQ(nullptr, &in, std::ssize(pkcs10));
  ASSERT_NE(tcr->tcr->certificationRequest, nullptr);
  data->reqSequence->adopt(std::move(tcr));
  // `substr(2)` removes only the tag and keeps the length, so a1 simply takes the old tag's place.
  data->reqSequence->adopt(decoded(d2i_CMP_TAGGED_REQUEST, "a1" + crmf_message.substr(2)));
  data->cmsSequence->adopt(decoded(d2i_CMP_TAGGED_CONTENT_INFO, sequence("020105" + content_info)));
  data->otherMsgSequence->adopt(
      decoded(d2i_CMP_OTHER_MSG, sequence("020106" + tlv("06", "2a0304") + "0500")));
  const std::string written = encoded(i2d_CMP_PKI_DATA, data.get());
  EXPECT_NE(written.find(to_hex(bytes_of(pkcs10))), std::string::npos);  // The request as it was signed.

  const Owned<CMP_RESPONSE_BODY> response{CMP_RESPONSE_BODY_new()};
  push_control(response->controlSequence.get(), 7, Nid::cmc_status_info,
               decoded(d2i_CMP_STATUS_INFO, failed_status).release());
  push_control(response->controlSequence.get(), 8, Nid::cmc_response_info,
               read_hex(::d2i_ASN1_OCTET_STRING, tlv("04", text("answer"))));
  const std::string answer = encoded(i2d_CMP_RESPONSE_BODY, response.get());

  // Both bodies go out in one call, and the answers are read by position: 0 for the data, 1 for
  // the response.
  const std::vector<Bytes> read = ask_bouncy_castle({{"Cmc.pkiData", written}, {"Cmc.pkiResponse", answer}});
  // The lines follow the order of the lists. The last one shows how an identifier is read: in
  // 2a0304 the byte 2a is 42 = 40 * 1 + 2, which gives 1.2, and then come 3 and 4.
  EXPECT_EQ(
      text_of(read.at(0)),
      "control 1 1.3.6.1.5.5.7.7.5 [4294967295]\n"
      "control 2 1.3.6.1.5.5.7.7.6 [0102030405060708]\n"
      "control 3 1.3.6.1.5.5.7.7.17 [revoke CN=Tarnwell CA 15 1 20250101000000Z 736563726574 \"lost\"]\n"
      "tcr 4294967295 CN=Tarnwell signed\n"
      "crm 7\n"
      "content 5 1.2.840.113549.1.7.1\n"
      "other 6 1.2.3.4\n");
  // Octet strings are shown as hex: 616e73776572 is the text "answer" pushed above.
  EXPECT_EQ(text_of(read.at(1)), "control 7 1.3.6.1.5.5.7.7.1 [status 2 part 1 \"refused\" fail 2]\n"
                                 "control 8 1.3.6.1.5.5.7.7.19 [616e73776572]\n");
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
