/*
 * Checks the block cipher modes against known answers, the gost engine and provider, and
 * themselves when the input is cut up differently. A test fills a Settings, started makes a fresh
 * context from it, and run, run_in_place or mac_of feeds that context piece by piece. A context
 * carries its position from one update to the next, so starting a message over takes a new context
 * or another init. Refusals are compared as triples whose second number is the function and third
 * the reason.
 */
#include "gost/modes/gostr3413.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "gost/cipher/methods.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/peers.h"
#include "support/random.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

using Mode = Gostr3413Mode;

/// The arguments of an init, with lengths in bytes. m is the length of `iv` in the modes that have one.
struct Settings {
  const GOSTR3413_METHOD* method;
  Mode mode;
  Bytes key = Bytes(32, 0x5A);
  Bytes iv = {};
  // A full block by default, 8 for Magma and 16 for Kuznyechik. method has to be declared above
  // it, since members are initialised in order of declaration.
  int s = method->block_len;
  uint32_t section = 0;
  uint32_t key_section = 0;
};

// The section lengths go into the context before GOSTR3413_init, which judges them along with the
// mode. It counts s and m in bits, hence the factor of 8, and counter mode passes m as 0.
int init(GOSTR3413* context, const Settings& settings, int encrypt = 1) {
  context->acpkm_section = settings.section;
  context->acpkm_key_section = settings.key_section;
  const int m = settings.mode == Mode::ctr ? 0 : static_cast<int>(settings.iv.size());
  return GOSTR3413_init(context, settings.key.data(), settings.iv.data(), encrypt, settings.mode,
                        8 * settings.s, 8 * m);
}

Owned<GOSTR3413> started(const Settings& settings, int encrypt = 1) {
  Owned<GOSTR3413> context{GOSTR3413_new(settings.method)};
  EXPECT_EQ(init(context.get(), settings, encrypt), 1);
  return context;
}

std::vector<Piece> whole(const Bytes& text) { return {{0, text.size()}}; }

std::vector<Piece> byte_by_byte(const Bytes& text) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < text.size(); ++i) pieces.push_back({i, 1});
  return pieces;
}

// Output goes after what is already written, not at the offset of its piece, because ecb and cbc
// hold back an incomplete block: 20 bytes of Kuznyechik input are accepted as 20 but yield 16.
Bytes run(const Owned<GOSTR3413>& context, const Bytes& input, const std::vector<Piece>& pieces) {
  Bytes output(input.size());
  size_t done = 0;
  for (const Piece& piece : pieces) {
    const int length = static_cast<int>(piece.length);
    int written = -1;
    EXPECT_EQ(context->update(context.get(), &input[piece.offset], length, output.data() + done, &written),
              length);
    done += written;
  }
  output.resize(done);
  return output;
}

// A null output asks update to work in place. text is taken by value, so the caller's input
// survives for the next run.
Bytes run_in_place(const Owned<GOSTR3413>& context, Bytes text, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    const int length = static_cast<int>(piece.length);
    EXPECT_EQ(context->update(context.get(), &text[piece.offset], length, nullptr, nullptr), length);
  }
  return text;
}

/// Both directions, whole and in pieces, in place and not.
void expect_encryption(const Settings& settings, const Bytes& plaintext, const Bytes& ciphertext) {
  TestRandom random;
  // Ecb and cbc refuse to work in place while part of a block is held, so their in-place pieces
  // come in whole blocks. The other modes take any length.
  const size_t unit =
      settings.mode == Mode::ecb || settings.mode == Mode::cbc ? settings.method->block_len : 1;
  for (const int encrypt : {1, 0}) {
    SCOPED_TRACE(encrypt == 1 ? "encrypting" : "decrypting");
    const Bytes& input = encrypt == 1 ? plaintext : ciphertext;
    const Bytes& expected = encrypt == 1 ? ciphertext : plaintext;
    for (const auto& pieces : {whole(input), byte_by_byte(input), random.split(input.size())}) {
      EXPECT_EQ(run(started(settings, encrypt), input, pieces), expected);
    }
    for (const auto& pieces : {whole(input), random.split(input.size(), unit)}) {
      EXPECT_EQ(run_in_place(started(settings, encrypt), input, pieces), expected);
    }
  }
}

// With no pieces, final follows init directly and gives the MAC of the empty message. Only the
// reported length is turned into hex, so a MAC shortened by s compares as a shorter string.
std::string mac_of(const Owned<GOSTR3413>& context, const Bytes& message, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    const int length = static_cast<int>(piece.length);
    EXPECT_EQ(GOSTR3413_mac_update(context.get(), &message[piece.offset], length), length);
  }
  Bytes mac(16);
  int length = 0;
  const int result = GOSTR3413_mac_final(context.get(), mac.data(), &length);
  EXPECT_EQ(result, length);
  return to_hex(ByteView{mac}.first(length));
}

void expect_mac(const Settings& settings, const Bytes& message, const std::string& mac) {
  for (const auto& pieces : {whole(message), byte_by_byte(message), TestRandom{}.split(message.size())}) {
    EXPECT_EQ(mac_of(started(settings), message, pieces), mac);
  }
}

std::vector<KnownAnswer> answers(const char* section) { return known_answers("block-ciphers.txt", section); }

Settings settings_of(const KnownAnswer& answer, Mode mode) {
  Settings settings{method_named(answer.text("cipher")), mode, answer.bytes("key")};
  if (answer.has("iv")) settings.iv = answer.bytes("iv");
  if (answer.has("s")) settings.s = answer.number("s");
  if (answer.has("section")) settings.section = answer.number("section");
  if (answer.has("key_section")) settings.key_section = answer.number("key_section");
  return settings;
}

TEST(Gostr3413, EncryptsTheKnownAnswersInEveryMode) {
  // The modes are written as numbers, so this also pins the values of the enumerators.
  const std::map<std::string, Mode> modes = {
      {"ecb", Mode{0}}, {"ctr", Mode{1}}, {"ofb", Mode{2}}, {"cbc", Mode{3}}, {"cfb", Mode{4}}};
  for (const char* section : {"modes", "modes-short-segment", "ctr-acpkm"}) {
    for (const KnownAnswer& answer : answers(section)) {
      SCOPED_TRACE(answer.where);
      const Mode mode = answer.has("mode") ? modes.at(answer.text("mode")) : Mode::ctr;
      expect_encryption(settings_of(answer, mode), answer.bytes("plaintext"), answer.bytes("ciphertext"));
    }
  }
  for (const KnownAnswer& answer : answers("ctr-acpkm-long")) {
    Bytes ramp(answer.number("ramp_length"));
    // The ramp wraps, so byte i is i mod 256: byte 300 is 44. Only the last 32 bytes of ciphertext
    // are compared, but they depend on the key changes before them.
    std::iota(ramp.begin(), ramp.end(), uint8_t{0});
    const Bytes ciphertext = run(started(settings_of(answer, Mode::ctr)), ramp, whole(ramp));
    EXPECT_EQ(to_hex(ByteView{ciphertext}.last(32)), answer.text("tail")) << answer.where;
  }
}

TEST(Gostr3413, ComputesTheKnownMacsAndTheirShortForms) {
  for (const char* section : {"omac", "omac-acpkm"}) {
    for (const KnownAnswer& answer : answers(section)) {
      SCOPED_TRACE(answer.where);
      Settings settings = settings_of(answer, Mode{5});
      expect_mac(settings, answer.bytes("message"), answer.text("mac"));
      settings.s = 3;
      expect_mac(settings, answer.bytes("message"), answer.text("mac").substr(0, 6));
    }
  }
  for (const KnownAnswer& answer : answers("omac-empty")) {
    EXPECT_EQ(mac_of(started(settings_of(answer, Mode::mac)), {}, {}), answer.text("mac_zero_block"));
  }
}

TEST(Gostr3413, EncryptsAsTheGostEngineDoes) {
  const struct {
    const char* cipher;
    const char* suffix;
    Mode mode;
    uint32_t section;
  } cases[] = {
      {"kuznyechik", "-ctr", Mode::ctr, 0},     {"kuznyechik", "-ctr-acpkm", Mode::ctr, 4096},
      {"kuznyechik", "-cbc", Mode::cbc, 0},     {"kuznyechik", "-cfb", Mode::cfb, 0},
      {"kuznyechik", "-ofb", Mode::ofb, 0},     {"magma", "-ctr", Mode::ctr, 0},
      {"magma", "-ctr-acpkm", Mode::ctr, 1024}, {"magma", "-cbc", Mode::cbc, 0},
  };
  TestRandom random;
  for (const auto& [cipher, suffix, mode, section] : cases) {
    const std::string name = std::string{cipher} + suffix;
    SCOPED_TRACE(name);
    const GOSTR3413_METHOD* method = method_named(cipher);
    const int n = method->block_len;
    const Settings settings{method, mode,   random.bytes(32), random.bytes(mode == Mode::ctr ? n / 2 : n),
                            n,      section};
    // With -nopad cbc needs whole blocks, and 3200 divides by both 8 and 16. The other modes end
    // inside a block, as 9001 is 562 * 16 + 9, and cross two section ends at 4096 bytes or eight
    // at 1024.
    const Bytes plaintext = random.bytes(mode == Mode::cbc ? 3200 : 9001);
    const std::string options =
        "-" + name + " -nopad -K " + to_hex(settings.key) + " -iv " + to_hex(settings.iv);
    expect_encryption(settings, plaintext, ask_gost_engine("enc", options, plaintext));
  }
}

TEST(Gostr3413, ComputesMacsAsTheGostProviderDoes) {
  TestRandom random;
  for (const std::string cipher : {"kuznyechik", "magma"}) {
    for (const size_t length : {1, 8, 15, 16, 17, 3200, 3333}) {
      SCOPED_TRACE(cipher + " " + std::to_string(length));
      const Settings settings{method_named(cipher), Mode::mac, random.bytes(32)};
      const Bytes message = random.bytes(length);
      const std::string mac = output_of(
          "openssl mac -binary -provider gostprov -provider default -macopt hexkey:" + to_hex(settings.key) +
              " " + cipher + "-mac",
          text_of(message));
      expect_mac(settings, message, to_hex(bytes_of(mac)));
    }
  }
}

// The expected text comes from the same code, fed one byte at a time so that no batch can form.
// This shows agreement, while the known answers vouch for the values.
TEST(Gostr3413, BatchesAgreeWithSingleBytesForOddRegistersSegmentsAndSections) {
  TestRandom random;
  // A multiple of both block lengths, as ecb and cbc need, though segments of n - 1 bytes leave 3
  // over for either cipher: 147 * 15 + 3 and 315 * 7 + 3.
  const Bytes plaintext = random.bytes(2208);
  for (const GOSTR3413_METHOD* method : all_methods()) {
    const int n = method->block_len;
    for (const Mode mode : {Mode::ecb, Mode::ctr, Mode::ofb, Mode::cbc, Mode::cfb}) {
      for (const auto& [s, m] : {std::pair{n, n + 3}, {n, 32}, {n - 1, n}}) {
        SCOPED_TRACE(testing::Message{} << "mode " << number_of(mode) << ", n " << n << ", s " << s << ", m "
                                        << m);
        const Settings settings{method, mode, random.bytes(32), random.bytes(m), s, 101};
        expect_encryption(settings, plaintext, run(started(settings), plaintext, byte_by_byte(plaintext)));
      }
    }
  }
}

TEST(Gostr3413, ASectionThatEndsInsideABlockChangesTheKeyForTheNextBlock) {
  const KnownAnswer answer = answers("ctr-acpkm").front();
  Settings settings = settings_of(answer, Mode::ctr);
  ASSERT_EQ(settings.section, 32U);
  settings.section = 25;  // Blocks begin at 0, 16 | 32, 48 | 64: the same keys as with 32.
  const Bytes plaintext = answer.bytes("plaintext");
  // These 80 bytes are five blocks under three keys. A section that runs out inside a block lets
  // that block finish under the old key, so the output has to match the answer for 32.
  EXPECT_EQ(to_hex(run(started(settings), plaintext, {{0, 80}})), answer.text("ciphertext").substr(0, 160));
}

TEST(Gostr3413, TheCounterCarriesAndWrapsAsOneNumber) {
  const std::vector<std::string> runs[] = {
      {"ffffffffffffffff", "0000000000000000"},
      {"00000001ffffffff", "0000000200000000"},
      {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000"},
      {"00000000000001ffffffffffffffffff", "00000000000002000000000000000000"},
  };
  // Zeros encrypted in counter mode give the encrypted counters themselves, so ecb encryption of
  // the expected counters under the same default key must give the same bytes. The first of each
  // pair is the start value, the second what has to follow it.
  for (const auto& counters : runs) {
    const GOSTR3413_METHOD* method = counters[0].size() == 16 ? GOSTR3413_magma() : GOSTR3413_kuznyechik();
    const Bytes blocks = from_hex(counters[0] + counters[1]);
    const Bytes zeros(blocks.size());
    for (const auto& pieces : {whole(zeros), byte_by_byte(zeros)}) {
      const auto context = started({.method = method, .mode = Mode::ctr, .iv = Bytes(8)});
      // An iv sets just the upper half of the counter, so the full start value is written over the
      // state after init.
      std::ranges::copy(from_hex(counters[0]), context->state.ctr.begin());
      EXPECT_EQ(run(context, zeros, pieces), run(started({method, Mode::ecb}), blocks, whole(blocks)));
    }
  }
}

TEST(Gostr3413, BlockModesHoldATailAndThenRefuseToWorkInPlace) {
  const Bytes input = TestRandom{}.bytes(32);
  for (const auto& [mode, encrypt, function] :
       {std::tuple{Mode::ecb, 1, 102}, {Mode::ecb, 0, 103}, {Mode::cbc, 1, 106}, {Mode::cbc, 0, 107}}) {
    const Settings settings{.method = GOSTR3413_kuznyechik(), .mode = mode, .iv = Bytes(16, 1), .s = 0};
    const auto context = started(settings, encrypt);
    Bytes output(32);
    int written = 0;
    EXPECT_EQ(context->update(context.get(), input.data(), 20, output.data(), &written), 20);
    EXPECT_EQ(written, 16);

    // Four bytes are now held, so 12 more would yield 16, for which a text of 12 has no room. A
    // null output and an output equal to the input both mean in place and are refused alike.
    const Bytes tail(input.begin() + 20, input.end());
    Bytes text = tail;
    EXPECT_EQ(context->update(context.get(), text.data(), 12, nullptr, &written), 0);
    EXPECT_EQ(context->update(context.get(), text.data(), 12, text.data(), &written), 0);
    EXPECT_EQ(take_errors(), Errors(2, {91, function, 13}));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(text, tail);

    // The refusals must leave the four held bytes alone, so that the same 12 still complete the
    // block.
    EXPECT_EQ(context->update(context.get(), text.data(), 12, &output[16], &written), 12);
    EXPECT_EQ(written, 16);
    EXPECT_EQ(output, run(started(settings, encrypt), input, whole(input)));
  }
}

TEST(Gostr3413, AnInitLeavesNothingOfTheUseBefore) {
  const KnownAnswer answer = answers("omac-acpkm").at(1);
  const Settings settings = settings_of(answer, Mode::mac);
  const Bytes message = answer.bytes("message");
  const auto context = started({.method = settings.method, .mode = Mode::ctr, .iv = Bytes(8), .section = 32});
  run(context, message, {{0, 21}});
  ASSERT_EQ(init(context.get(), settings), 1);
  ASSERT_EQ(GOSTR3413_mac_update(context.get(), message.data(), 50), 50);
  // Called directly, this init sets no section lengths, yet the expected MAC depends on them:
  // those set by the helper above survive an init, while GOSTR3413_cleanup below returns them to
  // 0.
  ASSERT_EQ(GOSTR3413_init(context.get(), settings.key.data(), nullptr, 1, Mode::mac, 128, 0), 1);
  EXPECT_EQ(mac_of(context, message, whole(message)), answer.text("mac"));

  GOSTR3413_cleanup(context.get());
  EXPECT_EQ(context->acpkm_section, 0U);
  EXPECT_EQ(context->acpkm_key_section, 0U);
}

TEST(Gostr3413, InitRefusesBadSettingsAndThenHoldsNoKey) {
  const Bytes bytes(40);
  // Magma's block is 64 bits, so an s of 72 is too long and a register of 56 too short; 256 is the
  // longest register. 63 and 7 are no whole bytes. A MAC section of 12 bytes is no whole number of
  // blocks, though counter mode accepts such lengths. The last four rows lack an iv and get a
  // reason of their own.
  const struct {
    Mode mode;
    int s_bits;
    int m_bits;
    int reason;
    bool has_iv = true;
    uint32_t section = 0;
  } cases[] = {
      {Mode{6}, 64, 64, 13},          {Mode{-1}, 64, 64, 13},         {Mode::ecb, 72, 0, 13},
      {Mode::ecb, 0, 264, 13},        {Mode::ofb, 64, 56, 13},        {Mode::cbc, 0, 63, 13},
      {Mode::cfb, 64, -64, 13},       {Mode::ctr, 7, 0, 13},          {Mode::ofb, 0, 64, 13},
      {Mode::cfb, -8, 64, 13},        {Mode::mac, 0, 0, 13},          {Mode::mac, 64, 0, 13, true, 12},
      {Mode::ctr, 64, 0, 35, false},  {Mode::ofb, 64, 64, 35, false}, {Mode::cbc, 0, 64, 35, false},
      {Mode::cfb, 64, 64, 35, false},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(&bad - cases);
    // The context first gets a good key, so the update below would succeed if the failed init left
    // the old state in place.
    const auto context = started({GOSTR3413_magma(), Mode::ecb});
    context->acpkm_section = bad.section;
    EXPECT_EQ(GOSTR3413_init(context.get(), bytes.data(), bad.has_iv ? bytes.data() : nullptr, 1, bad.mode,
                             bad.s_bits, bad.m_bits),
              0);
    uint8_t block[8] = {};
    // Function 114 is the same refusal that a MAC context gives to encryption, and a context whose
    // key change has failed.
    EXPECT_EQ(context->update(context.get(), block, 8, nullptr, nullptr), 0);
    EXPECT_EQ(take_errors(), (Errors{{91, 101, bad.reason}, {91, 114, 14}}));
  }

  GOSTR3413_METHOD wide = *GOSTR3413_magma();
  wide.block_len = 32;
  // GOSTR3413_new accepts the 32-byte block and init refuses it: the reason is 13, not the 35 of a
  // null context.
  const Owned<GOSTR3413> too_wide{GOSTR3413_new(&wide)};
  EXPECT_EQ(GOSTR3413_init(too_wide.get(), bytes.data(), nullptr, 1, Mode::ecb, 0, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{91, 101, 13}}));

  EXPECT_EQ(GOSTR3413_new(nullptr), nullptr);
  EXPECT_EQ(GOSTR3413_init(nullptr, bytes.data(), nullptr, 1, Mode::ecb, 0, 0), 0);
  EXPECT_EQ(init(started({GOSTR3413_magma(), Mode::ecb}).get(), {GOSTR3413_magma(), Mode::ecb, {}}), 0);
  EXPECT_EQ(take_errors(), (Errors{{91, 100, 35}, {91, 101, 35}, {91, 101, 35}}));
}

TEST(Gostr3413, EachUpdateRefusesBadArgumentsUnderItsOwnCode) {
  const std::tuple<Mode, int, int> cases[] = {{Mode::ecb, 1, 102}, {Mode::ecb, 0, 103}, {Mode::ctr, 0, 104},
                                              {Mode::cbc, 1, 106}, {Mode::cbc, 0, 107}, {Mode::ofb, 0, 108},
                                              {Mode::cfb, 1, 110}, {Mode::cfb, 0, 111}};
  uint8_t block[8] = {};
  for (const auto& [mode, encrypt, function] : cases) {
    const auto context = started({.method = GOSTR3413_magma(), .mode = mode, .iv = Bytes(8)}, encrypt);
    EXPECT_EQ(context->update(nullptr, block, 8, block, nullptr), 0);
    EXPECT_EQ(context->update(context.get(), nullptr, 8, block, nullptr), 0);
    EXPECT_EQ(context->update(context.get(), block, -1, block, nullptr), 0);
    EXPECT_EQ(take_errors(), (Errors{{91, function, 35}, {91, function, 35}, {91, function, 13}}));
  }
}

TEST(Gostr3413, TheMacRefusesBadArgumentsEncryptionAndASecondFinal) {
  const auto context = started({GOSTR3413_magma(), Mode::mac});
  uint8_t block[8] = {};
  int length = -1;
  EXPECT_EQ(context->update(context.get(), block, 8, block, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(GOSTR3413_mac_update(nullptr, block, 8), 0);
  EXPECT_EQ(GOSTR3413_mac_update(context.get(), nullptr, 8), 0);
  EXPECT_EQ(GOSTR3413_mac_update(context.get(), block, -1), 0);
  EXPECT_EQ(GOSTR3413_mac_final(nullptr, block, &length), 0);
  EXPECT_EQ(GOSTR3413_mac_final(context.get(), nullptr, &length), 0);
  EXPECT_EQ(
      take_errors(),
      (Errors{{91, 114, 14}, {91, 112, 35}, {91, 112, 35}, {91, 112, 13}, {91, 113, 35}, {91, 113, 35}}));

  // The refused calls have left the context usable, so this gives the 8-byte MAC of the empty
  // message, and the length pointer may be null. It also spends the context for the calls below.
  EXPECT_EQ(GOSTR3413_mac_final(context.get(), block, nullptr), 8);
  EXPECT_EQ(GOSTR3413_mac_update(context.get(), block, 8), 0);
  EXPECT_EQ(GOSTR3413_mac_final(context.get(), block, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{91, 112, 14}, {91, 113, 14}}));
}

TEST(Gostr3413, AFailedChangeOfKeyEndsTheMessageWhereItStands) {
  GOSTR3413_METHOD method = *GOSTR3413_magma();
  method.acpkm = [](void*) { return 0; };
  Bytes text(64);
  int written = -1;

  const auto ctr = started({.method = &method, .mode = Mode::ctr, .iv = Bytes(4), .section = 16});
  // Two blocks of 8 fill the first section and the third needs a new key, so 16 comes back instead
  // of 64. The written count is 0 all the same; the return value tells how far the text got.
  EXPECT_EQ(ctr->update(ctr.get(), text.data(), 64, nullptr, &written), 16);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(ctr->update(ctr.get(), text.data(), 64, nullptr, &written), 0);
  EXPECT_EQ(take_errors(), (Errors{{91, 104, 12}, {91, 114, 14}}));

  // Each MAC section takes new material, 32 bytes of key and 8 of mask for Magma, so a key_section
  // of 40 lasts for the first section alone. The second needs the change that fails, reported
  // under 104 because counter mode yields the material. The 24 accepted bytes are the first
  // section and one block taken in before the change.
  const auto mac = started({.method = &method, .mode = Mode::mac, .section = 16, .key_section = 40});
  EXPECT_EQ(GOSTR3413_mac_update(mac.get(), text.data(), 64), 24);
  EXPECT_EQ(GOSTR3413_mac_final(mac.get(), text.data(), &written), 0);
  EXPECT_EQ(take_errors(), (Errors{{91, 104, 12}, {91, 112, 12}, {91, 112, 12}, {91, 113, 14}}));
}

}  // namespace
}  // namespace tarnwell
