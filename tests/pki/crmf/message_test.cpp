/*
 * Checks reading and writing of a whole certificate request message against DER spelled out in
 * hex. Samples are joined from a few shared pieces, then built or decoded, written back and
 * compared to the octet. Others are cut, damaged or wrong and must fail with the errors listed.
 * The error queue is shared by all of this, so a test that provokes failures empties it with
 * take_errors before the next comparison.
 */
#include "pki/crmf/message.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "frame/encoding/stream.h"
#include "pki/crmf/crmf_samples.h"
#include "pki/x509/signed.h"
#include "support/errors.h"
#include "support/hostile.h"

namespace tarnwell {
namespace {

/// certReqId 0 and an empty template.
const std::string request = sequence("020100"
                                     "3000");

/// The members of a POPOSigningKey without poposkInput.
const std::string signing_key_proof = signing_algorithm + tlv("03", "00"
                                                                    "a1b2c3");

/// RFC 4211, 4.1: POPOSigningKeyInput ::= SEQUENCE { authInfo CHOICE { sender [0] GeneralName, ... },
/// publicKey SubjectPublicKeyInfo }; here the sender is the rfc822Name [1] of GeneralName.
const std::string signing_key_input = tlv("a0", tlv("81", text("ca@tarnwell.test"))) + public_key_info;

// One entry of regInfo. The samples wrap it in a further SEQUENCE, because regInfo is a list.
const std::string registration_entry =
    sequence(tlv("06", "2b0601050507050201") + tlv("0c", text("version?1%")));

// Builds a message with request id 0 and the given proof. Without a value just the kind is set,
// which lets a test see what is written when the two don't match.
Owned<CRMF_CERT_REQ_MSG> message_with(PopoKind kind, bool with_value) {
  Owned<CRMF_CERT_REQ_MSG> message{CRMF_CERT_REQ_MSG_new()};
  ::ASN1_INTEGER_set(message->certReq->certReqId, 0);
  message->popo_kind = kind;
  if (with_value && kind == PopoKind::signature) {
    // A signature proof has a typed member of its own. It is read here as a plain SEQUENCE; in the
    // message the tag a1 takes the place of 30.
    message->signature = decoded(d2i_CRMF_POPOSIGNINGKEY, sequence(signing_key_proof));
  } else if (with_value) {
    // The other kinds keep a generic value: 3003020101, a SEQUENCE with INTEGER 1, is written as
    // a203020101 or a303020101 depending on the kind.
    message->popo_value.reset(read_hex(::d2i_ASN1_TYPE, "3003020101"));
  }
  return message;
}

TEST(CrmfMessage, WritesTheProofOfEachKindThatItCan) {
  // A kind that needs a value but has none is written as no proof at all, so signature without one
  // gives the bare request. ra_verified needs no value: its whole encoding is 8000, an empty [0].
  const struct {
    PopoKind kind;
    bool with_value;
    std::string der;
  } cases[] = {
      {PopoKind::none, false, sequence(request)},
      {PopoKind::ra_verified, false, sequence(request + "8000")},
      {PopoKind::signature, false, sequence(request)},
      {PopoKind::signature, true, sequence(request + tlv("a1", signing_key_proof))},
      {PopoKind::key_encipherment, false, sequence(request)},
      {PopoKind::key_encipherment, true, sequence(request + tlv("a2", "020101"))},
      {PopoKind::key_agreement, true, sequence(request + tlv("a3", "020101"))},
  };
  for (const auto& [kind, with_value, der] : cases) {
    EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message_with(kind, with_value).get()), der);
  }
  // A null message gives length 0, not a crash.
  EXPECT_EQ(i2d_CRMF_CERT_REQ_MSG(nullptr, nullptr), 0);
}

TEST(CrmfMessage, ReadsEachProofByItsTag) {
  // The signature appears twice, without and with the optional poposkInput under [0]. Checks after
  // the loop pick rows by index, so a new row belongs at the end.
  const std::pair<std::string, PopoKind> cases[] = {
      {"", PopoKind::none},
      {"8000", PopoKind::ra_verified},
      {tlv("a1", signing_key_proof), PopoKind::signature},
      {tlv("a1", tlv("a0", signing_key_input) + signing_key_proof), PopoKind::signature},
      {tlv("a2", "020101"), PopoKind::key_encipherment},
      {tlv("a3", "020101"), PopoKind::key_agreement},
  };
  for (const auto& [popo, kind] : cases) {
    const std::string der = sequence(request + popo);
    const Owned<CRMF_CERT_REQ_MSG> message = decoded(d2i_CRMF_CERT_REQ_MSG, der);
    ASSERT_TRUE(message) << popo;
    EXPECT_EQ(message->popo_kind, kind) << popo;
    EXPECT_EQ(message->regInfo, nullptr);
    EXPECT_EQ(message->signature != nullptr, kind == PopoKind::signature);
    // Relies on the order of the enumerators: the two kinds with a generic value come after
    // signature, none and ra_verified do not.
    EXPECT_EQ(message->popo_value != nullptr, kind > PopoKind::signature);
    EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message.get()), der);
  }

  // What is kept comes back universal: the generic values as SEQUENCEs.
  const auto signed_message = decoded(d2i_CRMF_CERT_REQ_MSG, sequence(request + get<0>(cases[3])));
  // The [0] of the message has become 30 again, with the contents unchanged.
  EXPECT_EQ(der_hex(::i2d_ASN1_TYPE, signed_message->signature->poposkInput), sequence(signing_key_input));
  const auto enciphered = decoded(d2i_CRMF_CERT_REQ_MSG, sequence(request + get<0>(cases[4])));
  EXPECT_EQ(der_hex(::i2d_ASN1_TYPE, enciphered->popo_value.get()), "3003020101");
}

TEST(CrmfMessage, WritesControlsAndRegistrationOnlyWhenItHasSome) {
  const std::string control = sequence(tlv("06", "2b0601050507050101") + tlv("0c", text("secret")));
  // Controls belong inside the inner SEQUENCE, after the template; registration info comes after
  // the proof, in the outer one.
  const std::string der = sequence(sequence("020100"
                                            "3000" +
                                            sequence(control)) +
                                   "8000" + sequence(registration_entry));
  const Owned<CRMF_CERT_REQ_MSG> message = decoded(d2i_CRMF_CERT_REQ_MSG, der);
  ASSERT_TRUE(message);
  EXPECT_EQ(sk_CRMF_CONTROL_num(message->certReq->controls), 1);
  EXPECT_EQ(sk_ATTRIBUTE_TYPE_AND_VALUE_num(message->regInfo.get()), 1);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message.get()), der);

  // Popping hands the entry to the caller, who frees it. The list itself stays, now empty, and
  // must be left out just like a missing one, since an empty SEQUENCE OF would add a stray 3000.
  CRMF_CONTROL_free(sk_CRMF_CONTROL_pop(message->certReq->controls));
  mark_modified(message->certReq->enc);  // Else the request is written in the bytes it was read from.
  ATTRIBUTE_TYPE_AND_VALUE_free(sk_ATTRIBUTE_TYPE_AND_VALUE_pop(message->regInfo.get()));
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message.get()), sequence(request + "8000"));
}

TEST(CrmfMessage, IsCountedAndKeepsItsCountWhenFilledInPlace) {
  CRMF_CERT_REQ_MSG* message = CRMF_CERT_REQ_MSG_new();
  // Stands for a second holder of the same message, so the count is now 2.
  add_reference(message);
  // Decoding into an existing message replaces its contents but must not reset the count, or the
  // first free below would destroy what the second holder still uses.
  EXPECT_TRUE(decodes(d2i_CRMF_CERT_REQ_MSG, &message, sequence(request + "8000")));
  EXPECT_EQ(message->references.value(), 2);
  EXPECT_EQ(message->popo_kind, PopoKind::ra_verified);

  // Drops the count from 2 to 1, so the message can still be written on the next line.
  CRMF_CERT_REQ_MSG_free(message);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message), sequence(request + "8000"));
  CRMF_CERT_REQ_MSG_free(message);  // The last reference: the sanitizers see a leak or a double free.
  CRMF_CERT_REQ_MSG_free(nullptr);
}

TEST(CrmfMessage, SaysWhichPartCannotBeRead) {
  // Errors are listed from the innermost part outwards, and the last entry is always the message's
  // own, with 266 in the middle. A NULL (0500) in place of the message gives one entry with reason
  // 7; in place of the inner request it gives 260 with reason 7, then 266 with reason 4.
  const std::pair<std::string, Errors> cases[] = {
      {"", {{13, 266, 5}}},
      {"0500", {{13, 266, 7}}},
      {"3080" + request, {{13, 266, 9}}},
      {sequence(request + "8000" + "0500"), {{13, 266, 8}}},
      {sequence(request + tlv("a4", "")), {{13, 266, 8}}},
      {sequence("0500"), {{13, 260, 7}, {13, 266, 4}}},
      {sequence(sequence("020100" + sequence(tlv("a4", tlv("80", text("x")))))),
       {{13, 260, 4}, {13, 266, 4}}},
      {sequence(request + "800100"), {{13, 266, 4}}},
      {sequence(request + "a000"), {{13, 266, 4}}},
      {sequence(request + tlv("81", signing_key_proof)), {{13, 270, 7}, {13, 266, 4}}},
      {sequence(request + tlv("a1", "020101")), {{13, 270, 4}, {13, 266, 4}}},
      {sequence(request + tlv("82", "020101")), {{13, 266, 4}}},
      {sequence(request + "8000" + sequence("0500")), {{13, 268, 7}, {13, 266, 4}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_CRMF_CERT_REQ_MSG, der)) << der;
    // Taking the errors also clears them, so each row is compared with its own errors alone.
    EXPECT_EQ(take_errors(), errors) << der;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

/// One of each member, names and times among them.
std::string full_message() {
  // substr(4) drops four hex digits, the tag and a one-octet length, so that a6 can replace the
  // SEQUENCE tag. This works while the key info has fewer than 128 octets of content.
  const std::string certificate_template = sequence(
      tlv("81", "0080") + tlv("a3", name_contents("Tarnwell CA")) +
      tlv("a4", tlv("80", text("250101000000Z")) + tlv("81", text("20500101000000Z"))) +
      tlv("a5", name_contents("Tarnwell")) + tlv("a6", public_key_info.substr(4)) + tlv("a9", ca_extension));
  // Here a4 wraps the complete name, its SEQUENCE included, because a Name is a CHOICE and a tag
  // on it is explicit. The template above puts just the contents under a3 and a5.
  const std::string control =
      sequence(tlv("06", "2b0601050507050105") + sequence(tlv("a4", name_der("Tarnwell CA")) + "020105"));
  return sequence(sequence("020101" + certificate_template + sequence(control)) +
                  tlv("a1", tlv("a0", signing_key_input) + signing_key_proof) + sequence(registration_entry));
}

TEST(CrmfMessage, ComesBackWholeAndLeavesItsInputAsItWas) {
  const Bytes der = from_hex(full_message());
  // A copy to decode from. Tags are turned back into universal ones while reading, and that must
  // not happen in the caller's buffer, so it is compared with the original afterwards.
  Bytes input = der;
  const uint8_t* in = input.data();
  const Owned<CRMF_CERT_REQ_MSG> message{d2i_CRMF_CERT_REQ_MSG(nullptr, &in, input.size())};
  ASSERT_TRUE(message);
  EXPECT_EQ(input, der);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message.get()), full_message());

  for_each_cut(der, [](ByteView part) {
    const uint8_t* cursor = part.data();
    EXPECT_EQ(d2i_CRMF_CERT_REQ_MSG(nullptr, &cursor, std::ssize(part)), nullptr);
    // A failed read leaves the cursor where it was, so a caller can try something else at the same
    // place.
    EXPECT_EQ(cursor, part.data());
    const Errors errors = take_errors();
    // Guards the call of back() below, which needs at least one entry.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back()[1], 266);
  });
}

TEST(CrmfMessage, SurvivesEveryFlippedBit) {
  const Bytes der = from_hex(full_message());
  int read = 0;
  for_each_flipped_bit(der, [&read](ByteView damaged) {
    const uint8_t* in = damaged.data();
    const Owned<CRMF_CERT_REQ_MSG> message{d2i_CRMF_CERT_REQ_MSG(nullptr, &in, std::ssize(damaged))};
    if (message) {
      ++read;
      // The first call measures and the second writes; both must give the same length. The max
      // turns a negative result into 0, which would otherwise become a huge size.
      Bytes again(std::max(i2d_CRMF_CERT_REQ_MSG(message.get(), nullptr), 0));
      uint8_t* out = again.data();
      EXPECT_EQ(i2d_CRMF_CERT_REQ_MSG(message.get(), &out), std::ssize(again));
    }
    // Many flips make the message unreadable, so errors are expected here and dropped before the
    // next round.
    take_errors();
  });
  // Without a message that was still read, the writing above would never have been tried.
  EXPECT_GT(read, 0);  // Flips inside the values' text and numbers are still messages.
}

TEST(CrmfMessage, TravelsOnStreamsAndFiles) {
  const Owned<CRMF_CERT_REQ_MSG> message = decoded(d2i_CRMF_CERT_REQ_MSG, full_message());
  const Owned<BIO> stream = memory_stream();
  ASSERT_EQ(i2d_CRMF_CERT_REQ_MSG_bio(stream.get(), message.get()), 1);
  ::BIO_write(stream.get(), "\x05\x00", 2);
  // Must stop at the end of the first message, although two more octets, 0500, are waiting behind
  // it.
  const Owned<CRMF_CERT_REQ_MSG> read{d2i_CRMF_CERT_REQ_MSG_bio(stream.get(), nullptr)};
  ASSERT_TRUE(read);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, read.get()), full_message());
  EXPECT_EQ(to_hex(buffer_of(*stream)->bytes()), "0500");  // What follows stays on the stream.
  // Now the leftover NULL is next on the stream, and it is refused as a wrong tag with reason 7.
  EXPECT_EQ(d2i_CRMF_CERT_REQ_MSG_bio(stream.get(), nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{13, 266, 7}}));

  FILE* const file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(i2d_CRMF_CERT_REQ_MSG_fp(file, message.get()), 1);
  // The position is at the end after writing, and C requires a repositioning between writing to a
  // file and reading from it.
  std::rewind(file);
  CRMF_CERT_REQ_MSG* slot = CRMF_CERT_REQ_MSG_new();
  const Owned<CRMF_CERT_REQ_MSG> owner{slot};
  // Fills the record that slot points to. The pointer must stay the same, because owner frees it.
  EXPECT_EQ(d2i_CRMF_CERT_REQ_MSG_fp(file, &slot), owner.get());
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, slot), full_message());
  std::fclose(file);
  // A null file is answered with the usual failure values, and errors left by that are dropped
  // below.
  EXPECT_EQ(d2i_CRMF_CERT_REQ_MSG_fp(nullptr, nullptr), nullptr);
  EXPECT_EQ(i2d_CRMF_CERT_REQ_MSG_fp(nullptr, message.get()), 0);
  take_errors();
}

}  // namespace
}  // namespace tarnwell
