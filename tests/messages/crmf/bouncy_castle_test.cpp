/*
 * Exchanges CRMF requests with Bouncy Castle in both directions, so that each library checks
 * proofs of possession made by the other. Questions are gathered first and sent in one call, and
 * the answers are matched to them by position. In both directions a request with one bit changed
 * must still parse and fail only in its proof.
 */
#include <gtest/gtest.h>

#include "messages/crmf/request.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/key_records.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

std::string text_of_answer(const Bytes& answer) { return {answer.begin(), answer.end()}; }

/// A request for the key's public half with certReqId `id` and serial 0x0102, its proof as `prove` makes it.
Bytes request_for(const PKEY& key, int64_t id, bool signed_proof) {
  const Owned<CRMF> record{CRMF_new()};
  const Owned<BUFFER> serial = make_buffer(from_hex("0102"));
  EXPECT_EQ(CRMF_set_id(record.get(), id), 1);
  EXPECT_EQ(CRMF_set_serial(record.get(), serial.get()), 1);
  EXPECT_EQ(CRMF_set_pubkey_PKEY(record.get(), &key, 1), 1);
  // The proof comes last because the signature covers the certificate request, so a field set
  // afterwards would not match it. The other branch claims that a registration authority has
  // verified possession, and carries no signature.
  EXPECT_EQ(
      signed_proof ? CRMF_sign(record.get(), &key, Nid::sha256) : CRMF_set_pop_ra_verified(record.get()), 1);
  const Owned<BUFFER> der{CRMF_get(record.get())};
  return der ? Bytes{der->bytes().begin(), der->bytes().end()} : Bytes{};
}

// Names and times are left out: Bouncy Castle tags them EXPLICIT, as RFC 4211's module does, and this
// library IMPLICIT.
TEST(CrmfPeer, OurProofsVerifyInBouncyCastle) {
  const ScriptedRandom generator = ample_random();
  const int types[] = {388, 389, 6};
  std::vector<Question> questions;
  for (const int type : types) {
    const Owned<PKEY> key{PKEY_split(sample_record(type).get(), nullptr)};
    ASSERT_TRUE(key) << type;
    // The id is the largest 32-bit unsigned value, which a signed 32-bit integer could not hold.
    const Bytes signed_request = request_for(*key, 4294967295, true);
    Bytes forged = signed_request;
    // Flipping one bit keeps the DER lengths intact.
    forged[forged.size() - 3] ^= 0x01;  // Inside the signature value.
    questions.push_back({"Crmf.read", to_hex(signed_request)});
    questions.push_back({"Crmf.read", to_hex(forged)});
    questions.push_back({"Crmf.read", to_hex(request_for(*key, 3, false))});
  }
  ERR_clear_error();
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);
  for (size_t i = 0; i < std::size(types); ++i) {
    SCOPED_TRACE(types[i]);
    // Three questions were asked per key type, so the second type has answers 3, 4 and 5. Serial
    // 0x0102 is 258; "pop" is the tag of the proof, 1 for a signature and 0 for raVerified.
    EXPECT_EQ(text_of_answer(answers[3 * i]), "id 4294967295 serial 258 pop 1 valid");
    EXPECT_EQ(text_of_answer(answers[3 * i + 1]), "id 4294967295 serial 258 pop 1 forged");
    EXPECT_EQ(text_of_answer(answers[3 * i + 2]), "id 3 serial 258 pop 0");
  }
}

TEST(CrmfPeer, BouncyCastleProofsVerifyHere) {
  const std::pair<std::string, Nid> kinds[] = {{"rsa", Nid::rsa_encryption}, {"gost2012-256", Nid{388}}};
  std::vector<Question> questions;
  for (const auto& [kind, nid] : kinds) questions.push_back({"Crmf.make", kind, "9", "00ff"});
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);

  for (size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].first);
    const Bytes& der = answers[i];
    Owned<CRMF> read{CRMF_read(der.data(), std::ssize(der))};
    ASSERT_TRUE(read);
    EXPECT_EQ(read->certReqId, 9);
    // The leading 00 keeps the DER INTEGER positive and is not part of the stored number.
    EXPECT_EQ(to_hex(read->serial->bytes()), "ff");
    EXPECT_EQ(read->key_algorithm, kinds[i].second);
    EXPECT_TRUE(read->fingerprint);
    ASSERT_EQ(sk_V3EXT_num(read->extensions.get()), 1);
    EXPECT_EQ(sk_V3EXT_value(read->extensions.get(), 0)->nid, Nid::subject_key_identifier);
    EXPECT_EQ(read->pop_kind, PopoKind::signature);
    EXPECT_EQ(read->pop_result, 1);
    const Owned<BUFFER> again{CRMF_get(read.get())};
    EXPECT_EQ(to_hex(again->bytes()), to_hex(der));

    // The serial number 0xFF made 0xFE: the request is the same but for its proof.
    Bytes changed = der;
    // The text found is tag 81, length 02 and the value 00 FF. Two digits make a byte, so a match
    // at digit 40 is byte 20, and 3 more lead to the FF. If nothing is found, at() throws on the
    // huge index.
    const size_t at = to_hex(der).find("810200ff") / 2 + 3;
    ASSERT_EQ(changed.at(at), 0xFF);
    changed[at] = 0xFE;
    // A failed proof does not make the reading fail: the request is returned, no error is queued,
    // and pop_result is the only sign.
    read.reset(CRMF_read(changed.data(), std::ssize(changed)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pop_result, 0);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
