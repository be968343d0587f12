/*
 * Tests the key wrap interface format by format: lengths, agreement with Bouncy Castle and RFC
 * 7836, tampering, S-box choice and refused arguments. The helpers form a chain: key_of makes a
 * secret key from bytes, wrap_under gives a wrap that has its S-box and KEK, and wrapped and
 * unwrapped run the two directions. These last two turn a failure into empty bytes and leave the
 * error queue alone, so a test compares bytes first and then reads the errors. A wrap can only be
 * used after TARN_KeyWrapInit.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "api/owned.h"
#include "api/secret_key.h"
#include "api/tarn.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/peers.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

// Bytes that count up from `first`, so a position can be told from its value: counting(4, 0x90) is
// 90 91 92 93.
Bytes counting(size_t length, uint8_t first) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

Owned<TARN_SECRET_KEY> key_of(ByteView bytes) {
  return Owned<TARN_SECRET_KEY>{TARN_SECRET_KEY_init(bytes.data(), static_cast<int>(bytes.size()))};
}

// The bytes are copied out before the BUFFER is freed at the end of the function. A failed read
// gives empty bytes, which no key in these tests equals.
Bytes clear_bytes(TARN_SECRET_KEY* key) {
  const Owned<BUFFER> clear{TARN_SECRET_KEY_get(key)};
  return clear ? Bytes(clear->bytes().begin(), clear->bytes().end()) : Bytes{};
}

/// A KeyWrap of `algorithm` under `kek`, on `sbox`.
Owned<TARN_KEY_WRAP> wrap_under(int algorithm, ByteView kek, int sbox = TARN_SBOX_CRYPTOPRO_A) {
  Owned<TARN_KEY_WRAP> wrap{TARN_KeyWrapNew(algorithm)};
  EXPECT_TRUE(wrap);
  EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_SET_SBOX, sbox), sbox);
  // The temporary key is freed when this statement ends, yet the wrap is used long after, so Init
  // must not depend on the caller's key object staying alive.
  EXPECT_EQ(TARN_KeyWrapInit(wrap.get(), key_of(kek).get()), 1);
  return wrap;
}

/// The wrapped bytes, or none after a failure.
Bytes wrapped(TARN_KEY_WRAP* wrap, ByteView key, const uint8_t* ukm) {
  // Room for the longest format, which takes 48 bytes; the call then replaces the length with what
  // it wrote and the result is cut to that.
  Bytes out(64);
  int length = static_cast<int>(out.size());
  if (TARN_KeyWrap(wrap, key_of(key).get(), ukm, out.data(), &length) != 1) return {};
  out.resize(length);
  return out;
}

Bytes unwrapped(TARN_KEY_WRAP* wrap, ByteView wrapped) {
  const Owned<TARN_SECRET_KEY> key{TARN_KeyUnwrap(wrap, wrapped.data(), static_cast<int>(wrapped.size()))};
  return key ? clear_bytes(key.get()) : Bytes{};
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The KEK runs from 00 to 1f and the wrapped key from 20 to 3f, so they share no byte value and a
// mix-up of the two would show.
const Bytes kek = counting(32, 0x00);
const Bytes cek = counting(32, 0x20);
const Bytes ukm = from_hex("af21434145656378");

// The lengths add up from the parts: 32 bytes of key and 4 of MAC make 36, and a UKM of 8 in front
// makes 44. The CMS format is longer still, at 48.
TEST(KeyWrap, EachFormatHasItsLengths) {
  struct Format {
    int algorithm;
    int wrapped_length;
    int ukm_length;
  };
  for (const auto [algorithm, wrapped_length, ukm_length] :
       {Format{TARN_WRAP_SIMPLE, 36, 0}, Format{TARN_WRAP_CMS, 48, 8}, Format{TARN_WRAP_RFC4357, 44, 8},
        Format{TARN_WRAP_RFC4357_SIMPLE, 44, 8}, Format{TARN_WRAP_TC26, 44, 8}}) {
    SCOPED_TRACE(algorithm);
    const Owned<TARN_KEY_WRAP> wrap{TARN_KeyWrapNew(algorithm)};
    EXPECT_EQ(TARN_KeyWrapGetWrappedLength(wrap.get()), wrapped_length);
    EXPECT_EQ(TARN_KeyWrapGetIVLength(wrap.get()), ukm_length);
    EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_GET_SBOX, 0), TARN_SBOX_CRYPTOPRO_A);
  }

  // Zero and the numbers just outside both ends of the algorithm range.
  for (const int unknown : {0, TARN_WRAP_SIMPLE - 1, TARN_WRAP_TC26 + 1}) {
    EXPECT_FALSE(TARN_KeyWrapNew(unknown));
    EXPECT_EQ(last_error(), 9);
    EXPECT_EQ(take_errors(), (Errors{{89, 220, 16}}));
  }
}

// Bouncy Castle takes the KEK in RFC 4357's order, and gives the encrypted key and MAC without the UKM.
TEST(KeyWrap, Rfc4357FormatsMatchBouncyCastleWithTheKekReversed) {
  struct Case {
    int algorithm;
    const char* scheme;
    int sbox;
    const char* sbox_name;
  };
  const Case cases[] = {
      {TARN_WRAP_RFC4357, "CryptoPro", TARN_SBOX_CRYPTOPRO_A, "E-A"},
      {TARN_WRAP_RFC4357, "CryptoPro", TARN_SBOX_CRYPTOPRO_C, "E-C"},
      {TARN_WRAP_RFC4357, "CryptoPro", TARN_SBOX_TC26_B, "Param-Z"},
      {TARN_WRAP_RFC4357_SIMPLE, "GOST28147", TARN_SBOX_CRYPTOPRO_A, "E-A"},
      {TARN_WRAP_RFC4357_SIMPLE, "GOST28147", TARN_SBOX_CRYPTOPRO_D, "E-D"},
      {TARN_WRAP_RFC4357_SIMPLE, "GOST28147", TARN_SBOX_TC26_B, "Param-Z"},
  };
  const Bytes peer_kek = from_hex("8f1b7a2c4d6e5f30a1b2c3d4e5f60718293a4b5c6d7e8f90a0b1c2d3e4f50617");
  const Bytes key = from_hex("d2c1b0a9f8e7d6c5b4a3928170605f4e3d2c1b0a99887766554433221100ffee");

  std::vector<Question> questions;
  for (const Case& c : cases) {
    // The questions are collected and asked in one go; the answers come back in the same order and
    // are matched to the cases by index, hence the check of their count.
    questions.push_back(
        {"KeyWraps.wrapGost", c.scheme, c.sbox_name, to_hex(peer_kek), to_hex(ukm), to_hex(key)});
  }
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);
  ASSERT_EQ(answers.size(), std::size(cases));

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].sbox_name);
    // This library takes the KEK in the opposite byte order from the peer, so the same key is
    // given to it reversed.
    const Owned<TARN_KEY_WRAP> wrap = wrap_under(cases[i].algorithm, reversed(peer_kek), cases[i].sbox);
    const Bytes ours = wrapped(wrap.get(), key, ukm.data());
    // The peer's answer lacks the UKM, while our format starts with it, so it is put in front: 8 +
    // 36 = 44 bytes.
    EXPECT_EQ(to_hex(ours), to_hex(joined({ukm, answers[i]})));
    EXPECT_EQ(unwrapped(wrap.get(), ours), key);
  }
}

TEST(KeyWrap, Tc26FormatGivesTheExampleOfRfc7836) {
  const KnownAnswer answer = known_answers("key-wrap.txt", "rfc7836-wrap").at(0);
  SCOPED_TRACE(answer.where);
  const Owned<TARN_KEY_WRAP> wrap = wrap_under(TARN_WRAP_TC26, answer.bytes("kek"), TARN_SBOX_TC26_B);
  // The example's seed plays the part of the UKM, so it leads the wrapped form. The unwrap below
  // starts from these published bytes, not from our own output.
  const Bytes expected = joined({answer.bytes("seed"), answer.bytes("cek_enc"), answer.bytes("cek_mac")});
  EXPECT_EQ(to_hex(wrapped(wrap.get(), answer.bytes("cek"), answer.bytes("seed").data())), to_hex(expected));
  EXPECT_EQ(unwrapped(wrap.get(), expected), answer.bytes("cek"));
}

// The private formats have no peer: they must come back, and refuse a changed byte.
TEST(KeyWrap, PrivateFormatsComeBackAndRefuseTampering) {
  struct Case {
    int algorithm;
    Errors refusal;  ///< The last entries of a tampered unwrap.
  };
  const Case cases[] = {
      {TARN_WRAP_SIMPLE, {{89, 227, 18}, {89, 224, 12}}},
      {TARN_WRAP_CMS, {{89, 227, 12}, {89, 224, 12}}},
      {TARN_WRAP_RFC4357, {{89, 227, 12}, {89, 224, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const Owned<TARN_KEY_WRAP> wrap = wrap_under(c.algorithm, kek);
    Bytes wrapped_key = wrapped(wrap.get(), cek, ukm.data());
    ASSERT_EQ(std::ssize(wrapped_key), TARN_KeyWrapGetWrappedLength(wrap.get()));
    EXPECT_EQ(unwrapped(wrap.get(), wrapped_key), cek);

    // One flipped bit in the last byte. In the simple format that byte belongs to the MAC, so the
    // decrypted key is unchanged and the check value alone gives the change away.
    wrapped_key.back() ^= 0x01;
    EXPECT_EQ(unwrapped(wrap.get(), wrapped_key), Bytes{});
    if (c.algorithm == TARN_WRAP_SIMPLE) {
      EXPECT_EQ(last_error(), 3);
    }
    const Errors errors = take_errors();
    ASSERT_GE(errors.size(), c.refusal.size());
    // Only the tail is compared, as deeper layers may queue entries of their own first. The size
    // check above keeps the subtraction from going before the start of the queue.
    EXPECT_EQ(Errors(errors.end() - std::ssize(c.refusal), errors.end()), c.refusal);
  }
}

TEST(KeyWrap, AbsentUkmIsDrawnFresh) {
  // Sixteen bytes are enough for exactly two UKMs of 8, which makes the third wrap below run dry.
  const ScriptedRandom random{counting(16, 0x90)};
  const Owned<TARN_KEY_WRAP> wrap = wrap_under(TARN_WRAP_RFC4357, kek);
  const Bytes first = wrapped(wrap.get(), cek, nullptr);
  const Bytes second = wrapped(wrap.get(), cek, nullptr);
  ASSERT_EQ(first.size(), 44U);
  ASSERT_EQ(second.size(), 44U);
  // The UKM drawn is stored at the front, where unwrapping finds it: the first takes 90 to 97, the
  // second 98 to 9f. That the first starts at 90 also shows that making the wrap drew nothing.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), counting(8, 0x90));
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 8), counting(8, 0x98));
  EXPECT_NE(first, second);
  EXPECT_EQ(unwrapped(wrap.get(), first), cek);
  EXPECT_EQ(unwrapped(wrap.get(), second), cek);

  // The generator is used up now.
  EXPECT_EQ(wrapped(wrap.get(), cek, nullptr), Bytes{});
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), (std::array{89, 223, 12}));
}

TEST(KeyWrap, TheSboxSettingServesAllButCms) {
  for (const auto& [algorithm, follows_setting] :
       {std::pair{TARN_WRAP_SIMPLE, true}, std::pair{TARN_WRAP_CMS, false},
        std::pair{TARN_WRAP_RFC4357, true}, std::pair{TARN_WRAP_RFC4357_SIMPLE, true},
        std::pair{TARN_WRAP_TC26, true}}) {
    SCOPED_TRACE(algorithm);
    const Bytes on_a = wrapped(wrap_under(algorithm, kek, TARN_SBOX_CRYPTOPRO_A).get(), cek, ukm.data());
    const Bytes on_b = wrapped(wrap_under(algorithm, kek, TARN_SBOX_CRYPTOPRO_B).get(), cek, ukm.data());
    // Two failures would both be empty and so look equal, which would pass for the CMS row without
    // this check.
    ASSERT_FALSE(on_a.empty());
    EXPECT_EQ(on_a != on_b, follows_setting);
  }

  const Owned<TARN_KEY_WRAP> wrap{TARN_KeyWrapNew(TARN_WRAP_SIMPLE)};
  EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_SET_SBOX, TARN_SBOX_TC26_F), TARN_SBOX_TC26_F);
  // A marker: the last error is set to a value that the refused S-boxes would not set, so that
  // reading it back as 24 shows they left it alone.
  TARN_SetLastError(TARN_ERROR_FILE_WRITE);
  EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_SET_SBOX, TARN_SBOX_TC26_F + 1), -1);
  EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_SET_SBOX, 31), -1);
  EXPECT_EQ(last_error(), 24) << "an S-box out of range leaves the last error";
  // The refused values did not disturb the setting made before them.
  EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_GET_SBOX, 0), TARN_SBOX_TC26_F);
  EXPECT_EQ(take_errors(), (Errors{{89, 228, 13}, {89, 228, 13}}));
  // An unknown command, unlike an S-box out of range, does set the last error.
  EXPECT_EQ(TARN_KeyWrapCtrl(wrap.get(), 2, 0), -1);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 228, 13}}));
}

TEST(KeyWrap, RefusesWhatItCannotWrap) {
  const Owned<TARN_KEY_WRAP> fresh{TARN_KeyWrapNew(TARN_WRAP_TC26)};
  uint8_t out[64] = {};
  int length = sizeof out;
  const Owned<TARN_SECRET_KEY> key = key_of(cek);
  // The wrap has no KEK yet, so both directions refuse. The unwrap gets the right length of 44, so
  // that the missing KEK is the reason and not the size.
  EXPECT_EQ(TARN_KeyWrap(fresh.get(), key.get(), ukm.data(), out, &length), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 223, 14}}));
  EXPECT_FALSE(TARN_KeyUnwrap(fresh.get(), out, 44));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 224, 14}}));

  EXPECT_EQ(TARN_KeyWrapInit(fresh.get(), key_of(counting(16, 0)).get()), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 222, 13}}));

  const Owned<TARN_KEY_WRAP> wrap = wrap_under(TARN_WRAP_TC26, kek);
  // One byte too few: the call fails but puts the 44 it needs into the length.
  length = 43;
  EXPECT_EQ(TARN_KeyWrap(wrap.get(), key.get(), ukm.data(), out, &length), 0);
  EXPECT_EQ(length, 44);
  EXPECT_EQ(last_error(), 90);
  EXPECT_EQ(take_errors(), (Errors{{89, 223, 13}}));

  // The refused call above left 44 here, so the full room is stated again.
  length = sizeof out;
  EXPECT_EQ(TARN_KeyWrap(wrap.get(), key_of(counting(31, 0)).get(), ukm.data(), out, &length), 0);
  EXPECT_EQ(last_error(), 1);
  // Here a null output is an error even with enough room stated, where TARN_KeyPairGetEncoded
  // would take it as a question about the length; TARN_KeyWrapGetWrappedLength serves that
  // purpose.
  EXPECT_EQ(TARN_KeyWrap(wrap.get(), key.get(), ukm.data(), nullptr, &length), 0);
  EXPECT_EQ(TARN_KeyWrap(wrap.get(), key.get(), ukm.data(), out, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 223, 13}, {89, 223, 13}, {89, 223, 13}}));

  // A key of which 8 bytes were taken wraps the 32 that are left.
  const Owned<TARN_SECRET_KEY> longer = key_of(counting(40, 0x18));
  // The 40 bytes run from 18 to 3f. Taking 8 from the front leaves 20 to 3f, which are the bytes
  // of `cek`, so the unwrapped key can be compared with it.
  const Owned<BUFFER> taken{TARN_SECRET_KEY_read(longer.get(), 8, 1)};
  ASSERT_TRUE(taken);
  EXPECT_EQ(TARN_KeyWrap(wrap.get(), longer.get(), ukm.data(), out, &length), 1);
  EXPECT_EQ(unwrapped(wrap.get(), Bytes(out, out + length)), cek);
}

TEST(KeyWrap, UnwrapReadsTheFormatsLengthOnly) {
  const Owned<TARN_KEY_WRAP> wrap = wrap_under(TARN_WRAP_RFC4357, kek);
  const Bytes wrapped_key = wrapped(wrap.get(), cek, ukm.data());
  // Too short by one, then negative: both are refused by the length before the bytes matter.
  EXPECT_FALSE(TARN_KeyUnwrap(wrap.get(), wrapped_key.data(), 43));
  EXPECT_FALSE(TARN_KeyUnwrap(wrap.get(), wrapped_key.data(), -1));
  EXPECT_EQ(last_error(), 1);
  EXPECT_FALSE(TARN_KeyUnwrap(wrap.get(), nullptr, 44));
  EXPECT_EQ(take_errors(), (Errors{{89, 224, 13}, {89, 224, 13}, {89, 224, 13}}));

  for (const int algorithm :
       {TARN_WRAP_SIMPLE, TARN_WRAP_RFC4357, TARN_WRAP_RFC4357_SIMPLE, TARN_WRAP_TC26}) {
    SCOPED_TRACE(algorithm);
    const Owned<TARN_KEY_WRAP> other = wrap_under(algorithm, kek);
    Bytes longer = wrapped(other.get(), cek, ukm.data());
    // Six bytes too many are ignored, because these formats read only their own 36 or 44 from the
    // front.
    longer.resize(longer.size() + 6, 0xEE);
    EXPECT_EQ(unwrapped(other.get(), longer), cek);
  }

  // The CMS format takes all it is given.
  const Owned<TARN_KEY_WRAP> cms = wrap_under(TARN_WRAP_CMS, kek);
  Bytes longer = wrapped(cms.get(), cek, ukm.data());
  // A single extra byte is enough to make this format fail, so callers must pass the exact length.
  longer.push_back(0);
  EXPECT_EQ(unwrapped(cms.get(), longer), Bytes{});
  EXPECT_EQ(take_errors().back(), (std::array{89, 224, 12}));
}

TEST(KeyWrap, RefusesForeignHandles) {
  const Owned<TARN_SECRET_KEY> key = key_of(kek);
  // A live object of another type, so the handle check has a real object to tell apart from a
  // wrap, not a stray pointer.
  auto* not_a_wrap = reinterpret_cast<TARN_KEY_WRAP*>(key.get());
  EXPECT_EQ(TARN_KeyWrapInit(not_a_wrap, key.get()), 0);
  EXPECT_EQ(TARN_KeyWrapGetWrappedLength(nullptr), -1);
  EXPECT_EQ(TARN_KeyWrapFree(not_a_wrap), 0);
  EXPECT_EQ(last_error(), 1);
  // Each refused call queues two entries, one from the handle check and one of its own. The check
  // gives reason 17 for a wrong type and 35 for null.
  EXPECT_EQ(
      take_errors(),
      (Errors{{89, 270, 17}, {89, 222, 13}, {89, 270, 35}, {89, 225, 13}, {89, 270, 17}, {89, 221, 13}}));

  const Owned<TARN_KEY_WRAP> wrap{TARN_KeyWrapNew(TARN_WRAP_SIMPLE)};
  EXPECT_EQ(TARN_KeyWrapInit(wrap.get(), reinterpret_cast<TARN_SECRET_KEY*>(wrap.get())), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 222, 13}}));
  // The key still answers, so the refused TARN_KeyWrapFree above did not destroy it and `key`
  // remains its owner.
  EXPECT_EQ(TARN_SecretKeyGetLength(key.get()), 32);
}

}  // namespace
}  // namespace tarnwell
