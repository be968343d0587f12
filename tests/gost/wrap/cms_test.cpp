/*
 * Tests the wrapping of one key under another with Triple DES, RC2 and GOST, and a plain wrap
 * without a check value. Results are held against published answers, Bouncy Castle and the
 * construction rebuilt by hand. Functions that take a cipher are first bound to one, so the same
 * helpers and the same table of families can drive them all. A scripted generator supplies padding
 * and IVs, which makes the output repeatable, and its bytes must be in the order the wrap draws
 * them.
 */
#include "gost/wrap/cms.h"

#include <gtest/gtest.h>

#include <functional>

#include "gost/evp/gost_ciphers.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

using Function = std::function<int(const uint8_t* kek, uint8_t* in, int length, uint8_t* out, int* capacity)>;

// Binds the trailing cipher argument, which the Triple DES and RC2 functions don't have. The
// captures are copies, so the result can be stored in a table.
Function with(auto function, const EVP_CIPHER* cipher) {
  return [=](auto... arguments) { return function(arguments..., cipher); };
}

/// Empty when the call fails, which must leave the output alone.
Bytes call(const Function& function, const Bytes& kek, Bytes in) {
  Bytes out(512);
  // The length goes in as the capacity and comes back as the size written. A failing call has to
  // set it to 0, or the result would be 512 zero bytes and not the empty value that the tests
  // compare with.
  int length = out.size();
  if (!function(kek.data(), in.data(), in.size(), out.data(), &length)) {
    EXPECT_EQ(out, Bytes(512));
  }
  out.resize(length);
  return out;
}

Bytes joined(Bytes first, ByteView second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

/// RFC 3217 around any whole blocks, so that a test can wrap what the functions never would.
Bytes wrap_by_hand(const EVP_CIPHER* cipher, const Bytes& kek, const Bytes& key) {
  // Works in place on its own copy of the data and never finalises the cipher, so the data must be
  // whole blocks.
  const auto encrypt = [&](const Bytes& iv, Bytes data) {
    EVP_CIPHER_CTX context;
    int length = 0;
    EVP_CipherInit(&context, cipher, kek.data(), iv.data(), CipherDirection::encrypt);
    EVP_CipherUpdate(&context, data.data(), &length, data.data(), data.size());
    return data;
  };
  uint8_t hash[max_digest_size];
  EVP_Digest(key.data(), key.size(), hash, nullptr, EVP_sha1());
  const Bytes iv(8, 1);
  // The inner pass encrypts the key and the first 8 bytes of its hash. The IV goes in front, all
  // bytes are reversed, and the second pass runs under the fixed IV. A 24-byte key grows to 32
  // bytes and then to 40.
  return encrypt(from_hex("4adda22c79e82105"),
                 reversed(joined(iv, encrypt(iv, joined(key, bytes_at(hash, 8))))));
}

TEST(CmsWrap, TripleDesGivesThePublishedAnswerAndSetsParity) {
  const KnownAnswer answer = known_answers("key-wrap.txt", "rfc3217-3des-wrap").front();
  const Bytes kek = answer.bytes("kek");
  EXPECT_EQ(call(CMS_3des_unwrap, kek, answer.bytes("wrapped")), answer.bytes("cek"));

  Bytes cek = answer.bytes("cek");
  // Flips the parity bit in every second byte. The wrap must repair the caller's own buffer, which
  // is why it is called directly here: the call helper would hand it a copy.
  for (size_t i = 0; i < cek.size(); i += 2) cek[i] ^= 1;
  const ScriptedRandom random{answer.bytes("iv")};
  Bytes wrapped(40);
  int length = 40;
  ASSERT_TRUE(CMS_3des_wrap(kek.data(), cek.data(), 24, wrapped.data(), &length));
  EXPECT_EQ(wrapped, answer.bytes("wrapped"));
  EXPECT_EQ(cek, answer.bytes("cek"));
}

TEST(CmsWrap, Rc2GivesTheAnswerFor128EffectiveBits) {
  const KnownAnswer answer = known_answers("key-wrap.txt", "rfc3217-rc2-wrap").back();
  ASSERT_EQ(answer.number("effective_bits"), 128);
  // The wrap draws its padding before the IV. A length byte and 16 key bytes need 7 bytes of
  // padding to reach 24.
  const ScriptedRandom random{joined(answer.bytes("pad"), answer.bytes("iv"))};
  EXPECT_EQ(call(CMS_rc2_wrap, answer.bytes("kek"), answer.bytes("cek")), answer.bytes("wrapped"));
  EXPECT_EQ(call(CMS_rc2_unwrap, answer.bytes("kek"), answer.bytes("wrapped")), answer.bytes("cek"));
}

TEST(CmsWrap, BouncyCastleUnwrapsOurs) {
  TestRandom data;
  const ScriptedRandom random{data.bytes(256)};
  const Bytes des_kek = data.bytes(24);
  // A published key already has the right parity. Random bytes would come back with their parity
  // bits changed and not compare equal.
  std::vector<Bytes> keys{known_answers("key-wrap.txt", "rfc3217-3des-wrap").front().bytes("cek")};
  std::vector<Question> questions{
      {"KeyWraps.unwrap", "DESede", to_hex(des_kek), to_hex(call(CMS_3des_wrap, des_kek, keys[0]))}};

  const Bytes kek = data.bytes(16);
  // The length byte and the key are padded to whole blocks, then 8 check bytes and 8 IV bytes are
  // added. So 15 gives 16 + 16 = 32, while 16 needs another block and gives 24 + 16 = 40.
  for (const auto& [length, wrapped_length] :
       {std::pair{1, 24U}, {8, 32U}, {15, 32U}, {16, 40U}, {127, 144U}}) {
    keys.push_back(data.bytes(length));
    const Bytes wrapped = call(CMS_rc2_wrap, kek, keys.back());
    EXPECT_EQ(wrapped.size(), wrapped_length);
    questions.push_back({"KeyWraps.unwrap", "RC2", to_hex(kek), to_hex(wrapped)});
  }
  EXPECT_EQ(ask_bouncy_castle(questions), keys);

  // 255 is the longest key that the single length byte can describe.
  const Bytes longest = data.bytes(255);
  EXPECT_EQ(call(CMS_rc2_unwrap, kek, call(CMS_rc2_wrap, kek, longest)), longest);
}

// No peer has this wrap: it is held against the cipher and the hash beneath, and one sample is pinned.
TEST(CmsWrap, GostFollowsTheSameConstruction) {
  const Bytes kek = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const Bytes cek = from_hex("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");
  const Bytes iv = from_hex("af21434145656378");
  const Bytes plain = joined(cek, bytes_at(GOSTH_digest(cek.data(), 32, nullptr, nullptr, nullptr), 8));

  for (const auto& [cipher, sbox] :
       {std::pair{EVP_rus_gfb(), GOSTE_get_sbox()}, {EVP_cp_gost28147_89_cfb(), CP_GOSTE_get_sbox()}}) {
    const auto encrypt = [&, table = bytes_at(sbox, 64)](const Bytes& start, const Bytes& data) {
      return run_whole(keyed_context(GosteMode::cfb, 1, kek, start, table), data);
    };
    // The same two passes as in wrap_by_hand, but with the GOST cipher in CFB mode and a check
    // value from the GOST hash.
    const Bytes expected = encrypt(from_hex("4adda22c79e82105"), reversed(joined(iv, encrypt(iv, plain))));
    const ScriptedRandom random{iv};
    EXPECT_EQ(call(with(CMS_gost_wrap, cipher), kek, cek), expected);
    EXPECT_EQ(call(with(CMS_gost_unwrap, cipher), kek, expected), cek);
  }

  Bytes wrapped(48);
  int length = 48;
  // This variant takes the IV from the caller, so the sample can be pinned without a generator.
  ASSERT_TRUE(_CMS_gost_wrap(kek.data(), iv.data(), cek.data(), 32, wrapped.data(), &length, EVP_rus_gfb()));
  EXPECT_EQ(
      to_hex(wrapped),
      "853eef5d15b819b0e6fecd55cd77f87e0ce052531d382912ad8da24429843cbdfbda777b11eecf000f852b6f9c7aaaf5");

  EXPECT_FALSE(_CMS_gost_wrap(kek.data(), nullptr, cek.data(), 32, wrapped.data(), &length, EVP_rus_gfb()));
  EXPECT_FALSE(CMS_gost_wrap(kek.data(), cek.data(), 32, nullptr, &length, EVP_rus_gfb()));
  // Neither refusal touches the length, unlike a wrong key length, which sets it to 0.
  EXPECT_EQ(length, 48);
  EXPECT_EQ(take_errors(), (Errors{{33, 122, 35}, {33, 122, 33}, {33, 122, 35}, {33, 122, 33}}));
}

// What the shared tests need to know about one wrap. The two lengths belong together: a key of
// key_length wraps to wrapped_length. The unwrap reports its errors under wrap_code + 1.
struct Family {
  Function wrap;
  Function unwrap;
  int wrap_code;
  int key_length;
  int wrapped_length;
  std::vector<int> wrong_key_lengths;
  std::vector<int> wrong_wrapped_lengths;
};

std::vector<Family> families() {
  // RC2 takes keys of 1 to 255 bytes, so its wrong lengths lie just outside that range. Its
  // shortest wrap is 8 + 8 + 8 = 24 bytes, which makes 16 too short, and 39 is no whole number of
  // blocks.
  return {{CMS_rc2_wrap, CMS_rc2_unwrap, 118, 16, 40, {-1, 0, 256}, {-8, 16, 39}},
          {CMS_3des_wrap, CMS_3des_unwrap, 120, 24, 40, {16, 32}, {32, 48}},
          {with(CMS_gost_wrap, EVP_rus_gfb()),
           with(CMS_gost_unwrap, EVP_rus_gfb()),
           122,
           32,
           48,
           {24},
           {40, 56}}};
}

// A failure pushes its own reason and then 33, both under the same function.
Errors closed(int function, int reason) { return {{33, function, reason}, {33, function, 33}}; }

TEST(CmsWrap, AFlippedBitOrAnotherKekFailsTheCheck) {
  TestRandom data;
  const ScriptedRandom random{data.bytes(64)};
  const Bytes kek = data.bytes(32);
  for (const Family& family : families()) {
    const Bytes wrapped = call(family.wrap, kek, data.bytes(family.key_length));
    ASSERT_EQ(std::ssize(wrapped), family.wrapped_length);
    for (size_t bit = 0; bit < 8 * wrapped.size(); ++bit) {
      Bytes damaged = wrapped;
      // The remainder binds tighter than the shift, so bit 13 flips bit 5 of byte 1.
      damaged[bit / 8] ^= 1 << bit % 8;
      EXPECT_EQ(call(family.unwrap, kek, damaged), Bytes{});
      ASSERT_EQ(take_errors(), closed(family.wrap_code + 1, 128));
    }
    // Reversing changes the bytes at the front, which matters because the shorter-keyed ciphers
    // read just the start of these 32.
    EXPECT_EQ(call(family.unwrap, reversed(kek), wrapped), Bytes{});
    EXPECT_EQ(take_errors(), closed(family.wrap_code + 1, 128));
  }
}

TEST(CmsWrap, LengthsAndCapacitiesAreChecked) {
  TestRandom data;
  const ScriptedRandom random{data.bytes(64)};
  const Bytes kek = data.bytes(32);
  Bytes out(512);
  // capacity is a copy whose address is passed on, so after the call it holds what the function
  // reported.
  const auto refuses = [&](const Function& function, Bytes in, int length, int capacity, int reported) {
    return !function(kek.data(), in.data(), length, out.data(), &capacity) && capacity == reported;
  };

  for (const Family& family : families()) {
    const Bytes key = data.bytes(family.key_length);
    for (const int length : family.wrong_key_lengths) {
      // The 512-byte buffer serves as input here, so that even a length of 256 stays within real
      // memory.
      EXPECT_TRUE(refuses(family.wrap, out, length, 512, 0));
      EXPECT_EQ(take_errors(), closed(family.wrap_code, 127));
    }
    for (const int length : family.wrong_wrapped_lengths) {
      EXPECT_TRUE(refuses(family.unwrap, out, length, 512, 0));
      EXPECT_EQ(take_errors(), closed(family.wrap_code + 1, 127));
    }
    // One byte too few is refused, but the size needed is reported, so that a caller can try
    // again.
    EXPECT_TRUE(
        refuses(family.wrap, key, family.key_length, family.wrapped_length - 1, family.wrapped_length));
    EXPECT_EQ(take_errors(), closed(family.wrap_code, 126));

    Bytes wrapped = call(family.wrap, kek, key);
    // For RC2 a 40-byte wrap may hold 16 to 23 key bytes, so the exact 16 can be reported only
    // after decryption.
    EXPECT_TRUE(
        refuses(family.unwrap, wrapped, family.wrapped_length, family.key_length - 1, family.key_length));
    int length = 512;
    // A null output returns false and still reports the size. That size is then the exact capacity
    // for the last call, which unwraps over its own input.
    EXPECT_FALSE(family.unwrap(kek.data(), wrapped.data(), wrapped.size(), nullptr, &length));
    take_errors();
    EXPECT_EQ(length, family.key_length);
    EXPECT_TRUE(family.unwrap(kek.data(), wrapped.data(), wrapped.size(), wrapped.data(), &length));
  }
}

TEST(CmsWrap, NothingIsWrappedWithoutAGenerator) {
  // An empty script makes the first draw fail, and each family needs at least an IV.
  const ScriptedRandom random{{}};
  for (const Family& family : families()) {
    EXPECT_EQ(call(family.wrap, Bytes(32, 7), Bytes(family.key_length, 1)), Bytes{});
    EXPECT_EQ(take_errors().back(), (std::array{33, family.wrap_code, 33}));
  }
}

TEST(CmsWrap, AKeyThatPassesTheCheckMayStillBeMalformed) {
  const Bytes kek = TestRandom{}.bytes(24);
  // A byte of 1 has one bit set, which is odd parity as DES wants. The final 3 has two, so the
  // check value matches and the parity test alone can refuse the key.
  Bytes key(24, 1);
  key.back() = 3;
  EXPECT_EQ(call(CMS_3des_unwrap, kek, wrap_by_hand(EVP_des_ede3_cbc(), kek, key)), Bytes{});
  EXPECT_EQ(take_errors(), closed(121, 130));

  // The first byte is read as the key's length. In 24 bytes it may be 16 to 23: 15 would leave a
  // whole spare block, 24 and 255 don't fit, and the 8-byte case claims an empty key.
  for (const auto& [size, length_byte] : {std::pair{24, 15}, {24, 24}, {24, 255}, {8, 0}}) {
    EXPECT_EQ(call(CMS_rc2_unwrap, kek, wrap_by_hand(EVP_rc2_cbc(), kek, Bytes(size, length_byte))), Bytes{});
    EXPECT_EQ(take_errors(), closed(119, 129));
  }
}

TEST(CmsWrap, ThePlainWrapEncryptsWholeBlocksUnderAZeroIv) {
  // FIPS 81, appendix B: under a zero IV the first block of CBC is that of ECB.
  const Bytes des_kek = from_hex("0123456789abcdef");
  const Bytes clear = from_hex("4e6f772069732074");
  const Function wrap = with(CMS_dummy_wrap, EVP_des_cbc());
  const Function unwrap = with(CMS_dummy_unwrap, EVP_des_cbc());
  EXPECT_EQ(to_hex(call(wrap, des_kek, clear)), "3fa40e8a984d4815");
  EXPECT_EQ(call(unwrap, des_kek, from_hex("3fa40e8a984d4815")), clear);

  // CBC needs whole blocks and 13 bytes are not. The wrap pushes its reason alone, while the
  // unwrap adds the closing entry.
  EXPECT_EQ(call(wrap, des_kek, Bytes(13)), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{33, 124, 127}}));
  EXPECT_EQ(call(unwrap, des_kek, Bytes(13)), Bytes{});
  EXPECT_EQ(take_errors(), closed(125, 127));

  // CFB works on any number of bytes, so the same 13 go through unpadded and come back.
  const Bytes kek(32, 5);
  const Bytes odd = TestRandom{}.bytes(13);
  EXPECT_EQ(
      call(with(CMS_dummy_unwrap, EVP_rus_gfb()), kek, call(with(CMS_dummy_wrap, EVP_rus_gfb()), kek, odd)),
      odd);

  Bytes block(8);
  int length = 7;
  EXPECT_FALSE(wrap(des_kek.data(), block.data(), 8, block.data(), &length));
  EXPECT_EQ(length, 8);
  // The short capacity has just been replaced by the needed 8, so the null pointer is the only
  // fault left. This wrap then reports 0, where the unwraps above report the size.
  EXPECT_FALSE(wrap(des_kek.data(), block.data(), 8, nullptr, &length));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 124, 126}, {33, 124, 126}}));
}

}  // namespace
}  // namespace tarnwell
