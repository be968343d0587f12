/*
 * Tests elliptic-curve signing, verification and key agreement, in quick forms that guard
 * operations and in fuller forms run on request. The quick ones work on a small curve after
 * checking the curve tables, and each sits behind a ConditionalTest that remembers its verdict.
 * Signatures are compared with a stored answer or verified, while agreement has no stored answer
 * and is judged by two parties reaching the same secret. Both forms share make_key and
 * two_parties_agree, and the random source is passed in.
 */
#include "gost/selftest/elliptic.h"

#include "frame/base/hex_constant.h"
#include "frame/error/codes/gosts.h"
#include "gost/curve/built_in.h"
#include "gost/ecgost/ecdh.h"
#include "gost/ecgost/signature.h"
#include "gost/mask/generator.h"
#include "gost/selftest/conditional_test.h"
#include "gost/signature/draw.h"

namespace tarnwell {
namespace {

constexpr Nid raw_form = Nid::undef;

// On secp112r2, worked out with plain integer arithmetic.
constexpr auto small_d = hex_constant("1f2e3d4c5b6a79880796a5b4c3d2");
// Signing normally takes a fresh k, so the signature can be foretold only because the test fixes
// this one.
constexpr auto small_k = hex_constant("2468ace013579bdf0f1e2d3c4b5a");
constexpr auto small_hash = hex_constant("f0e1d2c3b4a5968778695a4b3c2d");
// Two halves of 14 bytes each, the size of a number on this 112-bit curve.
constexpr auto small_signature = hex_constant("2ebb2e989bd4099a5dd4904f26981d2942fa2c14c996ae6fd9df1069");
// The uncompressed form: 04, then x and y of 14 bytes each, 29 bytes in all. It has to be the
// public point of small_d.
constexpr char small_Q[] = "04ba5fc2f71f263bf76e673eca31bc492c8c645efa13d7234625315af6";

// RFC 5832, 7.1.
constexpr auto example_d = hex_constant("7a929ade789bb9be10ed359dd39a72c11b60961f49397eee1d19ce9891ec3b28");
constexpr char example_Q[] = "04"
                             "7f2b49e270db6d90d8595bec458b50c58585ba1d4e9b788f6689dbd8e56fd80b"
                             "26f1b489d6701dd185c8413a977b3cbbaf64d1c593d26627dffb101a87ff77da";

// Gives null when the point cannot be read or the key does not accept it, and the tests count that
// as a failure. The private number is held masked, as in a key in ordinary use.
Owned<ECGOST> make_key(const ECURVE_DEF* definition, ByteView d, const char* public_point) {
  const Owned<ECURVE> curve{ECURVE_init(definition)};
  const Owned<ECPOINT> Q{ECPOINT_hex2point(nullptr, public_point, curve.get())};
  if (!Q) return nullptr;
  Owned<ECGOST> key{ECGOST_new(curve.get())};
  key->d.reset(new MaskedNumber{d});
  return key->set_Q(Q.get()) ? std::move(key) : nullptr;
}

Owned<ECGOST> small_key() {
  // The tables are checked before they are used, so a damaged curve yields no key, and both
  // signature tests then fail.
  return ECGOST_check_data_integrity() ? make_key(ECGOST_get_secp112r2(), small_d, small_Q) : nullptr;
}

bool signing_works() {
  const Owned<ECGOST> key = small_key();
  std::array<uint8_t, small_signature.size()> signature{};
  int length = 0;
  // The setup hands over small_k for the signature that follows, so it has to come first.
  // Comparing the whole array then covers both halves.
  return key && ECGOST_sign_setup(key.get(), small_k.data(), small_k.size()) &&
         ECGOST_sign(raw_form, key.get(), small_hash.data(), small_hash.size(), signature.data(), &length) &&
         signature == small_signature;
}

// Verifies the stored signature rather than a fresh one, so that a fault in signing cannot hide
// one in verifying.
bool verifying_works() {
  const Owned<ECGOST> key = small_key();
  return key && ECGOST_verify(raw_form, key.get(), small_hash.data(), small_hash.size(),
                              small_signature.data(), small_signature.size());
}

Owned<ECDH> make_party(ECURVE& curve, RandomSource source) {
  const Owned<BIGNUM> d = draw_below(curve.q(), source);
  Owned<ECDH> party{ECDH_new(&curve, EcdhMode::compatible)};
  if (!d || !party) return nullptr;
  // d is put in place before ECDH_generate_key, so that the private number comes from the source
  // given to the test.
  party->d.reset(BN_mask(d.get()));
  return ECDH_generate_key(party.get()) ? std::move(party) : nullptr;
}

Owned<BIGNUM> secret_of(ECDH& own, const ECDH& peer) {
  if (!ECDH_compute_key(peer.public_point.get(), &own)) return nullptr;
  // The secret is unmasked because masked forms of one number need not look alike.
  return Owned<BIGNUM>{BN_unmask(own.shared_secret.get())};
}

// Each party combines its own d with the other's public point. With private numbers 3 and 5, both
// reach the same multiple of 15 times the base point. A null curve or party makes the later steps
// null as well, so one test of the second party covers them all.
bool two_parties_agree(const ECURVE_DEF* definition, RandomSource source) {
  const Owned<ECURVE> curve{ECURVE_init(definition)};
  const Owned<ECDH> first = curve ? make_party(*curve, source) : nullptr;
  const Owned<ECDH> second = first ? make_party(*curve, source) : nullptr;
  if (!second) return false;
  const Owned<BIGNUM> one = secret_of(*first, *second);
  const Owned<BIGNUM> other = secret_of(*second, *first);
  return one && other && ::BN_cmp(one.get(), other.get()) == 0;
}

/// Good enough for keys that are thrown away, and there even when no generator is installed.
int mask_bytes(uint8_t* output, int length) {
  draw_mask(mutable_bytes_at(output, length));
  // A RandomSource reports success by the number of bytes written, as RAND_bytes does here.
  return length;
}

bool agreement_works() {
  return ECGOST_check_data_integrity() && two_parties_agree(ECGOST_get_secp112r2(), mask_bytes);
}

// All three tests share this function code, so the entry alone does not show which one failed.
constexpr Failure fail{Lib::gosts, GostsFunction::self_test};
// Each test keeps its own time and verdict, so a failure in signing does not block verification or
// agreement.
constinit ConditionalTest signing_test{fail, signing_works};
constinit ConditionalTest verifying_test{fail, verifying_works};
constinit ConditionalTest agreement_test{fail, agreement_works};

}  // namespace

int ECGOST_check() { return signing_test.check(); }

int ECGOST_check_verify() { return verifying_test.check(); }

int ECGOST_DH_check() { return agreement_test.check(); }

int ECGOST_test() {
  const Owned<ECGOST> key = make_key(ECGOST_get_gost256test(), example_d, example_Q);
  std::array<uint8_t, example_d.size()> value{};
  std::array<uint8_t, 2 * example_d.size()> signature{};
  int length = 0;
  // Success is the full count of 32 bytes. The random value rules out a stored answer, so the
  // signature is checked by verifying it with the matching public point.
  return key && RAND_bytes(value.data(), value.size()) == std::ssize(value) &&
         ECGOST_sign(raw_form, key.get(), value.data(), value.size(), signature.data(), &length) &&
         ECGOST_verify(raw_form, key.get(), value.data(), value.size(), signature.data(), length);
}

// Takes its private numbers from RAND_bytes, unlike agreement_works, and so fails without a
// generator.
int ECGOST_DH_test() { return two_parties_agree(ECGOST_get_gost256test(), RAND_bytes); }

}  // namespace tarnwell
