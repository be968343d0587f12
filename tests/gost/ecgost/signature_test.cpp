/*
 * Tests signing and verification against known answers, published certificates and deliberately
 * bad input. ECGOST_sign_setup can put a chosen nonce into a key; the next signature uses it up,
 * and without one a nonce is drawn from the random source. A ScriptedRandom in scope supplies the
 * draws in order, and where a test sets up none, drawing fails, which some tests rely on. Most
 * refusals are compared by their complete list of entries, so a signature that does not match can
 * be told from one that is out of range or a key that cannot be used.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "gost/curve/arithmetic.h"
#include "ossl/number.h"
#include "support/ecgost.h"

namespace tarnwell {
namespace {

using namespace curve_data;

const Bytes any_digest(32, 0x5a);

KnownAnswer example() { return known_answers("signatures.txt", "signature 256").front(); }

/// One curve with an engine and one without.
constexpr const ECURVE_DEF* both_kinds[] = {&cp256a, &secp128r1};

// Passes r and s as numbers, without an encoding between, so that negative, oversized and missing
// values reach the check. The result keeps three cases apart: 1 for valid, 0 for refused, -1 for a
// call that could not be carried out.
int verify_pair(const ECGOST* key, const BIGNUM* r, const BIGNUM* s) {
  const ECGOST_SIG sig{copy_of(r), copy_of(s)};
  return ECGOST_do_verify(any_digest.data(), std::ssize(any_digest), &sig, key);
}

void expect_answer(const ECURVE_DEF* curve, const KnownAnswer& answer) {
  SCOPED_TRACE(answer.where);
  const Owned<ECGOST> key = key_of(curve, answer.bytes("d"));
  EXPECT_EQ(to_hex(key->Q()), "04" + answer.text("qx") + answer.text("qy"));

  const Bytes k = answer.bytes("k");
  Bytes e = answer.bytes("e");
  // The nonce is set anew for each signature because signing uses it up. If the setup fails, the
  // empty result cannot match the expected answer.
  const auto sign_with_k = [&](Nid type) {
    return ECGOST_sign_setup(key.get(), k.data(), std::ssize(k)) ? sign(type, key.get(), e) : Bytes{};
  };
  Bytes raw = sign_with_k(raw_form);
  EXPECT_EQ(to_hex(raw), answer.text("r") + answer.text("s"));
  EXPECT_EQ(verify(raw_form, key.get(), e, raw), 1);
  EXPECT_EQ(verify(der_form, key.get(), e, sign_with_k(der_form)), 1);
  const Bytes swapped = sign_with_k(cryptopro_form);
  // This form puts s before r, the reverse of the raw form.
  EXPECT_EQ(to_hex(swapped), answer.text("s") + answer.text("r"));
  // Signatures under 64 octets are not accepted in this form. On secp112r2 there are only 2 * 14 =
  // 28, so there verification has to fail; take_errors below then removes what the refusal left.
  EXPECT_EQ(verify(cryptopro_form, key.get(), e, swapped), swapped.size() >= 64);
  take_errors();

  // One bit is flipped in turn in the last octet of r, the last octet of s and the first octet of
  // the digest, and flipped back afterwards, so only one of the three is wrong at a time.
  for (uint8_t* byte : {&raw[raw.size() / 2 - 1], &raw.back(), &e.front()}) {
    *byte ^= 1;
    EXPECT_EQ(verify(raw_form, key.get(), e, raw), 0);
    EXPECT_EQ(last_error(), 7);
    EXPECT_EQ(take_errors(), (Errors{{75, 131, 105}, {75, 131, 75}}));
    *byte ^= 1;
  }
}

TEST(EcgostSignature, ReproducesTheKnownAnswerOfEveryCurve) {
  expect_answer(&gost256test, example());
  expect_answer(&gost_3410_2012_512_paramSetTest, known_answers("signatures.txt", "signature 512").front());

  const std::vector curves{&secp112r2,
                           &secp128r1,
                           &secp256r1,
                           &cp256a,
                           &cp256b,
                           &cp256c,
                           &gost_3410_2012_256_paramSetA,
                           &gost_3410_2012_512_paramSetA,
                           &gost_3410_2012_512_paramSetB,
                           &gost_3410_2012_512_paramSetC,
                           &brainpoolP512r1,
                           &brainpoolP512t1};
  const std::vector<KnownAnswer> answers = known_answers("signatures.txt", "signature on each curve");
  // Curves and answers are paired by position only, so the list has to follow the order in the
  // file, and unequal lengths must stop the test before the loop.
  ASSERT_EQ(answers.size(), curves.size());
  for (size_t i = 0; i < curves.size(); ++i) expect_answer(curves[i], answers[i]);
}

TEST(EcgostSignature, VerifiesAndReproducesThoseOfThePublishedCertificates) {
  const struct {
    const char* section;
    const ECURVE_DEF* curve;
    std::vector<int> types;
  } cases[] = {
      {"rfc4491-4.2-gost-r-34.10-2001", &cp256xa, {273}},
      {"rfc9215-D.1-gost-r-34.10-2012-256-test-curve", &gost256test, {388, 394}},
      {"rfc9215-D.2-gost-r-34.10-2012-256-paramSetA", &gost_3410_2012_256_paramSetA, {394}},
      {"rfc9215-D.3-gost-r-34.10-2012-512-test-curve", &gost_3410_2012_512_paramSetTest, {389, 395}},
  };
  for (const auto& [section, curve, types] : cases) {
    SCOPED_TRACE(section);
    const KnownAnswer answer = known_answers("gost-certificates.txt", section).front();
    const Owned<ECGOST> key = key_of(curve, answer.bytes("private_key"));
    const Bytes certificate = answer.bytes("certificate");
    // The signature is the last element of a certificate, and its two numbers take up the final 2
    // * order_size octets.
    const ByteView signature = ByteView{certificate}.last(2 * key->curve()->order_size());
    const Bytes digest = reversed(answer.bytes("certificate_tbs_digest"));
    const Bytes k = answer.bytes("nonce");
    for (const int type : types) {
      EXPECT_EQ(verify(Nid{type}, key.get(), digest, signature), 1);
      ASSERT_EQ(ECGOST_sign_setup(key.get(), k.data(), std::ssize(k)), 1);
      EXPECT_EQ(to_hex(sign(Nid{type}, key.get(), digest)), to_hex(signature));
    }
    // The same octets must fail in the raw form, which reads the halves in the other order.
    EXPECT_EQ(verify(raw_form, key.get(), digest, signature), 0);
  }
}

TEST(EcgostSignature, IsDerForAnyOtherTypeAndRefusesWrongLengths) {
  const KnownAnswer answer = example();
  const Owned<ECGOST> key = key_of(&gost256test, answer.bytes("d"));
  const Bytes e = answer.bytes("e");
  // 0x44 is 68, two numbers with 2 octets of header and 32 of content each, which makes 70 octets
  // in all. The header can be written out because r and s of this example need no zero octet in
  // front.
  const Bytes der = from_hex("30440220" + answer.text("r") + "0220" + answer.text("s"));
  for (const int type : {182, 271, 274}) {
    ECGOST_sign_setup(key.get(), answer.bytes("k").data(), 32);
    EXPECT_EQ(sign(Nid{type}, key.get(), e), der);
  }
  // Both lengths are one octet short, 69 of 70 and 63 of 64. The two forms are told apart by the
  // reason in the entry.
  for (const auto& [type, length, entry] :
       {std::tuple{der_form, 69, Errors{{75, 102, 4}}}, std::tuple{raw_form, 63, Errors{{75, 102, 12}}}}) {
    EXPECT_EQ(verify(type, key.get(), e, ByteView{der}.first(length)), 0);
    EXPECT_EQ(take_errors(), entry);
  }
  EXPECT_EQ(verify(cryptopro_form, key.get(), e, ByteView{der}.first(63)), 0);
}

TEST(EcgostSignature, ReducesLongNumbersAndSignsAZeroDigestAsOne) {
  const KnownAnswer answer = example();
  const Owned<ECGOST> key = key_of(&gost256test, answer.bytes("d"));
  const std::string q = gost256test.q;
  // Signs with a given nonce and also verifies, so that signer and verifier must treat long or
  // zero digests alike.
  const auto signature = [&](const std::string& k, const std::string& digest) {
    EXPECT_EQ(ECGOST_sign_setup(key.get(), from_hex(k).data(), std::ssize(k) / 2), 1);
    const Bytes made = sign(raw_form, key.get(), from_hex(digest));
    EXPECT_EQ(verify(raw_form, key.get(), from_hex(digest), made), 1);
    return to_hex(made);
  };
  const std::string& k = answer.text("k");
  // Zero, q and the empty digest are all 0 modulo q. The equation needs a digest other than 0, so
  // 1 takes its place and the signature is that of the digest 01.
  for (const std::string& zero : {std::string(64, '0'), q, std::string{}}) {
    EXPECT_EQ(signature(k, zero), signature(k, "01"));
  }
  // Putting the octets of q in front of a 32-octet number d gives q * 2^256 + d, which is d modulo
  // q. The long private value, nonce and digest must therefore give the known signature.
  for (const std::string& multiple : {q, q + q}) {
    key->d.reset(new MaskedNumber{from_hex(multiple + answer.text("d"))});
    EXPECT_EQ(signature(multiple + k, multiple + answer.text("e")), answer.text("r") + answer.text("s"));
  }

  // As a nonce, q reduces to 0 and has to be refused, since no signature can be made with it.
  EXPECT_EQ(ECGOST_sign_setup(key.get(), from_hex(q).data(), 32), 0);
  EXPECT_EQ(last_error(), 16);
  EXPECT_EQ(take_errors(), (Errors{{75, 125, 107}, {75, 125, 75}}));
}

TEST(EcgostSignature, DrawsAgainInsteadOfReducing) {
  const KnownAnswer answer = example();
  // Three draws of 32 octets that lie outside 1 to q - 1: q itself, all ones, and zero. Reducing
  // the second one instead of drawing again would give a number other than the expected one.
  const std::string refused = gost256test.q + std::string(64, 'f') + std::string(64, '0');
  const ScriptedRandom random{from_hex(refused + answer.text("d") + refused + answer.text("k"))};
  const Owned<ECGOST> key = fresh_key(&gost256test);
  EXPECT_EQ(to_hex(key->Q()), "04" + answer.text("qx") + answer.text("qy"));
  EXPECT_EQ(to_hex(sign(raw_form, key.get(), answer.bytes("e"))), answer.text("r") + answer.text("s"));
  // Eight draws in all, 3 + 1 for the private value and 3 + 1 for the nonce. Nothing may be left
  // over, so no draw was skipped or taken twice.
  EXPECT_TRUE(random.used_up());
}

TEST(EcgostSignature, UsesAPreparedNonceOnceAndDrawsAnotherWhenSIsZero) {
  const KnownAnswer answer = example();
  const Bytes k = answer.bytes("k");
  const Owned<ECGOST> key = key_of(&gost256test, answer.bytes("d"));
  ECGOST_sign_setup(key.get(), k.data(), 32);
  EXPECT_NE(sign(raw_form, key.get(), any_digest), Bytes{});
  // The nonce was used up by the first signature. Using it for a second digest would reveal the
  // private value, so signing has to fail when no other can be drawn.
  EXPECT_EQ(sign(raw_form, key.get(), any_digest), Bytes{}) << "there is no generator for a second nonce";
  EXPECT_EQ(last_error(), 4);
  EXPECT_EQ(ERR_check_error({Lib{75}, 126, 75}), 1);

  // e = -r * d / k.
  const Group group{*key->curve()};
  const auto scalar = [&](const char* name) { return group.reduced(answer.bytes(name)); };
  // The signature has s = r * d + k * e modulo q, and this e makes it 0. The prepared k must then
  // be dropped and another nonce drawn.
  const Scalar e =
      group.negative(group.product(group.product(scalar("r"), scalar("d")), *group.inverse(scalar("k"))));
  const ScriptedRandom random{Bytes(32, 0x11)};
  ECGOST_sign_setup(key.get(), k.data(), 32);
  EXPECT_EQ(verify(raw_form, key.get(), e, sign(raw_form, key.get(), e)), 1);
  // Exactly one more nonce was taken, the 32 octets of 0x11.
  EXPECT_TRUE(random.used_up());
}

TEST(EcgostSignature, NeedsAClearIntactPrivateValue) {
  const ScriptedRandom random = ample_random();
  // The cases are: no private value, the zero of a new key, q, which is 0 once reduced, a negative
  // value, and a key marked as opaque.
  void (*const spoilers[])(ECGOST&) = {
      [](ECGOST& key) { key.d = nullptr; },
      [](ECGOST& key) { key.d = std::move(Owned<ECGOST> { ECGOST_new(nullptr) } -> d); },
      [](ECGOST& key) { key.d.reset(BN_mask(key.curve()->q())); },
      [](ECGOST& key) { key.d->negative = true; },
      [](ECGOST& key) { key.opaque_mac = new_number(); },
  };
  for (const ECURVE_DEF* curve : both_kinds) {
    const Owned<ECGOST> key = fresh_key(curve);
    for (const auto spoil : spoilers) {
      spoil(*key);
      EXPECT_EQ(sign(raw_form, key.get(), any_digest), Bytes{});
      EXPECT_EQ(last_error(), 16);
      EXPECT_EQ(take_errors(), (Errors{{75, 126, 12}, {75, 126, 75}}));
      EXPECT_EQ(ECGOST_generate_pubkey(key.get()), 0);
      EXPECT_EQ(take_errors(), (Errors{{75, 150, 75}}));

      // Generating again must also clear the marks a spoiler has left, and it gives the next
      // spoiler a working key to start from.
      ASSERT_EQ(ECGOST_key_pair_generation(key.get()), 1);
      EXPECT_EQ(verify(raw_form, key.get(), any_digest, sign(raw_form, key.get(), any_digest)), 1);
    }
    // This changes the masked digits behind the number's back. The damage is noticed when the
    // number is used and adds an entry of library 74 ahead of the usual two, where the cases above
    // have none.
    key->d->digits.back() ^= 1;
    EXPECT_EQ(sign(raw_form, key.get(), any_digest), Bytes{});
    EXPECT_EQ(take_errors(), (Errors{{74, 142, 12}, {75, 126, 12}, {75, 126, 75}}));
  }
}

TEST(EcgostSignature, RefusesROrSOutOfRange) {
  const Owned<ECGOST> key = key_of(&cp256a, any_digest);
  const BIGNUM* q = key->curve()->q();
  const BIGNUM* one = ::BN_value_one();
  const Owned<BIGNUM> zero = new_number();
  const Owned<BIGNUM> negative = number("-1");
  // Both numbers must lie between 1 and q - 1. The reason tells which one failed and at which end:
  // 101 and 102 for r, 103 and 104 for s.
  const std::tuple<const BIGNUM*, const BIGNUM*, int> cases[] = {
      {zero.get(), one, 101}, {negative.get(), one, 101}, {q, one, 102},
      {one, zero.get(), 103}, {one, negative.get(), 103}, {one, q, 104},
  };
  for (const auto& [r, s, reason] : cases) {
    EXPECT_EQ(verify_pair(key.get(), r, s), 0);
    EXPECT_EQ(take_errors(), (Errors{{75, 131, reason}, {75, 131, 75}}));
  }
  // A missing argument gives -1 and not 0, so it cannot be mistaken for a signature that was
  // checked and found wrong.
  EXPECT_EQ(verify_pair(key.get(), one, nullptr), -1);
  EXPECT_EQ(verify_pair(nullptr, one, one), -1);
}

TEST(EcgostSignature, CannotBeForgedForAPublicPointThatIsNoneOfTheCurve) {
  for (const ECURVE_DEF* curve : both_kinds) {
    const Owned<ECGOST> key = blank_key(curve);
    // With Q at infinity, r = x(P) and s = e would satisfy the equation.
    const BIGNUM* r = key->curve()->generator()->X();
    // Verification computes (s / e) * P - (r / e) * Q and compares its x with r. With Q at
    // infinity and s = e only P remains, whose x is the r chosen above, so nothing but the check
    // of Q prevents success.
    const Owned<BIGNUM> s = number_to_sign(any_digest, key->curve()->q());
    const auto expect_error = [&] {
      EXPECT_EQ(verify_pair(key.get(), r, s.get()), -1);
      EXPECT_EQ(take_errors(), (Errors{{75, 131, 12}, {75, 131, 75}}));
    };
    expect_error();
    // Infinity given explicitly, and the pair (1, 2), which is not on the curve.
    for (const char* point : {"00", "040102"}) {
      key->set_Q(make_point(key->curve(), point).get());
      expect_error();
    }
    ECGOST_clean(key.get());
    expect_error();
  }
}

TEST(EcgostSignature, VerifiesWithAPublicPointWhoseXIsZero) {
  const ScriptedRandom random = ample_random();
  // With private value 1 the public point is the generator, whose x is 0 on this curve. A zero
  // coordinate must not be taken for infinity here.
  const Owned<ECGOST> key = key_of(&cp256c, Bytes{1});
  ASSERT_TRUE(::BN_is_zero(key->Q()->X()));
  EXPECT_EQ(verify(raw_form, key.get(), any_digest, sign(raw_form, key.get(), any_digest)), 1);
}

TEST(EcgostSignature, GivesUpOnACurveWhereRIsAlwaysZero) {
  const ScriptedRandom random = ample_random();
  // The numbers are hexadecimal, so p is 23. The point (4, 0) is on the curve, as 64 + 4 + 1 = 69
  // = 3 * 23, and has order 2 because its y is 0. The only nonce is 1, and r = 4 modulo 2 = 0 each
  // time, so signing must stop trying at some point instead of looping forever.
  const ECURVE_DEF degenerate{.p = "17", .a = "1", .b = "1", .base_point = "040400", .q = "2"};
  const Owned<ECGOST> key = key_of(&degenerate, Bytes{1});
  EXPECT_EQ(sign(raw_form, key.get(), any_digest), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{75, 125, 12}, {75, 125, 75}, {75, 126, 12}, {75, 126, 75}}));
}

TEST(EcgostSignature, GoesThroughAMethodOfTheCallersOwn) {
  static int calls = 0;
  // The lambda captures nothing, so it converts to the plain function pointer that the method
  // table needs; this is also why the counter is static.
  static constexpr auto counted = [](ECPOINT* point, const BIGNUM* k) {
    return ++calls, ECPOINT_mul(point, k);
  };
  static constexpr ECURVE_METHOD method{"counting", ECPOINT_add, counted, counted, nullptr};
  const ScriptedRandom random = ample_random();
  const Owned<ECGOST> key = blank_key(&cp256a);
  ECURVE_set_method(key->curve(), &method);
  calls = 0;
  ECGOST_key_pair_generation(key.get());
  EXPECT_EQ(verify(raw_form, key.get(), any_digest, sign(raw_form, key.get(), any_digest)), 1);
  // One multiplication for the public point, one for the nonce and two for the verification
  // equation. A lower count would mean that some step went past the caller's method.
  EXPECT_EQ(calls, 4);
}

TEST(EcgostSignature, BuildsATableOnlyForAKeyThatVerifiesAgain) {
  const ScriptedRandom random = ample_random();
  const Owned<ECGOST> key = fresh_key(&secp128r1);
  const Bytes signature = sign(raw_form, key.get(), any_digest);
  std::vector<Shared<ECPOINT_FBW>> tables;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(verify(raw_form, key.get(), any_digest, signature), 1);
    tables.push_back(key->Q()->table());
  }
  // The first verification builds no table, the second one does, and the third must find that same
  // table instead of building another. A key that verifies only once is thus spared the cost.
  EXPECT_TRUE(!tables[0] && tables[1] && tables[2] == tables[1]);
}

TEST(EcgostSignature, ThreadsShareAKeyAndNeverANonce) {
  const ScriptedRandom random = ample_random();
  for (const ECURVE_DEF* curve : both_kinds) {
    const Owned<ECGOST> key = fresh_key(curve);
    // One nonce is prepared before the threads start. Only one of them may get it; the others have
    // to draw their own.
    ECGOST_sign_setup(key.get(), nullptr, 0);
    std::vector<Bytes> signatures(6);
    std::vector<std::jthread> threads;
    for (Bytes& signature : signatures) {
      threads.emplace_back([&] {
        signature = sign(raw_form, key.get(), any_digest);
        const Owned<ECGOST> decoded = public_key_of(curve, taken(CP_ECPOINT_point2bin(key->Q())));
        // The shared key comes first and last, with a private copy between, so several threads
        // verify repeatedly with the same public point and may meet while its table is being
        // built.
        for (const ECGOST* verifier : {key.get(), decoded.get(), key.get()}) {
          EXPECT_EQ(verify(raw_form, verifier, any_digest, signature), 1);
        }
      });
    }
    // Destroying a jthread joins it, so all signatures are complete before they are read below.
    // Each thread has written only its own element.
    threads.clear();
    // Key and digest are the same for all six, so two equal nonces would give two equal signatures
    // and a smaller set.
    EXPECT_EQ(std::set(signatures.begin(), signatures.end()).size(), signatures.size());
  }
}

}  // namespace
}  // namespace tarnwell
