/*
 * Checks signature verification through two interfaces: one-shot calls on a digest already
 * computed, and a context that is initialised, fed a message in pieces and then finished. The
 * fixture keeps the example's numbers as hex text, so tests can join and spoil them freely, and
 * GoogleTest builds it anew for each test, so a test may also damage its key. Outcomes are judged
 * by the return value, by last_error and by the queue that take_errors empties. An expectation on
 * the exact queue therefore holds only if earlier entries were taken first.
 */
#include "gost/r3410/verify.h"

#include <gtest/gtest.h>

#include <thread>

#include "gost/curve/modular.h"
#include "gost/r3410/examples.h"
#include "support/errors.h"
#include "support/peers.h"
#include "support/random.h"

namespace tarnwell {
namespace {

int verify(int type, const GOSTS* key, const std::string& digest_hex, const std::string& signature_hex) {
  const Bytes digest = from_hex(digest_hex);
  const Bytes signature = from_hex(signature_hex);
  return GOSTS_verify(static_cast<Nid>(type), key, digest.data(), digest.size(), signature.data(),
                      signature.size());
}

class R3410Verify : public testing::Test {
 protected:
  const KnownAnswer example = annex_example();
  const Owned<GOSTS> key = annex_key();
  const std::string e = example.text("e");
  const std::string q = example.text("q");
  const std::string r = example.text("r");
  const std::string s = example.text("s");
};

TEST_F(R3410Verify, TheStandardsExampleVerifiesInEachFormAndUnderNoOther) {
  // Type 0 is r then s, 274 is s then r, and 178 is DER. In the DER form 0x44 is 68, two integers
  // of 2 header bytes and 32 value bytes each. All nine pairs of type and layout are tried, and
  // only the three that match may verify.
  const std::pair<int, std::string> forms[] = {{0, r + s}, {274, s + r}, {178, "30440220" + r + "0220" + s}};
  for (const auto& [type, unused] : forms) {
    for (const auto& [form, signature] : forms) {
      EXPECT_EQ(verify(type, key.get(), e, signature), type == form) << type << ' ' << form;
      // A success must push nothing and a failure must push something. Taking the errors here also
      // clears the queue for the next pair.
      EXPECT_EQ(take_errors().empty(), type == form);
    }
  }
}

TEST_F(R3410Verify, AWrongSignatureFailsWithItsReason) {
  const std::string zero(64, '0');
  // Zero and q are the nearest values outside the range 1 to q - 1. One half is wrong in each
  // signature, so the four reasons tell both which half failed and at which end.
  const std::pair<std::string, int> out_of_range[] = {
      {zero + s, 102}, {q + s, 104}, {r + zero, 101}, {r + q, 103}};
  for (const auto& [signature, reason] : out_of_range) {
    EXPECT_EQ(verify(0, key.get(), e, signature), 0);
    EXPECT_EQ(take_errors(), (Errors{{78, 113, reason}, {78, 113, 3}}));
  }

  // In the 96 joined bytes these are the last bytes of e, r and s. Flipping the lowest bit gives a
  // plain mismatch, which last_error reports as 7 while the queue gets just the closing entry.
  for (const size_t position : {31, 63, 95}) {
    Bytes all = from_hex(e + r + s);
    all[position] ^= 1;
    EXPECT_EQ(GOSTS_verify(Nid::undef, key.get(), all.data(), 32, all.data() + 32, 64), 0);
    EXPECT_EQ(last_error(), 7);
    EXPECT_EQ(take_errors(), (Errors{{78, 113, 3}}));
  }

  // One byte beyond r and s is refused by length, before any comparison of numbers could give 7.
  EXPECT_EQ(verify(0, key.get(), e, r + s + "00"), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 119, 12}, {78, 113, 3}}));
  key->y.reset();
  EXPECT_EQ(verify(0, key.get(), e, r + s), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 113, 12}, {78, 113, 3}}));
}

// Signing computes s = x*r + k*e mod q, and a digest that is zero mod q is replaced by 1. The s
// made here is x*r + k, the value for e = 1, so the digests 1, 0 and q must all accept it, while 2
// must not.
TEST_F(R3410Verify, AMultipleOfQIsVerifiedAsOne) {
  const Modulo modulo_q{key->q.get()};
  const Owned<BIGNUM> xr = modulo_q.product(number_in(example, "x").get(), number_in(example, "r").get());
  const std::string s_for_one = to_hex(shortest_bytes(modulo_q.sum(xr.get(), number_in(example, "k").get())));
  for (const char* digest : {"01", "00", q.c_str()}) {
    EXPECT_EQ(verify(0, key.get(), digest, r + s_for_one), 1);
  }
  EXPECT_EQ(verify(0, key.get(), "02", r + s_for_one), 0);
}

TEST_F(R3410Verify, HostileParametersFailCleanly) {
  for (const auto member : {&GOSTS::p, &GOSTS::q, &GOSTS::a, &GOSTS::y}) {
    for (const std::string& value : {std::string{"0"}, std::string{"1"}, std::string{"-7"}, e + "00"}) {
      // A fresh key in each round keeps the damage to one member, so no failure can be due to an
      // earlier change.
      const Owned<GOSTS> hostile = annex_key();
      (*hostile).*member = number_from_hex(value.c_str());
      EXPECT_EQ(verify(0, hostile.get(), e, r + s), 0);
      // The reason pushed before the closing entry depends on the member and the value, so only
      // the last entry is compared.
      EXPECT_EQ(take_errors().back(), (std::array{78, 113, 3}));
      // Errors that OpenSSL raised on the way must not be left in its own queue for the caller to
      // find.
      EXPECT_EQ(::ERR_peek_error(), 0U);
    }
  }
}

TEST_F(R3410Verify, NoPowerIsComputedWithNumbersOfAnyLength) {
  for (const auto member : {&GOSTS::p, &GOSTS::q}) {
    // The number has 2,501 hex digits, and 2,500 * 4 + 1 is 10,001 bits. Its last digit keeps it
    // odd, so the refusal can't be blamed on an even modulus.
    const Owned<GOSTS> hostile = annex_key();
    (*hostile).*member = number_from_hex(("1" + std::string(2499, '0') + "1").c_str());  // 10,001 bits.
    EXPECT_EQ(verify(0, hostile.get(), "01", r + s), 0);
    EXPECT_EQ(last_error(), 12) << "a mismatch, 7, is found only by computing";
    EXPECT_EQ(take_errors(), (Errors{{78, 113, 3}}));
    EXPECT_EQ(R3410_generate_pubkey(hostile.get()), 0);
    EXPECT_EQ(take_errors(), (Errors{{65, 121, 3}, {65, 121, 12}}));
  }
}

TEST_F(R3410Verify, ThreadsShareAKey) {
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    // share runs on the main thread while the capture is built, so each thread starts with a
    // handle of its own. The jthreads join when the vector is destroyed at the end of the test,
    // while the fixture's strings still exist.
    threads.emplace_back([this, shared = share(key.get())] {
      for (int n = 0; n < 20; ++n) EXPECT_EQ(verify(0, shared.get(), e, r + s), 1);
    });
  }
}

TEST(R3410Context, TheCertificateOfRfc4491VerifiesByItsDigest) {
  const KnownAnswer answer = known_answers("signatures.txt", "certificate 94").front();
  const Bytes y = answer.bytes("y");
  const Bytes e = answer.bytes("e");
  const Bytes signature = from_hex(answer.text("r") + answer.text("s"));
  EXPECT_EQ(GOSTS_verify_digest(ParamSetId::cryptopro_a, y.data(), e.data(), signature.data(), 64), 1);

  // The same key, digest and signature under another parameter set are well formed but don't
  // match, hence 7.
  EXPECT_EQ(GOSTS_verify_digest(ParamSetId::cryptopro_b, y.data(), e.data(), signature.data(), 64), 0);
  EXPECT_EQ(last_error(), 7);
  EXPECT_EQ(take_errors(), (Errors{{78, 113, 3}, {78, 130, 78}}));
  EXPECT_EQ(GOSTS_verify_digest(ParamSetId::cryptopro_a, nullptr, e.data(), signature.data(), 64), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{78, 130, 108}}));
}

TEST(R3410Context, OneContextVerifiesBouncyCastlesSignaturesOnEverySet) {
  TestRandom random;
  const Bytes message = random.bytes(100);
  // The one context below goes through these sets in turn, so each init must replace what the last
  // set left.
  const int ids[] = {1, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<Question> questions;
  for (const int id : ids) {
    const ParamSet set = *find_param_set(ParamSetId{id});
    // 31 bytes keep x below 2^248, and so below a q of the standard's size, without any reduction.
    const std::string x = to_hex(random.bytes(31));
    // Each set asks two things, the public key a^x mod p and then a signature. The loop below must
    // take the answers in this same order.
    questions.push_back({"Gost94.power", to_hex(set.a), x, to_hex(set.p)});
    questions.push_back({"Gost94.sign", to_hex(set.p), to_hex(set.q), to_hex(set.a), x, to_hex(message)});
  }
  std::vector<Bytes> answers = ask_bouncy_castle(questions);

  const Owned<GOSTS_SIGN> context{GOSTS_SIGN_new()};
  auto answer = answers.begin();
  for (const int id : ids) {
    SCOPED_TRACE(id);
    Bytes& y = *answer++;
    // The public key is passed as a bare pointer and read at a fixed width, so a shorter number
    // from the peer gets leading zeros up to 128 bytes.
    y.insert(y.begin(), 128 - y.size(), 0);
    const Bytes& signature = *answer++;
    // The wrong S-box gives another digest, so the same signature must fail. It comes second, so
    // the next set also shows that a context works again after a failure.
    for (const SboxId sbox : {SboxId::hash_cryptopro, SboxId::hash_default}) {
      const bool right = sbox == SboxId::hash_cryptopro;
      ASSERT_EQ(GOSTS_verify_init(context.get(), ParamSetId{id}, y.data(), sbox, nullptr), 1);
      // The pieces of 33 and 67 bytes don't end on the hash's 32-byte blocks, so a part block must
      // be carried from one call to the next.
      EXPECT_EQ(GOSTS_update(context.get(), message.data(), 33), 33);
      EXPECT_EQ(GOSTS_update(context.get(), message.data() + 33, 67), 67);
      EXPECT_EQ(GOSTS_verify_final(context.get(), signature.data(), signature.size()), right);
      EXPECT_EQ(take_errors(), (right ? Errors{} : Errors{{78, 113, 3}, {78, 128, 78}}));
    }
  }
}

TEST(R3410Context, MisuseFails) {
  const Owned<GOSTS_SIGN> context{GOSTS_SIGN_new()};
  const Bytes bytes(128, 1);
  EXPECT_EQ(GOSTS_verify_init(context.get(), ParamSetId::own, nullptr, SboxId::test, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 126, 108}}));
  EXPECT_EQ(GOSTS_verify_final(context.get(), nullptr, 64), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 128, 108}}));
  EXPECT_EQ(GOSTS_update(context.get(), bytes.data(), 0), 0);
  EXPECT_EQ(last_error(), 1);

  for (const auto& [id, sbox] :
       {std::pair{ParamSetId::dh, SboxId::test}, {ParamSetId::own, SboxId::tc26_a}}) {
    // Drops what the zero-length update may have pushed, so that the exact comparison below sees
    // this init alone.
    take_errors();
    EXPECT_EQ(GOSTS_verify_init(context.get(), id, bytes.data(), sbox, nullptr), 0);
    EXPECT_EQ(last_error(), 13);
    EXPECT_EQ(take_errors(), (Errors{{78, 126, 78}}));
    // After a refused init the context must not finish, even with a signature pointer that is not
    // null.
    EXPECT_EQ(GOSTS_verify_final(context.get(), bytes.data(), 64), 0);
    EXPECT_EQ(take_errors().back(), (std::array{78, 128, 78}));
  }
}

}  // namespace
}  // namespace tarnwell
