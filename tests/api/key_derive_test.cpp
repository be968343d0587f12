/*
 * Checks key derivation: the derived bytes against published answers and values rebuilt in the
 * test, and the rules for taking them out. A derivation object is created for one id, takes its
 * controls, then uses up a secret key to produce material, which is handed out from the front as
 * keys and IVs until nothing is left. derived() and hand_out() run that path for the tests that
 * compare bytes. The others call the steps directly and show that a refusal leaves the input, the
 * material and the remaining count as they were. Error lists are compared in the order of
 * recording, the inner function before its caller.
 */
#include "api/tarn.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "api/owned.h"
#include "api/secret_key.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

using Derive = Owned<TARN_KEY_DERIVE>;
using Key = Owned<TARN_SECRET_KEY>;

// A successful derivation empties its input key, so tests make a new key from the same bytes
// whenever they derive again.
Key key_of(ByteView bytes) { return Key{TARN_SECRET_KEY_init(bytes.data(), static_cast<int>(bytes.size()))}; }

Bytes clear_bytes(TARN_SECRET_KEY* key) {
  const Owned<BUFFER> clear{TARN_SECRET_KEY_get(key)};
  return clear ? Bytes(clear->bytes().begin(), clear->bytes().end()) : Bytes{};
}

// Starting at 1 keeps zero bytes out of short inputs, so zeros that padding adds can be told from
// the input. counting(8, 0xa0) gives a0 to a7.
Bytes counting(size_t length, uint8_t first = 1) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

Bytes concatenated(ByteView a, ByteView b) {
  Bytes bytes(a.begin(), a.end());
  bytes.insert(bytes.end(), b.begin(), b.end());
  return bytes;
}

/// The whole material, taken as a key of up to 32 bytes, an IV of up to 8 bytes and a key of the rest.
Bytes hand_out(TARN_KEY_DERIVE* derive) {
  // Material of 64 bytes leaves as 32, 8 and 24; 40 bytes as 32 and 8; a single byte as one key.
  // Joining the pieces shows that nothing is skipped or repeated between them. The object must
  // hold material on entry, since the request for the first key is expected to succeed.
  Bytes material;
  const int first = std::min(TARN_KeyDeriveGetAvailable(derive), 32);
  const Key front{TARN_KeyDeriveGetSecretKey(derive, first)};
  EXPECT_TRUE(front);
  if (front) material = clear_bytes(front.get());

  Bytes iv(std::min(TARN_KeyDeriveGetAvailable(derive), 8));
  if (!iv.empty()) {
    EXPECT_TRUE(TARN_KeyDeriveGetIV(derive, iv.data(), static_cast<int>(iv.size())));
    material.insert(material.end(), iv.begin(), iv.end());
  }

  // Length 0 asks for whatever is left and is refused when nothing is, so the count has to be
  // tested first.
  if (TARN_KeyDeriveGetAvailable(derive) > 0) {
    const Key rest{TARN_KeyDeriveGetSecretKey(derive, 0)};
    EXPECT_TRUE(rest);
    if (rest) material = concatenated(material, clear_bytes(rest.get()));
  }
  EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive), 0);
  return material;
}

/// `size` bytes derived from `input` and `seed`, handed out piecewise.
Bytes derived(TARN_KEY_DERIVE* derive, ByteView input, int size, ByteView seed) {
  const Key key = key_of(input);
  EXPECT_TRUE(key);
  // A refusal gives an empty result, which then fails the caller's comparison. Past this line the
  // input has been taken, so its length must have dropped to 0.
  if (!TARN_KeyDerive(derive, key.get(), size, seed.data(), static_cast<int>(seed.size()))) return {};
  EXPECT_EQ(TARN_SecretKeyGetLength(key.get()), 0) << "the input was not used up";
  return hand_out(derive);
}

// One published record and the derivation that must reproduce it. The rows without a label are
// also run through IPSEC_KEYMAT by the second test.
struct PrfRecord {
  const char* section;
  int derivation;
  bool has_label;  ///< P_hash takes the label and the seed as one seed.
};

constexpr PrfRecord prf_records[] = {
    {"PRF_TLS_GOSTR3411_2012_256", TARN_KDF_TLS_STREEBOG_256, true},
    {"PRF_TLS_GOSTR3411_2012_512", TARN_KDF_TLS_STREEBOG_512, true},
    {"PRF_TLS_GOSTR3411_94_CryptoPro", TARN_KDF_TLS_GOSTR3411_94_CRYPTOPRO, true},
    {"PRF_IPSEC_PRFPLUS_GOSTR3411_2012_256", TARN_KDF_IPSEC_STREEBOG_256_COUNTER, false},
    {"PRF_IPSEC_PRFPLUS_GOSTR3411_2012_512", TARN_KDF_IPSEC_STREEBOG_512_COUNTER, false},
    {"PRF_IPSEC_KEYMAT_GOSTR3411_2012_256", TARN_KDF_IPSEC_STREEBOG_256, false},
    {"PRF_IPSEC_KEYMAT_GOSTR3411_2012_512", TARN_KDF_IPSEC_STREEBOG_512, false},
};

TEST(KeyDerive, GivesThePublishedPseudorandomFunctions) {
  for (const PrfRecord& record : prf_records) {
    SCOPED_TRACE(record.section);
    // at() throws if the section has no record, so a missing answer fails the test and isn't
    // passed over.
    const KnownAnswer answer = known_answers("prf.txt", record.section).at(0);
    const Bytes seed =
        record.has_label ? concatenated(answer.bytes("label"), answer.bytes("seed")) : answer.bytes("seed");
    const Bytes output = answer.bytes("output");
    const auto size = static_cast<int>(output.size());
    const Derive derive{TARN_KeyDeriveNew(record.derivation)};
    ASSERT_TRUE(derive);
    // A 64-byte output would be asked for as 64, 40, 32 and 1 bytes, where 40 and 1 end inside a
    // 32-byte block. The same object derives four times, so later requests must not be affected by
    // earlier ones.
    for (const int part : {size, size - 24, 32, 1}) {  // A shorter request gives the front.
      SCOPED_TRACE(part);
      EXPECT_EQ(to_hex(derived(derive.get(), answer.bytes("key"), part, seed)),
                to_hex(ByteView{output}.first(part)));
    }
  }
  EXPECT_TRUE(take_errors().empty());
}

TEST(KeyDerive, IpsecKeymatGivesThePublishedExpansions) {
  for (const PrfRecord& record : prf_records) {
    if (record.has_label) continue;
    SCOPED_TRACE(record.section);
    const KnownAnswer answer = known_answers("prf.txt", record.section).at(0);
    const Bytes key = answer.bytes("key");
    const Bytes seed = answer.bytes("seed");
    const bool counter = record.derivation == TARN_KDF_IPSEC_STREEBOG_256_COUNTER ||
                         record.derivation == TARN_KDF_IPSEC_STREEBOG_512_COUNTER;
    // This compares the ids as numbers. It holds as long as both 256-bit IPsec ids lie below
    // TARN_KDF_IPSEC_STREEBOG_512 and the 512-bit counter id lies above it.
    const bool wide = record.derivation >= TARN_KDF_IPSEC_STREEBOG_512;
    Bytes output(answer.bytes("output").size());
    ASSERT_TRUE(IPSEC_KEYMAT(wide ? TARN_DIGEST_STREEBOG_512 : TARN_DIGEST_STREEBOG_256, key.data(),
                             static_cast<int>(key.size()), seed.data(), static_cast<int>(seed.size()),
                             output.data(), static_cast<int>(output.size()), counter));
    EXPECT_EQ(to_hex(output), to_hex(answer.bytes("output")));
  }
  uint8_t out[8];
  // First a null key with a length of 32, then a negative output length. Both are reported by the
  // function itself, with the same reason.
  EXPECT_FALSE(IPSEC_KEYMAT(TARN_DIGEST_STREEBOG_256, nullptr, 32, nullptr, 0, out, 8, 0));
  EXPECT_FALSE(IPSEC_KEYMAT(TARN_DIGEST_STREEBOG_256, out, 8, nullptr, 0, out, -1, 0));
  EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(take_errors(), (Errors{{89, 259, 13}, {89, 259, 13}}));
}

TEST(KeyDerive, GivesThePublishedKdfTree) {
  for (const KnownAnswer& answer : known_answers("kdf.txt", "kdf-tree")) {
    SCOPED_TRACE(answer.where);
    const int size = answer.number("length");
    const int counter_size = answer.number("r");
    // KDF_GOSTR3411_2012_256 is the one-block, one-byte-counter case.
    const bool also_short = size == 32 && counter_size == 1;
    // The value 0 marks that the short form doesn't apply and is skipped. Where it does apply,
    // both ids must give the same published bytes.
    for (const int derivation : {int{TARN_KDF_TREE}, also_short ? int{TARN_KDF_TREE_256} : 0}) {
      if (derivation == 0) continue;
      SCOPED_TRACE(derivation);
      const Derive derive{TARN_KeyDeriveNew(derivation)};
      ASSERT_TRUE(derive);
      const Bytes label = answer.bytes("label");
      // The data() of an empty label may be null, and the control refuses a null label that has a
      // length. A non-null pointer with length 0 avoids depending on how null is treated. Success
      // is 0 for a label, whereas setting R gives back the value.
      ASSERT_EQ(
          TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_LABEL, static_cast<int>(label.size()),
                             label.data() != nullptr ? label.data() : reinterpret_cast<const uint8_t*>("")),
          0);
      ASSERT_EQ(TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_R, counter_size, nullptr), counter_size);
      const Bytes material = derived(derive.get(), answer.bytes("key"), size, answer.bytes("seed"));
      ASSERT_EQ(std::ssize(material), size);
      // Some records hold just the last 32 bytes of their output. The size check above has already
      // made sure that the tail is compared at the right distance from the start.
      if (answer.has("output")) {
        EXPECT_EQ(to_hex(material), to_hex(answer.bytes("output")));
      } else {
        EXPECT_EQ(to_hex(ByteView{material}.last(32)), to_hex(answer.bytes("tail")));
      }
    }
  }
}

/// The DER of RFC 2631's OtherInfo for the GOST 28147-89 wrap, whose OID lies in the arc of IANA's example
/// enterprise number (RFC 5612): 1.3.6.1.4.1.32473.1.4.2.
Bytes other_info(uint8_t counter, ByteView party_a_info, uint32_t bits) {
  const Bytes wrap_oid = from_hex("060b2b0601040181fd59010402");
  // The OID takes 13 bytes and the octet string 6, so the sequence that wraps them has length 19.
  // The counter is a four-byte big-endian number, of which the last byte is enough here.
  Bytes key_info = concatenated(wrap_oid, from_hex("040400000000"));
  key_info.back() = counter;
  key_info.insert(key_info.begin(), {0x30, static_cast<uint8_t>(key_info.size())});
  Bytes info = key_info;
  // An empty value leaves the whole field out instead of encoding a field of length 0. Eight bytes
  // give the header a0 0a 04 08. The lengths are written as single bytes, which is valid DER below
  // 128.
  if (!party_a_info.empty()) {
    const auto size = static_cast<uint8_t>(party_a_info.size());
    info.insert(info.end(), {0xa0, static_cast<uint8_t>(size + 2), 0x04, size});
    info = concatenated(info, party_a_info);
  }
  // The output length in bits, big-endian. For 40 bytes this is 320, so the last four bytes are 00
  // 00 01 40.
  const Bytes supp_pub_info = {0xa2,
                               0x06,
                               0x04,
                               0x04,
                               static_cast<uint8_t>(bits >> 24),
                               static_cast<uint8_t>(bits >> 16),
                               static_cast<uint8_t>(bits >> 8),
                               static_cast<uint8_t>(bits)};
  info = concatenated(info, supp_pub_info);
  // The outer length is taken before the header goes in: 21 and 8 bytes make 29 without party A's
  // info, and 41 with eight bytes of it.
  info.insert(info.begin(), {0x30, static_cast<uint8_t>(info.size())});
  return info;
}

TEST(KeyDerive, X942HashesTheSecretWithOtherInfoByCounter) {
  const Bytes zz = counting(64);
  const Owned<TARN_DIGEST> digest{
      TARN_DigestNew(TARN_DIGEST_GOSTR3411_94)};  // In the byte order of the KEK's digest.
  ASSERT_TRUE(digest);
  for (const Bytes& seed : {Bytes{}, counting(8, 0xa0)}) {
    SCOPED_TRACE(to_hex(seed));
    Bytes expected;
    // Two hashes of 32 bytes are needed to cover 40, and the surplus is cut off below. The length
    // inside OtherInfo stays at 320 bits in both rounds; it is the requested size and not the 512
    // bits that are hashed out.
    for (uint8_t counter = 1; counter <= 2; ++counter) {
      const Bytes block = concatenated(zz, other_info(counter, seed, 40 * 8));
      Bytes hash(32);
      int length = 0;
      // The digest object is shared by all rounds, so it has to be initialised again before each
      // block.
      ASSERT_TRUE(TARN_DigestInit(digest.get()) &&
                  TARN_DigestUpdate(digest.get(), block.data(), static_cast<int>(block.size())) &&
                  TARN_DigestFinal(digest.get(), hash.data(), &length));
      expected = concatenated(expected, hash);
    }
    expected.resize(40);
    const Derive derive{TARN_KeyDeriveNew(TARN_KDF_X942)};
    ASSERT_TRUE(derive);
    EXPECT_EQ(to_hex(derived(derive.get(), zz, 40, seed)), to_hex(expected));
  }
}

TEST(KeyDerive, CopiesAndPads) {
  struct Case {
    int derivation;
    size_t input;
    int size;
    Bytes expected;
  };
  const Bytes input = counting(40);
  // Copying takes the whole input whatever size is asked: 32 bytes stay 32 for a request of 16,
  // and 5 stay 5 for 0. Padding puts zeros in front, twelve for an input of 20, but leaves a
  // longer input of 40 uncut.
  for (const Case& each :
       {Case{TARN_KDF_COPY, 32, 16, counting(32)}, Case{TARN_KDF_COPY, 5, 0, counting(5)},
        Case{TARN_KDF_PAD, 20, 32, concatenated(Bytes(12, 0), counting(20))},
        Case{TARN_KDF_PAD, 32, 32, counting(32)}, Case{TARN_KDF_PAD, 40, 32, counting(40)}}) {
    SCOPED_TRACE(testing::Message() << each.derivation << ", " << each.input);
    const Derive derive{TARN_KeyDeriveNew(each.derivation)};
    ASSERT_TRUE(derive);
    EXPECT_EQ(to_hex(derived(derive.get(), ByteView{input}.first(each.input), each.size, {})),
              to_hex(each.expected));
  }
}

TEST(KeyDerive, HandsOutTheMaterialPieceByPiece) {
  const Derive derive{TARN_KeyDeriveNew(TARN_KDF_TLS_STREEBOG_256)};
  ASSERT_TRUE(derive);
  // Before the first derivation the object counts as holding nothing, so the count is 0 while the
  // three requests are refused for the state.
  EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), 0);
  uint8_t iv[8];
  EXPECT_FALSE(TARN_KeyDeriveGetSecretKey(derive.get(), 8));
  EXPECT_FALSE(TARN_KeyDeriveGetIV(derive.get(), iv, 8));
  EXPECT_FALSE(TARN_KeyDeriveGenerateSecretKey(derive.get(), TARN_CIPHER_GOST28147_89));
  EXPECT_EQ(last_error(), TARN_ERROR_ILLEGAL_STATE);
  // Three refused calls leave four entries, because generating a key for a cipher goes through the
  // function that hands out keys and adds its own entry after it.
  EXPECT_EQ(take_errors(), (Errors{{89, 252, 14}, {89, 255, 14}, {89, 252, 14}, {89, 253, 12}}));

  const Bytes input = counting(32);
  const Key key = key_of(input);
  ASSERT_TRUE(key && TARN_KeyDerive(derive.get(), key.get(), 64, nullptr, 0));
  // The length comes from the cipher, 32 bytes here. With the IV of 8 taken as well, 24 of the 64
  // remain.
  const Key first{TARN_KeyDeriveGenerateSecretKey(derive.get(), TARN_CIPHER_GOST28147_89)};
  ASSERT_TRUE(first);
  EXPECT_EQ(TARN_SecretKeyGetLength(first.get()), 32);
  ASSERT_TRUE(TARN_KeyDeriveGetIV(derive.get(), iv, 8));
  EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), 24);

  // These requests fail for different causes: 32 is more than the 24 left, -1 is no length, the
  // first cipher needs 32 again, and the second isn't supported. None of them may settle for fewer
  // bytes or move the position.
  EXPECT_FALSE(TARN_KeyDeriveGetSecretKey(derive.get(), 32));
  EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
  EXPECT_FALSE(TARN_KeyDeriveGetSecretKey(derive.get(), -1));
  EXPECT_FALSE(TARN_KeyDeriveGenerateSecretKey(derive.get(), TARN_CIPHER_GOST28147_89));
  EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
  // The cipher is refused before any bytes are requested, so it leaves one entry and not two. This
  // call must stay directly before the null IV, whose check relies on the last error set here.
  EXPECT_FALSE(TARN_KeyDeriveGenerateSecretKey(derive.get(), TARN_CIPHER_KUZNYECHIK));
  EXPECT_EQ(last_error(), TARN_ERROR_UNSUPPORTED);
  EXPECT_FALSE(TARN_KeyDeriveGetIV(derive.get(), nullptr, 8));
  EXPECT_EQ(last_error(), TARN_ERROR_UNSUPPORTED) << "a null destination sets no last error";
  EXPECT_EQ(
      take_errors(),
      (Errors{{89, 252, 13}, {89, 252, 13}, {89, 252, 13}, {89, 253, 12}, {89, 253, 16}, {89, 255, 13}}));
  EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), 24) << "a refusal took bytes";

  // The pieces are the P_hash of the empty seed, in order.
  const Derive again{TARN_KeyDeriveNew(TARN_KDF_TLS_STREEBOG_256)};
  ASSERT_TRUE(again);
  // The same input with an empty seed gives the reference. Its 64 bytes must equal the 32, 8 and
  // 24 taken above, which also shows that the refusals in between didn't disturb the order.
  const Bytes whole = derived(again.get(), input, 64, {});
  const Key rest{TARN_KeyDeriveGetSecretKey(derive.get(), 0)};
  ASSERT_TRUE(rest);
  EXPECT_EQ(
      to_hex(concatenated(concatenated(clear_bytes(first.get()), ByteView{iv}), clear_bytes(rest.get()))),
      to_hex(whole));
  EXPECT_FALSE(TARN_KeyDeriveGetSecretKey(derive.get(), 0)) << "nothing is left";
  take_errors();
}

TEST(KeyDerive, ANullSeedIsAnEmptyOne) {
  const Bytes input = counting(32);
  // Only the address matters: it gives a seed that isn't null but has length 0.
  const uint8_t byte = 0;
  Bytes with_null, with_empty;
  for (auto [seed, output] :
       {std::pair{static_cast<const uint8_t*>(nullptr), &with_null}, std::pair{&byte, &with_empty}}) {
    const Derive derive{TARN_KeyDeriveNew(TARN_KDF_X942)};
    const Key key = key_of(input);
    ASSERT_TRUE(derive && key);
    // The null seed comes with a length of 5, which has to be ignored and not read or refused.
    ASSERT_TRUE(TARN_KeyDerive(derive.get(), key.get(), 32, seed, seed == nullptr ? 5 : 0));
    *output = hand_out(derive.get());
  }
  EXPECT_EQ(to_hex(with_null), to_hex(with_empty));
}

/// Every refusal takes nothing: the input keeps its bytes and the object its old material.
TEST(KeyDerive, ChecksEverythingBeforeTakingAnything) {
  // One refused derivation. The counter size is set for each id, including those that don't number
  // blocks with it.
  struct Case {
    int derivation;
    int counter_size;
    int size;
    int seed_length;
  };
  const uint8_t seed[4] = {};
  for (const Case& each : {
           // The sizes sit just past a limit. Padding is asked for 31 and the one-block tree for
           // 64 bytes. 65535 blocks are 2097120 bytes, so 65536 * 32 - 31 = 2097121 needs one
           // block more than two bytes can count. INT_MAX / 8 + 1 bytes are 2 to the power of 31
           // bits, more than an int holds. Copying refuses -1 although it accepts 0, which the
           // pseudorandom function doesn't.
           Case{TARN_KDF_PAD, 1, 31, 0},
           Case{TARN_KDF_TREE_256, 1, 64, 0},
           Case{TARN_KDF_TREE_256, 2, 32, 0},
           Case{TARN_KDF_TREE, 1, 256 * 32, 0},  // 256 blocks: a one-byte counter would repeat.
           Case{TARN_KDF_TREE, 2, 65536 * 32 - 31, 0},
           Case{TARN_KDF_X942, 1, INT_MAX / 8 + 1, 0},
           Case{TARN_KDF_TLS_STREEBOG_256, 1, -1, 0},
           Case{TARN_KDF_TLS_STREEBOG_256, 1, 0, 0},
           Case{TARN_KDF_COPY, 1, -1, 0},
           Case{TARN_KDF_IPSEC_STREEBOG_256, 1, 32, -1},
       }) {
    SCOPED_TRACE(testing::Message() << each.derivation << ", " << each.size << ", " << each.seed_length);
    const Derive derive{TARN_KeyDeriveNew(each.derivation)};
    ASSERT_TRUE(derive);
    const Key old = key_of(counting(32));
    // The object gets 32 bytes of material first, so that the refusal has something to lose. The
    // counter size is changed only after this, because the one-block tree with a counter of two
    // bytes would be refused already here.
    ASSERT_TRUE(TARN_KeyDerive(derive.get(), old.get(), 32, nullptr, 0));
    ASSERT_EQ(TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_R, each.counter_size, nullptr),
              each.counter_size);

    const Key input = key_of(counting(32));
    ASSERT_TRUE(input);
    EXPECT_FALSE(TARN_KeyDerive(derive.get(), input.get(), each.size, seed, each.seed_length));
    EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
    // A single entry shows that the check is made by the derivation function itself, before it
    // calls on others that would report too.
    EXPECT_EQ(take_errors(), (Errors{{89, 251, 13}}));
    EXPECT_EQ(TARN_SecretKeyGetLength(input.get()), 32);
    EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), 32) << "the old material was dropped";
  }

  // The largest counts that R can number are taken.
  for (const auto& [counter_size, size] : {std::pair{1, 255 * 32}, std::pair{2, 65535 * 32}}) {
    const Derive derive{TARN_KeyDeriveNew(TARN_KDF_TREE)};
    const Key input = key_of(counting(32));
    ASSERT_TRUE(derive && input);
    ASSERT_EQ(TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_R, counter_size, nullptr), counter_size);
    EXPECT_TRUE(TARN_KeyDerive(derive.get(), input.get(), size, nullptr, 0));
    EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), size);
  }
}

TEST(KeyDerive, UsesUpItsInput) {
  const Derive derive{TARN_KeyDeriveNew(TARN_KDF_TREE)};
  const Key input = key_of(counting(32));
  ASSERT_TRUE(derive && input);
  ASSERT_EQ(TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_R, 2, nullptr), 2);
  ASSERT_TRUE(TARN_KeyDerive(derive.get(), input.get(), 64, nullptr, 0));
  EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), 64);
  EXPECT_EQ(TARN_SecretKeyGetLength(input.get()), 0);
  // A used-up input is refused first, whatever the other arguments.
  for (const int size : {64, -1}) {
    EXPECT_FALSE(TARN_KeyDerive(derive.get(), input.get(), size, nullptr, 0));
    EXPECT_EQ(last_error(), TARN_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(take_errors(), (Errors{{89, 251, 14}}));
  }
  // The material of the first derivation, 64 bytes, outlives both refusals.
  EXPECT_EQ(TARN_KeyDeriveGetAvailable(derive.get()), 64);
}

TEST(KeyDerive, RefusesUnknownIdsAndBadControls) {
  // The ids just below the first and just above the last one. This relies on TARN_KDF_COPY being
  // the lowest id and the 512-bit counter id the highest.
  for (const int derivation : {int{TARN_KDF_COPY} - 1, TARN_KDF_IPSEC_STREEBOG_512_COUNTER + 1}) {
    EXPECT_FALSE(TARN_KeyDeriveNew(derivation));
    EXPECT_EQ(last_error(), TARN_ERROR_UNSUPPORTED);
    EXPECT_EQ(take_errors(), (Errors{{89, 250, 16}}));
  }
  const Derive derive{TARN_KeyDeriveNew(TARN_KDF_TREE)};
  ASSERT_TRUE(derive);
  const uint8_t label[4] = {1, 2, 3, 4};
  EXPECT_EQ(TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_LABEL, 4, label), 0);
  // Four bytes is the largest counter accepted; 5 and 0 below are the values just outside the
  // range.
  EXPECT_EQ(TARN_KeyDeriveCtrl(derive.get(), TARN_KDF_SET_R, 4, nullptr), 4);
  struct Case {
    int code;
    int value;
    const void* bytes;
  };
  // The last case passes a value and pointer that a label or R would accept, so it is the control
  // code 2 that is refused.
  for (const Case& each :
       {Case{TARN_KDF_SET_R, 5, nullptr}, Case{TARN_KDF_SET_R, 0, nullptr},
        Case{TARN_KDF_SET_LABEL, 4, nullptr}, Case{TARN_KDF_SET_LABEL, -1, label}, Case{2, 1, label}}) {
    SCOPED_TRACE(testing::Message() << each.code << ", " << each.value);
    EXPECT_EQ(TARN_KeyDeriveCtrl(derive.get(), each.code, each.value, each.bytes), -1);
    EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(take_errors(), (Errors{{89, 260, 13}}));
  }
}

TEST(KeyDerive, RefusesNullAndForeignHandles) {
  // A call and the function number it must report. The functions differ in how they signal
  // failure, so run() maps it to 0: those that return -1 add 1, and those that return a pointer
  // compare it with null.
  struct Call {
    int code;
    int (*run)(TARN_KEY_DERIVE* derive);
  };
  const Call calls[] = {
      {260,
       [](TARN_KEY_DERIVE* derive) { return TARN_KeyDeriveCtrl(derive, TARN_KDF_SET_R, 1, nullptr) + 1; }},
      {251,
       [](TARN_KEY_DERIVE* derive) {
         // The input key is a good one, so the refusal can come from the handle alone.
         const Key key = key_of(counting(32));
         return TARN_KeyDerive(derive, key.get(), 32, nullptr, 0);
       }},
      {254, [](TARN_KEY_DERIVE* derive) { return TARN_KeyDeriveGetAvailable(derive) + 1; }},
      {252,
       [](TARN_KEY_DERIVE* derive) {
         return static_cast<int>(Key{TARN_KeyDeriveGetSecretKey(derive, 8)} != nullptr);
       }},
      {253,
       [](TARN_KEY_DERIVE* derive) {
         return static_cast<int>(Key{TARN_KeyDeriveGenerateSecretKey(derive, TARN_CIPHER_GOST28147_89)} !=
                                 nullptr);
       }},
      {255,
       [](TARN_KEY_DERIVE* derive) {
         uint8_t iv[8];
         return TARN_KeyDeriveGetIV(derive, iv, 8);
       }},
      {256, TARN_KeyDeriveFree},
  };
  // The foreign object is just these four bytes, so the handle has to be rejected by its tag
  // before any further field is read.
  uint32_t foreign = 0x5a9a6820;         // A SecretKey's tag.
  using Handle = std::pair<void*, int>;  // And the reason of the check.
  for (const auto& [handle, check] : {Handle{nullptr, 35}, Handle{&foreign, 17}}) {
    for (const Call& call : calls) {
      SCOPED_TRACE(call.code);
      EXPECT_EQ(call.run(static_cast<TARN_KEY_DERIVE*>(handle)), 0) << "no failure, or not -1";
      EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
      // The shared handle check reports first under 270, with 35 for null and 17 for a wrong tag,
      // and then the called function adds its own entry.
      EXPECT_EQ(take_errors(), (Errors{{89, 270, check}, {89, call.code, 13}}));
    }
  }

  // A derivation object in place of the input.
  const Derive derive{TARN_KeyDeriveNew(TARN_KDF_COPY)};
  ASSERT_TRUE(derive);
  // This time the derivation handle is good and the input has the wrong tag. The same check finds
  // it, so the entries match those of a foreign derivation handle.
  EXPECT_FALSE(TARN_KeyDerive(derive.get(), reinterpret_cast<TARN_SECRET_KEY*>(derive.get()), 0, nullptr, 0));
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 251, 13}}));
}

}  // namespace
}  // namespace tarnwell
