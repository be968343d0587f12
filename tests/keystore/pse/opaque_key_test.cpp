/*
 * Converts private keys between clear and protected form and checks how a key is tied to the PSE
 * that protects it. The fixture supplies two PSEs with different random keys and one 32-byte
 * value, and most tests compare the key's numbers with what the `wrapped` helper makes of the same
 * value. A successful conversion binds the key to its PSE, after which a null PSE argument means
 * the bound one. The last test takes the GOSTS key type through the same steps.
 */
#include "keystore/pse/opaque_key.h"

#include <gtest/gtest.h>

#include <thread>

#include "gost/curve/built_in.h"
#include "gost/ecgost/signature.h"
#include "support/errors.h"
#include "support/pse.h"
#include "support/random.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

// Gives an empty vector when the number does not fit into `size` bytes, so a comparison with an
// expected value then fails.
Bytes bytes_in(const Owned<MaskedNumber>& number, size_t size) {
  Bytes bytes(size);
  return number->unmask_into(bytes) ? bytes : Bytes{};
}

Owned<ECGOST> key_with(ByteView d, CurveId id = CurveId::cp256a) {
  Owned<ECGOST> key{ECGOST_new(Owned<ECURVE>{ECGOST_init(id)}.get())};
  key->d.reset(new MaskedNumber{d});
  return key;
}

class OpaqueKey : public testing::Test {
 protected:
  TestRandom random;
  const Owned<PSE> pse = pse_with_key(random.bytes(32));
  const Owned<PSE> other = pse_with_key(random.bytes(32));
  const Bytes value = random.bytes(32);
};

TEST_F(OpaqueKey, HoldsTheProtectedFormWhereverItsZerosFall) {
  // `form` is `size` bytes of ciphertext followed by a four-byte MAC. So `zero_at` 0 asks for a
  // ciphertext that starts with a zero byte, and `zero_at` equal to `size` for such a MAC.
  for (const auto& [id, size] : {std::pair{CurveId::cp256a, 32}, {CurveId::tc26_512_a, 64}}) {
    // The value, its ciphertext and its MAC are numbers, so each may lose a leading zero.
    for (const int zero_at : {0, size}) {
      Bytes d;
      Bytes form;
      // Each try takes a fresh value, and about one in 256 has the wanted zero byte.
      do {
        d = random.bytes(size);
        d[0] = 0;
        form = wrapped(pse.get(), d);
      } while (form.at(zero_at) != 0);

      const Owned<ECGOST> key = key_with(d, id);
      // The second pass hands over `other`, yet the form must still be the one made under `pse`,
      // because the first pass has bound the key.
      for (PSE* given : {pse.get(), other.get()}) {
        ASSERT_EQ(ECGOST_encrypt_opaque(key.get(), given), 1);
        EXPECT_EQ(bytes_in(key->d, size), Bytes(form.begin(), form.begin() + size));
        EXPECT_EQ(::BN_get_word(key->opaque_mac.get()), load_be<uint32_t>(&form[size]));
      }
      // The second time the key is clear already, and asking again must succeed without changing
      // the value.
      for (int time = 0; time < 2; ++time) {
        ASSERT_EQ(ECGOST_decrypt_opaque(key.get(), nullptr), 1);
        EXPECT_FALSE(key->is_opaque());
        EXPECT_EQ(bytes_in(key->d, size), d);
      }
    }
  }
}

TEST_F(OpaqueKey, StaysOpaqueUnboundAndUselessUnderAWrongPse) {
  const ScriptedRandom nonces{random.bytes(64)};
  const Owned<ECGOST> key = key_with(value);
  set_protected_form(*key, wrapped(pse.get(), value));
  EXPECT_EQ(ECGOST_decrypt_opaque(key.get(), nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{75, 152, 74}, {75, 152, 74}}));
  EXPECT_EQ(ECGOST_decrypt_opaque(key.get(), other.get()), 0);
  EXPECT_EQ(last_error(), 3);
  EXPECT_EQ(take_errors().back(), (std::array{75, 152, 74}));
  // The failed attempt with `other` must not bind the key, or the later call with the right PSE
  // would start from a wrong binding.
  EXPECT_EQ(ECGOST_get_pse(key.get()), nullptr);
  EXPECT_EQ(ECGOST_do_sign(value.data(), 32, key.get()), nullptr);

  ASSERT_EQ(ECGOST_decrypt_opaque(key.get(), pse.get()), 1);
  EXPECT_EQ(ECGOST_get_pse(key.get()), pse.get());
  EXPECT_EQ(bytes_in(key->d, 32), value);
  EXPECT_TRUE(Owned<ECGOST_SIG>{ECGOST_do_sign(value.data(), 32, key.get())});
}

TEST_F(OpaqueKey, IsNotMadeWithoutAKekOrAValueThatFits) {
  const Owned<PSE> keyless = make_pse(CP_GOSTE_get_sbox_A());
  const Owned<ECGOST> key = key_with(value);
  // One byte more than the 32 that a value on this curve may take.
  const Owned<ECGOST> too_long = key_with(Bytes(33, 1));
  const Owned<ECGOST> blank{ECGOST_new_null()};
  const std::pair<ECGOST*, PSE*> cases[] = {{key.get(), nullptr},
                                            {key.get(), keyless.get()},
                                            {too_long.get(), pse.get()},
                                            {blank.get(), pse.get()},
                                            {nullptr, pse.get()}};
  for (const auto& [refused, under] : cases) {
    EXPECT_EQ(ECGOST_encrypt_opaque(refused, under), 0);
    EXPECT_EQ(take_errors().back(), (std::array{75, 151, 74}));
  }
  EXPECT_FALSE(key->is_opaque());
  EXPECT_EQ(bytes_in(key->d, 32), value);

  // A MAC has 32 bits, numbered 0 to 31. Setting bit 32 makes a number that no longer fits into
  // four bytes, so even the right PSE has to refuse it.
  set_protected_form(*key, wrapped(pse.get(), value));
  ::BN_set_bit(key->opaque_mac.get(), 32);
  EXPECT_EQ(ECGOST_decrypt_opaque(key.get(), pse.get()), 0);
}

TEST_F(OpaqueKey, MayBeBoundAgainToAPseThatItAloneHolds) {
  const Owned<ECGOST> key = key_with(value);
  // The PSE is a temporary that is gone after this statement, which leaves the key as its only
  // holder.
  EXPECT_EQ(ECGOST_set_pse(key.get(), pse_with_key(value).get()), 1);
  // Binding to the same PSE must not drop the old reference first, since the count would go from 1
  // to 0 and free the object still being bound.
  EXPECT_EQ(ECGOST_set_pse(key.get(), ECGOST_get_pse(key.get())), 1);
  EXPECT_EQ(ECGOST_get_pse(key.get())->references.value(), 1);
  EXPECT_EQ(ECGOST_encrypt_opaque(key.get(), nullptr), 1);
  EXPECT_EQ(ECGOST_set_pse(nullptr, pse.get()), 0);
}

TEST_F(OpaqueKey, IsConvertedOnceHoweverManyThreadsAsk) {
  const Owned<ECGOST> key = key_with(value);
  const auto work = [&] {
    for (int round = 0; round < 200; ++round) {
      // Each thread encrypts before it decrypts, so the key is bound by the time null is passed.
      // Both calls must return 1 whichever form the other threads have left the key in.
      ASSERT_EQ(ECGOST_encrypt_opaque(key.get(), pse.get()), 1);
      ASSERT_EQ(ECGOST_decrypt_opaque(key.get(), nullptr), 1);
    }
  };
  { const std::jthread threads[] = {std::jthread{work}, std::jthread{work}, std::jthread{work}}; }
  // The threads are joined at the end of the block above. A value encrypted twice in a row would
  // not come back as it was.
  EXPECT_EQ(bytes_in(key->d, 32), value);
}

TEST_F(OpaqueKey, Of1994BehavesAlike) {
  Owned<GOSTS> key{GOSTS_new()};
  EXPECT_EQ(R3410_encrypt_opaque(key.get(), pse.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{65, 120, 74}, {65, 120, 74}}));

  key->x.reset(new MaskedNumber{value});
  ASSERT_EQ(R3410_set_pse(key.get(), pse.get()), 1);
  EXPECT_EQ(R3410_get_pse(key.get()), pse.get());
  ASSERT_EQ(R3410_encrypt_opaque(key.get(), nullptr), 1);
  // Here the PSE handed over is the one tried, although the key is bound to `pse`. The form read
  // next shows that the refusal changed nothing.
  EXPECT_EQ(R3410_decrypt_opaque(key.get(), other.get()), 0);
  EXPECT_EQ(take_errors(),
            (Errors{{74, 104, 100}, {74, 104, 74}, {74, 108, 74}, {74, 108, 74}, {65, 119, 74}}));
  Bytes form(36);
  ASSERT_TRUE(get_protected_form(*key, form));
  EXPECT_EQ(form, wrapped(pse.get(), value));

  ASSERT_EQ(R3410_decrypt_opaque(key.get(), nullptr), 1);
  EXPECT_EQ(bytes_in(key->x, 32), value);
  // One reference is the fixture's and one the key's, and freeing the key gives the second back.
  EXPECT_EQ(pse->references.value(), 2);
  key = nullptr;
  EXPECT_EQ(pse->references.value(), 1);
}

}  // namespace
}  // namespace tarnwell
