/*
 * Checks the GOST 28147-89 cipher three ways: against published known answers, against the gost
 * engine, and against its own slower or simpler paths. Most tests key a GOSTE context through
 * keyed_context, either from a known answer or from the fixture's random key, pass data through it
 * and compare the bytes. The rest look at the contract around the cipher: return values,
 * last_error, the error queue, and what remains of the key after a failure. The S-box chosen by
 * CP_GOSTE_set_sbox belongs to no context, so a test that changes it must put it back.
 */
#include "gost/cipher/goste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "gost/cipher/goste_blocks.h"
#include "gost/cipher/goste_mac.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

using enum GosteMode;

std::vector<KnownAnswer> answers(std::string_view section) { return known_answers("gost28147.txt", section); }

// An answer without an "iv" field yields an empty IV, so the same helper serves ECB and the MAC.
// Direction 1 encrypts and 0 decrypts.
GOSTE context_for(const KnownAnswer& answer, GosteMode mode, int direction = 1) {
  return keyed_context(mode, direction, answer.bytes("key"), answer.has("iv") ? answer.bytes("iv") : Bytes{},
                       published_sbox(answer.text("sbox")));
}

// Byte i is i modulo 256, because the counter wraps in a uint8_t: ramp(8) is 00 to 07, and byte
// 256 is 00 again.
Bytes ramp(size_t length) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

class Goste : public testing::Test {
 protected:
  GOSTE context_in(GosteMode mode, int direction = 1) const {
    return keyed_context(mode, direction, key, iv, crypto_pro_enc_sbox_A);
  }

  // Must stay the first member: the three below draw from it in their initialisers, and members
  // are initialised in order of declaration.
  TestRandom random;
  const Bytes key = random.bytes(32);
  const Bytes iv = random.bytes(8);
  // 3272 bytes are 409 whole blocks of 8, so ECB and CBC accept them, and they reach past three
  // 1024-byte meshing intervals.
  const Bytes message = random.bytes(3 * 1024 + 200);
};

TEST_F(Goste, ModesGiveTheKnownAnswers) {
  // The first element names the pair type; the bare braces after it convert to that type.
  for (const auto& [section, mode] :
       {std::pair{"ecb", ecb}, {"cbc", cbc}, {"cfb", cfb}, {"counter", counter}}) {
    for (const KnownAnswer& answer : answers(section)) {
      SCOPED_TRACE(answer.where);
      EXPECT_EQ(run_whole(context_for(answer, mode), answer.bytes("plaintext")), answer.bytes("ciphertext"));
      EXPECT_EQ(run_whole(context_for(answer, mode, 0), answer.bytes("ciphertext")),
                answer.bytes("plaintext"));
    }
  }
  // A MAC has no inverse, so these answers are checked in one direction only.
  for (const KnownAnswer& answer : answers("mac")) {
    EXPECT_EQ(run_whole(context_for(answer, mac), answer.bytes("message")), answer.bytes("mac"))
        << answer.where;
  }
}

// The section "cfb-meshing" is run twice, so cryptopro_cfb and cfb with mesh_register must both
// give the same published bytes.
TEST_F(Goste, MeshingGivesTheKnownAnswers) {
  for (const auto& [section, mode] : {std::pair{"cfb-meshing", cryptopro_cfb},
                                      {"cfb-meshing", cfb | mesh_register},
                                      {"counter-meshing", counter | meshing}}) {
    for (const KnownAnswer& answer : answers(section)) {
      SCOPED_TRACE(answer.where);
      const Bytes ciphertext = run_whole(context_for(answer, mode), ramp(answer.number("ramp_length")));
      // Offset 0x3F8 is 1016. The 24 bytes are the last block before the 1024-byte boundary and
      // the first two after it, so a key changed one block too early or too late shows up here.
      // The next line does the same from 2040, around the second boundary.
      EXPECT_EQ(to_hex(ByteView{ciphertext}.subspan(0x3F8, 24)), answer.text("at_3f8"));
      EXPECT_EQ(to_hex(ByteView{ciphertext}.subspan(0x7F8)), answer.text("at_7f8"));
    }
  }
  for (const KnownAnswer& answer : answers("mac-meshing")) {
    const Bytes data = ramp(answer.number("ramp_length"));
    Bytes out(4);
    GOSTE context;
    ASSERT_EQ(CP_GOSTE_mac_init(&context, answer.bytes("key").data(), nullptr,
                                published_sbox(answer.text("sbox")).data()),
              1);
    EXPECT_EQ(CP_GOSTE_mac_update(&context, data.data(), data.size()), std::ssize(data));
    // The length asked for is in bits and the one returned is in bytes: 32 gives 4.
    EXPECT_EQ(CP_GOSTE_mac_final(&context, out.data(), 32), 4);
    EXPECT_EQ(out, answer.bytes("mac")) << answer.where;
  }
}

TEST_F(Goste, MeshedKeyIsTheDecryptedConstant) {
  for (const KnownAnswer& answer : answers("cfb-meshing")) {
    GOSTE context = context_for(answer, counter | meshing);
    // Kept for comparison, since meshing replaces the key and the counter inside the context
    // itself.
    const GOSTE before = context;
    ASSERT_EQ(CP_GOSTE_key_mesh(&context), 1);
    EXPECT_EQ(to_hex(bytes_at(ClearKey{context}.data(), 32)), answer.text("meshed_key"));
    // Meshing renews the counter but leaves the current block as it was.
    EXPECT_EQ(context.block, before.block);
    EXPECT_NE(context.counter, before.counter);
    // Computes the new key independently: it is the constant "c" decrypted in ECB mode under the
    // old key, which is why direction is 0.
    EXPECT_EQ(run_whole(context_for(answer, ecb, 0), answers("meshing-constant")[0].bytes("c")),
              answer.bytes("meshed_key"));
  }
}

TEST_F(Goste, DiversificationTakesItsKeyReversed) {
  for (const KnownAnswer& answer : answers("kek-diversification")) {
    const Bytes sbox = published_sbox(answer.text("sbox"));
    const Bytes ukm = answer.bytes("ukm");
    // The key goes in with its bytes reversed, but the result is compared below without reversing
    // it again.
    Bytes kek = reversed(answer.bytes("kek"));
    // Input and output are the same buffer, so the function has to cope with overwriting its own
    // key. It returns the output pointer.
    EXPECT_EQ(CP_GOSTE_key_diversify(ukm.data(), kek.data(), kek.data(), sbox.data()), kek.data());
    EXPECT_EQ(kek, answer.bytes("diversified"));
    EXPECT_EQ(run_whole(keyed_context(ecb, 1, kek, {}, sbox), answer.bytes("cek")),
              answer.bytes("encrypted_cek"));
    EXPECT_EQ(run_whole(keyed_context(mac, 1, kek, ukm, sbox), answer.bytes("cek")), answer.bytes("cek_mac"));
  }
}

TEST_F(Goste, MeshedCounterAndMacAgreeWithTheEngine) {
  // Runs one message through our context ten times, cut up with the help of random, and expects
  // the engine's output each time. The context is const, so every run starts from the same state.
  const auto expect_as_engine = [&](GosteMode mode, const Sbox& sbox, const std::string& command,
                                    const std::string& options) {
    // The dgst command below is given no IV, so our MAC context must have none either.
    const GOSTE context = keyed_context(mode, 1, key, mode == (mac | mesh_key) ? ByteView{} : iv, sbox);
    const Bytes expected = ask_gost_engine(command, options, message);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(run_in_pieces(context, message, random), expected) << options;
  };
  const std::string key_and_iv = " -K " + to_hex(key) + " -iv " + to_hex(iv);
  expect_as_engine(counter | meshing, crypto_pro_enc_sbox_A, "enc", "-gost89-cnt" + key_and_iv);
  expect_as_engine(counter | meshing, GOSTE_sbox_TC26_B, "enc", "-gost89-cnt-12" + key_and_iv);
  expect_as_engine(mac | mesh_key, crypto_pro_enc_sbox_A, "dgst",
                   "-binary -mac gost-mac -macopt hexkey:" + to_hex(key));
}

TEST_F(Goste, KernelsAgreeWithSingleBlocksInBothByteOrders) {
  using namespace gost28147;
  // Sixty-four bytes are 8 rows of 16 four-bit entries, so random bytes always fill a table. Rows
  // need not be permutations: a Feistel cipher can be undone whatever its round function is.
  const SboxTable table = table_of(random.bytes(64).data());
  const ClearKey clear{context_in(ecb)};
  std::vector kernels{crypt_blocks, crypt_blocks_portable};
  // Calling this kernel on a processor without AVX2 would stop the test with an illegal
  // instruction.
  if (has_avx2()) kernels.push_back(crypt_blocks_avx2);

  for (const Direction direction : {Direction::encrypt, Direction::decrypt}) {
    for (const BlockOrder order : {BlockOrder::little_endian, BlockOrder::big_endian}) {
      // Big-endian order is modelled by swapping the bytes of a block both before and after the
      // little-endian single-block function.
      const auto ordered = [order](uint64_t block) {
        return order == BlockOrder::big_endian ? byte_swap(block) : block;
      };
      const auto crypt = direction == Direction::encrypt ? encrypt_block : decrypt_block;
      Bytes expected = message;
      // Expected grows by one block per round: at count n, the first n blocks are processed and
      // the rest still equals message. Comparing whole buffers therefore also shows that a kernel
      // writes nothing past its last block. The range up to 149 covers many remainders after the
      // wide steps of a kernel.
      for (size_t count = 1; count < 150; ++count) {
        uint8_t* last = &expected[1 + 8 * (count - 1)];  // Off by one, so that nothing is aligned.
        store_le(last, ordered(crypt(*table, clear.words, ordered(load_le<uint64_t>(last)))));
        for (const auto kernel : kernels) {
          Bytes data = message;
          // First in place, then from one buffer to another, as kernels must allow both.
          kernel({*table, clear.words, direction, order}, &data[1], &data[1], count);
          ASSERT_EQ(data, expected) << count;
          Bytes elsewhere = message;
          kernel({*table, clear.words, direction, order}, &message[1], &elsewhere[1], count);
          ASSERT_EQ(elsewhere, expected) << count;
        }
      }
    }
  }
}

TEST_F(Goste, TransformsWorkOnAnUnmaskedContext) {
  const KnownAnswer answer = answers("ecb")[0];
  const Owned<GOSTE> context{GOSTE_new()};
  // The raw transforms below take the key as it lies in the context, so key and S-box must be set
  // and the key unmasked before they are called.
  ASSERT_TRUE(GOSTE_form_ksu(context.get(), answer.bytes("key").data()) &&
              GOSTE_form_stable(context.get(), published_sbox(answer.text("sbox")).data()) &&
              GOSTE_KEY_unmask(context.get()));
  // In little-endian memory these two words are the bytes 00 to 07, the same as ramp(8).
  uint32_t n[] = {0x03020100, 0x07060504};
  GOSTE_SS_E(context.get(), &n[0], &n[1]);
  EXPECT_EQ(to_hex(bytes_at(n, 8)), answer.text("ciphertext").substr(0, 16));
  GOSTE_SS_D(context.get(), &n[0], &n[1]);
  EXPECT_EQ(to_hex(bytes_at(n, 8)), "0001020304050607");

  // The decryption above has put 00 to 07 back into n. A message of one block is completed with a
  // zero block, and XOR with zero changes nothing, so the second call stands for absorbing that
  // block.
  GOSTE_MAC(context.get(), &n[0], &n[1]);
  GOSTE_MAC(context.get(), &n[0], &n[1]);
  EXPECT_EQ(to_hex(bytes_at(n, 4)), to_hex(run_whole(context_for(answer, mac), ramp(8))));
}

TEST_F(Goste, PlainUpdatesCountBlocksOrBytesAndNeverMesh) {
  struct Case {
    GosteMode mode;
    decltype(&GOSTE_update) update;
    // Bytes per counted item: with 8 the function takes and returns 409 for the message, with 1 it
    // takes and returns 3272.
    int unit;
  };
  for (const auto [mode, update, unit] : {Case{ecb, GOSTE_simple_subst_update, 8},
                                          {ecb, _GOSTE_simple_subst_update, 1},
                                          {cbc, GOSTE_cbc_update, 8},
                                          {cbc, _GOSTE_cbc_update, 1},
                                          {counter, GOSTE_gamma_update, 1},
                                          {cfb, GOSTE_gamma_fb_encrypt, 1}}) {
    // Meshing is asked for here but not in the expected value below, so a function that meshed
    // would differ after 1024 bytes.
    GOSTE context = context_in(mode | meshing);
    Bytes data = message;
    const int count = std::ssize(data) / unit;
    // With a null output the data is transformed in place.
    EXPECT_EQ(update(&context, data.data(), nullptr, count), count);
    EXPECT_EQ(data, run_whole(context_in(mode), message));
  }
}

TEST_F(Goste, OnlyEcbEncryptsForDirection2) {
  EXPECT_EQ(run_whole(context_in(ecb, 2), message), run_whole(context_in(ecb, 1), message));
  EXPECT_EQ(run_whole(context_in(cbc, 2), message), run_whole(context_in(cbc, 0), message));
  EXPECT_EQ(run_whole(context_in(cfb, 2), message), run_whole(context_in(cfb, 0), message));
}

TEST_F(Goste, UnknownSboxIdSelectsTheDefaultOfTheMode) {
  // Makes CryptoPro C the default set. It differs from GOSTE_sbox, so the table below can tell
  // which modes follow this setting.
  ASSERT_EQ(CP_GOSTE_set_sbox(Nid{293}), 1);
  for (const auto& [mode, sbox] : {std::pair{ecb, GOSTE_sbox},
                                   {counter, GOSTE_sbox},
                                   {cfb, GOSTE_sbox},
                                   {mac, GOSTE_sbox},
                                   {cbc, crypto_pro_enc_sbox_C},
                                   {cryptopro_cfb, crypto_pro_enc_sbox_C}}) {
    GOSTE context;
    CADB_clear_error();
    // An unknown id is no failure: init returns 1 and falls back to a default, and only last_error
    // tells of it.
    EXPECT_EQ(GOSTE_init(&context, mode, 1, key.data(), iv.data(), SboxId{24}), 1);
    EXPECT_EQ(last_error(), 13);
    EXPECT_EQ(run_whole(context, message), run_whole(keyed_context(mode, 1, key, iv, sbox), message));
  }
  // Restores CryptoPro A; otherwise the changed default would carry over into tests that run later
  // in the same process.
  CP_GOSTE_set_sbox(Nid{291});
}

TEST_F(Goste, KeyingAUsedContextWithAnIvBeginsANewStream) {
  for (const auto& [mode, init] :
       {std::pair{cfb | meshing, &CP_GOSTE_gamma_fb_init}, {counter | meshing, &GOSTE_gamma_init}}) {
    GOSTE context = context_in(mode);
    Bytes used(13);
    // Thirteen bytes are one block and 5 bytes of the next, so the context holds a half-used block
    // that the new IV has to discard.
    ASSERT_EQ(GOSTE_update(&context, used.data(), nullptr, 13), 13);
    ASSERT_EQ(init(&context, key.data(), iv.data(), CP_GOSTE_get_sbox_A()), 1);
    EXPECT_EQ(run_whole(context, message), run_whole(context_in(mode), message));
  }
}

TEST_F(Goste, BlockModesRefuseAChangeOfKeyInsideABlock) {
  GOSTE context = context_in(cryptopro_cfb);
  Bytes data(1024);
  ASSERT_EQ(GOSTE_update(&context, data.data(), nullptr, 3), 3);
  // Without an IV the position in the stream is kept, here 3 bytes into a block. Init still
  // succeeds; it is the update that refuses, although 1024 is a multiple of 8.
  ASSERT_EQ(GOSTE_cbc_init(&context, 0, key.data(), nullptr, nullptr), 1);
  EXPECT_EQ(GOSTE_update(&context, data.data(), nullptr, 1024), 0);
  EXPECT_EQ(last_error(), 1);
}

TEST_F(Goste, BadArgumentsChangeNothing) {
  for (const GosteMode mode : {ecb, cbc}) {
    GOSTE context = context_in(mode);
    Bytes data = message;
    // Zero counts as a bad length too, and 12 is not a whole number of blocks.
    for (const int length : {0, -8, 12}) {
      CADB_clear_error();
      EXPECT_EQ(GOSTE_update(&context, data.data(), nullptr, length), 0);
      EXPECT_EQ(last_error(), 1);
    }
    EXPECT_EQ(GOSTE_update(&context, nullptr, data.data(), 8), 0);
    // A full run still matches a fresh context, so neither the chaining state nor the data was
    // touched by the refusals.
    EXPECT_EQ(run_whole(context, data), run_whole(context_in(mode), message));
  }
  GOSTE context;
  EXPECT_EQ(GOSTE_init(&context, GosteMode{6}, 1, key.data(), nullptr, SboxId::test), 0);
  EXPECT_EQ(last_error(), 10);
  EXPECT_EQ(GOSTE_init(&context, ecb, 1, nullptr, nullptr, SboxId::test), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(GOSTE_clone(nullptr), nullptr);
  // These refusals are reported through last_error alone and leave the error queue empty.
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(Goste, AChangedKeyByteFailsTheUpdateWritesNothingAndDestroysTheKey) {
  const std::pair<GosteMode, Errors> cases[] = {
      {ecb, {{72, 107, 12}, {72, 107, 72}}},
      {cbc, {{72, 107, 12}, {72, 107, 72}}},
      {counter, {{72, 108, 12}}},
      {cryptopro_cfb, {{72, 108, 12}}},
      {mac, {{72, 113, 12}}},
  };
  for (auto [mode, expected] : cases) {
    // The failed key check queues these two entries first in every mode; the table holds what the
    // mode's own functions add after them.
    expected.insert(expected.begin(), {{74, 143, 12}, {74, 142, 12}});
    GOSTE context = context_in(mode);
    // One flipped bit in the stored key is enough to break its match with the check value.
    context.key[random.below(32)] ^= 0x10;
    EXPECT_EQ(GOSTE_clone(&context), nullptr);
    take_errors();

    // The second attempt meets a key that is already wiped and must fail in exactly the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Bytes out(16);
      EXPECT_EQ(GOSTE_update(&context, message.data(), out.data(), 16), 0);
      EXPECT_EQ(last_error(), 12);
      EXPECT_EQ(take_errors(), expected);
      EXPECT_EQ(out, Bytes(16));
      // Key and mask together are 64 bytes, hence 128 zero digits.
      EXPECT_EQ(to_hex(context.key) + to_hex(context.mask), std::string(128, '0'));
    }
  }
}

TEST_F(Goste, InitFromAMaskedKeyChecksIt) {
  GOSTE_KEY record;
  GOSTE context;
  ASSERT_EQ(GOSTE_KEY_init(&record, key.data()), 1);
  ASSERT_EQ(GOSTE_init_ex(&context, cbc, 1, &record, iv.data(), SboxId::cryptopro_a), 1);
  EXPECT_EQ(run_whole(context, message), run_whole(context_in(cbc), message));

  // Altering the mask is caught just as altering the key would be. The context was in use until
  // now, and the failed init must also take away its earlier key.
  record.mask[5] ^= 1;
  EXPECT_EQ(GOSTE_init_ex(&context, cbc, 1, &record, iv.data(), SboxId::cryptopro_a), 0);
  EXPECT_EQ(last_error(), 12);
  EXPECT_FALSE(ClearKey{context}) << "the old key must not stay in use";
}

TEST_F(Goste, NoClearKeyBytesStayInAContext) {
  const auto holds_part_of_its_key = [](const GOSTE& context) {
    const ClearKey clear{context};
    const std::string_view memory = text_of(bytes_at(&context, sizeof context));
    // A key that can't be unmasked counts as a failure, or the search would pass without having
    // looked for anything.
    return !clear || std::ranges::any_of(clear.words, [&](uint32_t word) {
      return memory.find(text_of(bytes_at(&word, 4))) != memory.npos;
    });
  };
  for (const GosteMode mode : {ecb, cbc, counter | meshing, cryptopro_cfb, mac | mesh_key}) {
    const Owned<GOSTE> context{GOSTE_new()};
    Bytes data = message;
    ASSERT_EQ(GOSTE_init(context.get(), mode, 1, key.data(), iv.data(), SboxId::tc26_b), 1);
    EXPECT_FALSE(holds_part_of_its_key(*context));
    // 2000 is 250 whole blocks and lies past 1024, so the meshing modes have changed their key by
    // now and the search is for the new one.
    ASSERT_EQ(GOSTE_update(context.get(), data.data(), nullptr, 2000), 2000);
    EXPECT_FALSE(holds_part_of_its_key(*context));

    const Owned<GOSTE> clone{GOSTE_clone(context.get())};
    EXPECT_FALSE(holds_part_of_its_key(*clone));
    // A clone draws a mask of its own, so the two stored keys differ although the clear key is the
    // same.
    EXPECT_NE(clone->mask, context->mask);
  }
}

TEST_F(Goste, ShortMacIsTheTopBits) {
  const auto value = load_le<uint32_t>(run_whole(context_in(mac), {}).data());
  // A length outside 1 to 32 is taken as 32. For 20 bits the value is shifted right by 12 and
  // fills 4 - 12 / 8 = 3 bytes; for 1 bit the shift is 31 and one byte is left.
  for (const auto& [bits, shift] : {std::pair{32, 0}, {0, 0}, {33, 0}, {-1, 0}, {20, 12}, {1, 31}}) {
    GOSTE context = context_in(mac);
    // Starts as zero because a short MAC writes fewer than 4 bytes, while all 4 are read below.
    std::array<uint8_t, 4> out{};
    EXPECT_EQ(GOSTE_mac_final(&context, out.data(), bits), 4 - shift / 8);
    EXPECT_EQ(load_le<uint32_t>(out.data()), value >> shift);
  }
}

TEST_F(Goste, MacOfNothingIsThatOfTwoZeroBlocks) {
  // No output buffer is passed, so the MAC is read through the returned pointer.
  const uint8_t* out =
      GOSTE_mac(nullptr, "", 0, answers("mac")[2].bytes("key").data(), CP_GOSTE_get_sbox_A(), nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(answers("mac")[2].bytes("message"), Bytes(16));
  EXPECT_EQ(to_hex(bytes_at(out, 4)), answers("mac")[2].text("mac"));
}

TEST_F(Goste, MacFinalFailsWithoutAKeyWhateverWasAbsorbed) {
  // Nothing, part of a block, one block and two blocks: each leaves final a different amount of
  // work, and none may get by without the key.
  for (const int absorbed : {0, 3, 8, 16}) {
    GOSTE context = context_in(mac);
    GOSTE_mac_update(&context, message.data(), absorbed);
    GOSTE_key_destroy(&context);
    // Filled with a nonzero value to show that a failing final clears the output.
    Bytes out(4, 0xEE);
    EXPECT_EQ(GOSTE_mac_final(&context, out.data(), 32), 0) << absorbed;
    EXPECT_EQ(ERR_check_error({Lib{72}, 111, 12}), 1);
    EXPECT_EQ(out, Bytes(4));
    // Empties the queue so that the next round sees only its own errors.
    take_errors();
  }
}

}  // namespace
}  // namespace tarnwell
