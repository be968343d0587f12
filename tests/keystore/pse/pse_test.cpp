/*
 * Checks how a PSE wraps values under its KEK, how the KEK itself is stored under the master key,
 * and how a PSE is generated into a file and opened again. Known answers fix the exact bytes, and
 * the remaining tests compare wrapped values with each other. Failures are checked by their full
 * error entries and by an output buffer that has to keep its filling.
 */
#include "support/pse.h"

#include <gtest/gtest.h>

#include <thread>

#include "keystore/pse/pse31.h"
#include "keystore/pse/wrap.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/random.h"
#include "support/scratch.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

// Pairs each section of the known-answer file with the S-box that its answers were computed with.
constexpr std::pair<const char*, SboxId> sections[] = {
    {"id-Gost28147-89-CryptoPro-A-ParamSet", SboxId::cryptopro_a},
    {"id-Gost28147-89-CryptoPro-B-ParamSet", SboxId::cryptopro_b},
    {"id-Gost28147-89-CryptoPro-C-ParamSet", SboxId::cryptopro_c},
    {"id-Gost28147-89-CryptoPro-D-ParamSet", SboxId::cryptopro_d},
    {"id-tc26-gost-28147-param-Z", SboxId::tc26_b},
};

std::vector<KnownAnswer> answers(const char* section) {
  return known_answers("gost28147-ecb-mac-by-sbox.txt", section);
}

class Pse : public testing::Test {
 protected:
  TestRandom random;
  const Owned<PSE> pse = pse_with_key(random.bytes(32));
  const Bytes secret = random.bytes(32);
  // A filling that shows any write to `out`. It is as long as a protected form, 32 bytes and a
  // four-byte MAC, so it also serves as one that does not decrypt.
  const Bytes untouched = Bytes(36, 0xEE);
  Bytes out = untouched;
};

TEST_F(Pse, GivesTheKnownProtectedFormsAndFingerprints) {
  for (const auto& [section, sbox_id] : sections) {
    for (const KnownAnswer& answer : answers(section)) {
      SCOPED_TRACE(answer.where);
      // An answer with a digest describes a fingerprint: its message is taken as the key, and the
      // fingerprint prints the digest's bytes in reverse order.
      if (answer.has("digest")) {
        const Owned<PSE> known = pse_with_key(answer.bytes("message"), sbox_id);
        EXPECT_EQ(fingerprint_of(known.get()), to_hex(reversed(answer.bytes("digest"))));
        continue;
      }
      const Owned<PSE> known = pse_with_key(answer.bytes("key"), sbox_id);
      Bytes value = answer.bytes("plaintext");
      const int length = static_cast<int>(value.size());
      // Wrapping works in place here, so the buffer needs four more bytes for the MAC that lands
      // behind the ciphertext.
      value.resize(length + 4);
      EXPECT_EQ(PSE_wrap(known.get(), value.data(), value.data(), length), value.data());
      EXPECT_EQ(to_hex(value), answer.text("ecb") + answer.text("mac"));
      EXPECT_EQ(PSE_unwrap(known.get(), value.data(), value.data(), length), value.data());
      // Only the first `length` bytes are clear text again, as the buffer still has its four extra
      // bytes.
      EXPECT_EQ(to_hex(ByteView{value}.first(length)), answer.text("plaintext"));
    }
  }
}

TEST_F(Pse, StoresItsKekUnderTheMasterKey) {
  const auto known = answers(sections[0].first);
  const Owned<PSE> first = pse_with_key(known[0].bytes("key"));
  const Owned<PSE> second = pse_with_key(known[0].bytes("key"));
  // The generator hands out the known plaintext as the new KEK. Storing it under the known key
  // must therefore give exactly the known ciphertext and MAC.
  const ScriptedRandom script{known[0].bytes("plaintext")};

  ASSERT_EQ(PSE_generate_kek(first.get(), out.data()), 1);
  EXPECT_EQ(to_hex(out), known[0].text("ecb") + known[0].text("mac"));
  ASSERT_EQ(PSE_load_kek(second.get(), out.data()), 1);
  for (PSE* opened : {first.get(), second.get()}) {
    EXPECT_EQ(to_hex(opened->fingerprint), to_hex(reversed(known[2].bytes("digest"))));
    // Both PSEs must now wrap like one that was given the plaintext as its key, which shows that
    // the new KEK is in use and not just stored.
    EXPECT_EQ(wrapped(opened, secret), wrapped(pse_with_key(known[0].bytes("plaintext")).get(), secret));
  }
}

TEST_F(Pse, KeepsItsKekWhenAnotherCannotBeHad) {
  const Bytes before = wrapped(pse.get(), secret);
  // These 32 bytes are what a new KEK takes, so the refusal below comes from the destroyed master
  // key and not from an exhausted generator.
  const ScriptedRandom script{random.bytes(32)};
  EXPECT_EQ(PSE_load_kek(pse.get(), untouched.data()), 0);
  EXPECT_EQ(take_errors(), (Errors{{74, 104, 100}, {74, 104, 74}, {74, 113, 74}}));

  PSE_destroy_mkey(pse.get());
  EXPECT_EQ(PSE_generate_kek(pse.get(), out.data()), 0);
  EXPECT_EQ(take_errors().back(), (std::array{74, 112, 74}));
  EXPECT_EQ(fingerprint_of(pse.get()), "(null)");
  EXPECT_EQ(take_errors(), (Errors{{74, 143, 12}, {74, 142, 12}, {74, 119, 74}, {66, 129, 12}}));
  EXPECT_EQ(out, untouched);
  // Wrapping needs only the KEK, so it goes on working after the master key is destroyed.
  EXPECT_EQ(wrapped(pse.get(), secret), before);
}

TEST_F(Pse, GivesOutNothingOfADamagedValue) {
  // Flips one bit in each byte in turn: 0 to 31 belong to the ciphertext, 32 to 35 to the MAC. The
  // clear text may reach `out` only after the MAC has matched.
  for (size_t i = 0; i < 36; ++i) {
    Bytes damaged = wrapped(pse.get(), secret);
    damaged[i] ^= 1;
    EXPECT_EQ(PSE_read_opaque(pse.get(), damaged.data(), out.data()), nullptr);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(last_error(), 3);
    EXPECT_EQ(take_errors(), (Errors{{74, 104, 100}, {74, 104, 74}, {74, 108, 74}, {74, 108, 74}}));
  }
}

TEST_F(Pse, RefusesToWrapWithoutAKekOrWholeBlocks) {
  const Owned<PSE> keyless = make_pse(CP_GOSTE_get_sbox_A());
  // The second attempt must fail with the same entries, so the first may not leave a half-made KEK
  // behind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(PSE31_write_opaque(keyless.get(), secret.data(), out.data()), 0);
    EXPECT_EQ(last_error(), 12);
    EXPECT_EQ(take_errors(),
              (Errors{{74, 143, 12}, {74, 142, 12}, {74, 105, 74}, {74, 109, 74}, {74, 109, 74}}));
  }
  // The cipher works on blocks of 8 bytes. The lengths are a negative multiple, nothing at all,
  // less than one block, and three blocks with 7 bytes over.
  for (const int length : {-8, 0, 7, 31}) {
    EXPECT_EQ(PSE_wrap(pse.get(), secret.data(), out.data(), length), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{74, 105, 74}, {74, 109, 74}, {74, 109, 74}}));
    EXPECT_EQ(PSE_unwrap(pse.get(), untouched.data(), out.data(), length), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{74, 104, 74}, {74, 108, 74}, {74, 108, 74}}));
  }
  EXPECT_EQ(PSE_write_opaque(nullptr, secret.data(), out.data()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{74, 109, 74}}));
  EXPECT_EQ(out, untouched);
}

TEST_F(Pse, FillsAndReadsAnOpaqueKeyRecord) {
  const Owned<OPAQUE_PRIV_KEY> record{OPAQUE_PRIV_KEY_new()};
  ASSERT_EQ(PSE_encrypt_opaque(pse.get(), secret.data(), record.get()), record.get());
  // The record keeps ciphertext and MAC in separate fields, which joined must equal the 36-byte
  // form.
  EXPECT_EQ(to_hex(bytes_at(OPAQUE_PRIV_KEY_get_priv_key(record.get()), 32)) +
                to_hex(bytes_at(OPAQUE_PRIV_KEY_get_mac(record.get()), 4)),
            to_hex(wrapped(pse.get(), secret)));
  Bytes clear(32);
  EXPECT_EQ(PSE_decrypt_opaque(pse.get(), record.get(), clear.data()), clear.data());
  EXPECT_EQ(clear, secret);

  EXPECT_EQ(OPAQUE_PRIV_KEY_get_mac(nullptr), nullptr);
  EXPECT_EQ(last_error(), 1);
}

TEST_F(Pse, IsGeneratedAndOpenedAgainFromItsFile) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "pse\\mk.db3";
  // Generation takes nine draws of 32 bytes, and the script holds exactly that many.
  const ScriptedRandom script{random.bytes(9 * 32)};
  Bytes masks(32);
  int masks_length = 32;
  const Owned<PSE> made{
      PSE31_generate(path.c_str(), masks.data(), &masks_length, out.data(), SboxId::tc26_b)};
  ASSERT_TRUE(made);

  const Owned<PSE> opened{PSE31_open(path.c_str(), masks.data(), masks_length, out.data(), SboxId::tc26_b)};
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->fingerprint, made->fingerprint);
  Bytes clear(32);
  // `made` wraps and `opened` unwraps, so this passes only if both ended up with the same KEK.
  EXPECT_EQ(PSE31_read_opaque(opened.get(), wrapped(made.get(), secret).data(), clear.data()), 1);
  EXPECT_EQ(clear, secret);

  // The file and masks are the right ones, but another S-box gives other results, and the stored
  // KEK is refused.
  EXPECT_EQ(PSE31_open(path.c_str(), masks.data(), 32, out.data(), SboxId::cryptopro_a), nullptr);
  EXPECT_EQ(take_errors(),
            (Errors{{74, 111, 100}, {74, 111, 74}, {74, 111, 74}, {74, 103, 74}, {66, 136, 12}}));
  // An unknown S-box number is turned away earlier, so the three entries seen above for the KEK
  // are absent.
  EXPECT_EQ(PSE31_open(path.c_str(), masks.data(), 32, out.data(), SboxId{7}), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{74, 103, 74}, {66, 136, 12}}));
  EXPECT_EQ(fingerprint_of(nullptr), "(null)");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(Pse, LeavesTheOldFileWheneverTheGeneratorGivesOut) {
  const ScratchDirectory scratch;
  const std::string path = scratch.write("mk.db3", "the old shares");
  // Runs the generator dry at each of the nine draws, from the first (`draws` is 0) to the last
  // (8). The old file may be replaced only once all of them have succeeded.
  for (size_t draws = 0; draws < 9; ++draws) {
    const ScriptedRandom script{random.bytes(draws * 32)};
    EXPECT_EQ(PSE31_generate(path.c_str(), nullptr, nullptr, out.data(), SboxId::cryptopro_a), nullptr);
    EXPECT_EQ(take_errors().back(), (std::array{66, 135, 12}));
    EXPECT_EQ(content_of(path), "the old shares");
    EXPECT_EQ(out, untouched);
  }
}

TEST_F(Pse, ServesSeveralThreads) {
  const Bytes opaque = wrapped(pse.get(), secret);
  const std::string fingerprint = fingerprint_of(pse.get());
  // This is the KEK wrapped under itself. `PSE_load_kek` unwraps with the master key, which
  // `pse_with_key` makes equal to the KEK, so loading it puts the same KEK back.
  const Bytes same_kek = wrapped(pse.get(), bytes_at(ClearKey{pse->kek}.data(), 32));
  const auto work = [&] {
    for (int round = 0; round < 200; ++round) {
      const Owned<PSE> own{PSE_dup(pse.get())};
      ASSERT_EQ(wrapped(own.get(), secret), opaque);
      ASSERT_EQ(fingerprint_of(own.get()), fingerprint);
      // Loading into a duplicate while other threads use theirs must not disturb `pse` or its
      // other duplicates.
      ASSERT_EQ(PSE_load_kek(own.get(), same_kek.data()), 1);
    }
  };
  { const std::jthread threads[] = {std::jthread{work}, std::jthread{work}, std::jthread{work}}; }
  // All threads have been joined, so every duplicate is freed and only the fixture's reference may
  // remain.
  EXPECT_EQ(pse->references.value(), 1);
}

}  // namespace
}  // namespace tarnwell
