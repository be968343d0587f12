/*
 * Tests the calls that name a curve and an S-box by identifier, for signatures over a stream and
 * for Diffie-Hellman. A stream runs through one context in a fixed order: start, any number of
 * updates, then a final call that verifies or signs, with a new start before the next message. The
 * message is the signed part of a published certificate, so verification and, with the published
 * nonce, signing can be compared octet for octet.
 */
#include "gost/ecgost/by_id.h"

#include <gtest/gtest.h>

#include "frame/asn1/ber.h"
#include "support/ecgost.h"

namespace tarnwell {
namespace {

/// The certificate of RFC 4491, 4.2.
class EcgostStream : public testing::Test {
 protected:
  // The defaults are those the certificate was signed with; 65 octets are the prefix 04 and two
  // coordinates of 32. Tests override one argument to get a refusal.
  int start(CurveId curve = CurveId::cp256xa, SboxId sbox = SboxId::hash_cryptopro, int key_length = 65) {
    return ECGOST_verify_init(context.get(), curve, public_key.data(), key_length, sbox, nullptr);
  }

  void feed() {
    const Bytes certificate = answer.bytes("certificate");
    // The outer read opens the certificate and the inner one takes its first element. The
    // signature covers that element with its header, hence encoding and not contents.
    const ByteView signed_part = BerReader{BerReader{certificate}.read()->contents}.read()->encoding;
    // The split after 5 octets makes the hash carry a partial block from one update to the next.
    ECGOST_update(context.get(), signed_part.data(), 5);
    ECGOST_update(context.get(), signed_part.data() + 5, std::ssize(signed_part) - 5);
  }

  const KnownAnswer answer = known_answers("signatures.txt", "certificate 2001").front();
  const Bytes public_key = from_hex("04" + answer.text("qx") + answer.text("qy"));
  const Bytes signature = from_hex(answer.text("r") + answer.text("s"));
  const Owned<ECGOST_SIGN> context{ECGOST_SIGN_new()};
};

TEST_F(EcgostStream, VerifiesTheSignedMessageAndNoOther) {
  ASSERT_EQ(start(), 1);
  feed();
  EXPECT_EQ(ECGOST_verify_final(context.get(), signature.data(), 64), 1);

  ASSERT_EQ(start(), 1);
  feed();
  // One more octet changes the digest, so a genuine signature must now fail as a mismatch, not as
  // a bad argument.
  ECGOST_update(context.get(), "!", 1);
  EXPECT_EQ(ECGOST_verify_final(context.get(), signature.data(), 64), 0);
  EXPECT_EQ(last_error(), 7);
  EXPECT_EQ(take_errors(), (Errors{{75, 131, 105}, {75, 131, 75}, {75, 136, 75}}));

  const auto verify_digest = [&](const char* field) {
    return ECGOST_verify_digest(CurveId::cp256xa, public_key.data(), 65, answer.bytes(field).data(),
                                signature.data(), 64);
  };
  // Only the field e is in the form this call expects. The other one is taken for the digest of
  // some other message and refused as a mismatch.
  EXPECT_EQ(verify_digest("e"), 1);
  EXPECT_EQ(verify_digest("digest"), 0);
  EXPECT_EQ(take_errors(), (Errors{{75, 131, 105}, {75, 131, 75}, {75, 138, 75}, {75, 138, 75}}));
}

TEST_F(EcgostStream, SignsOnlyWithAPrivateValue) {
  Bytes made(64);
  int length = 0;
  ASSERT_EQ(start(), 1);
  // A context started for verification holds only a public key, so it cannot sign.
  EXPECT_EQ(ECGOST_sign_final(context.get(), made.data(), &length), 0);
  EXPECT_EQ(last_error(), 16);
  EXPECT_EQ(take_errors(), (Errors{{75, 126, 12}, {75, 126, 75}, {75, 134, 12}, {75, 134, 75}}));

  const ScriptedRandom random{
      known_answers("gost-certificates.txt", "rfc4491-4.2-gost-r-34.10-2001").front().bytes("nonce")};
  ASSERT_EQ(start(), 1);
  // The private value goes in after start, into the key that the context then holds.
  context->key->d.reset(new MaskedNumber{answer.bytes("d")});
  feed();
  EXPECT_EQ(ECGOST_sign_final(context.get(), made.data(), &length), 1);
  // length is output only here: the 0 it held before the call did not count as the room available.
  EXPECT_EQ(length, 64);
  EXPECT_EQ(made, signature);
}

TEST_F(EcgostStream, ReportsBadArguments) {
  // No start has come before this, so the final call has nothing to finish and leaves just one
  // entry.
  EXPECT_EQ(ECGOST_verify_final(context.get(), signature.data(), 64), 0);
  EXPECT_EQ(take_errors(), (Errors{{75, 136, 100}}));
  EXPECT_EQ(start(CurveId{18}), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{75, 135, 100}, {75, 135, 75}}));
  EXPECT_EQ(start(CurveId::cp256xa, SboxId::cryptopro_a), 0);
  EXPECT_EQ(last_error(), 13);
  EXPECT_EQ(take_errors(), (Errors{{75, 135, 75}}));
  // Here the S-box is accepted and the point is at fault: 64 octets are one short of an
  // uncompressed point.
  EXPECT_EQ(start(CurveId::cp256xa, SboxId::test, 64), 0);
  EXPECT_EQ(take_errors(), (Errors{{75, 117, 75}, {75, 135, 75}}));
  ECGOST_update(context.get(), "", 0);
  EXPECT_EQ(last_error(), 1);
}

TEST(EcgostDh, GivesTheSharedXWithoutLeadingZerosAndHashesThatForm) {
  // The base point of CryptoPro A has x = 1.
  const Bytes peer = from_hex(curve_data::cp256a.base_point);
  // With private value 1 the shared point is the peer's point itself, so the shared x is 1 and
  // fits in a single octet instead of 32.
  const Owned<ECDH> ecdh{ECGOST_DH_new(CurveId::cp256a)};
  ecdh->d.reset(new MaskedNumber{Bytes{1}});
  uint8_t x = 0;
  int length = 0;
  // length goes in as the room available and comes back as the length needed: 0 is too little, the
  // call fails and sets 1, and the same call then succeeds.
  EXPECT_EQ(ECGOST_DH_compute_key(ecdh.get(), peer.data(), 65, &x, &length), 0);
  EXPECT_EQ(last_error(), 14);
  EXPECT_EQ(take_errors(), (Errors{{75, 141, 75}}));
  ASSERT_EQ(length, 1);
  EXPECT_EQ(ECGOST_DH_compute_key(ecdh.get(), peer.data(), 65, &x, &length), 1);
  EXPECT_EQ(x, 1);

  const Owned<GOSTE_KEY> key{ECGOST_DH_get_secret_key(ecdh.get(), SboxId::hash_cryptopro)};
  ASSERT_NE(key, nullptr);
  // The expected key hashes one octet. A version of x padded to 32 octets would give another
  // digest.
  EXPECT_EQ(to_hex(bytes_at(ClearKey{*key}.data(), 32)),
            to_hex(bytes_at(GOSTH_digest(&x, 1, nullptr, CP_GOSTH_get_sbox(), nullptr), 32)));

  // The peer's point is cut short by one octet. After this failure the secret of the earlier
  // agreement must be gone, so no key can be had from it.
  EXPECT_EQ(ECGOST_DH_compute_shared_secret(ecdh.get(), peer.data(), 64), 0);
  EXPECT_EQ(ECGOST_DH_get_secret_key(ecdh.get(), SboxId::hash_cryptopro), nullptr);
  EXPECT_EQ(ECGOST_DH_new(CurveId{18}), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{75, 117, 75}, {75, 141, 75}, {75, 157, 100}, {75, 139, 75}}));
}

}  // namespace
}  // namespace tarnwell
