/*
 * Drives the TARN_Cipher functions through their handles and compares the results with a GOST
 * engine, published block vectors and a local GOST 28147-89 implementation. Tests get a keyed
 * object from keyed(), push data through run_in_pieces() or direct updates, and compare the error
 * queue and last error with exact expected values. An object is created, given its settings and
 * then initialised; settings changed later wait for the next init. The fixture provides the random
 * key, IV and message, and empties the error queue before the test body so that the exact
 * comparisons start from nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "api/owned.h"
#include "api/secret_key.h"
#include "api/tarn.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/peers.h"
#include "support/random.h"

namespace tarnwell {
namespace {

using Settings = std::function<void(TARN_CIPHER*)>;

// Call sites often pass the result as a temporary, which is gone once the init call's full
// expression ends. Updates made afterwards therefore show that init took what it needed from the
// key.
Owned<TARN_SECRET_KEY> secret_key(ByteView bytes) {
  return Owned<TARN_SECRET_KEY>{TARN_SECRET_KEY_init(bytes.data(), static_cast<int>(bytes.size()))};
}

/// An object of `algorithm` in `mode`, given the settings and keyed; an empty `iv` is none.
Owned<TARN_CIPHER> keyed(int algorithm, int mode, ByteView key, ByteView iv, int direction = TARN_ENCRYPT,
                         const Settings& settings = {}) {
  Owned<TARN_CIPHER> cipher{TARN_CipherNew(algorithm, mode)};
  EXPECT_TRUE(cipher);
  // EXPECT_TRUE records a failure but carries on, so a null object has to leave here before the
  // settings and init use it. ASSERT_TRUE can't be used, as it returns void.
  if (!cipher) return cipher;
  // Settings must come before init, because a key is made with the S-box and meshing in force at
  // that moment. A default-constructed Settings tests false and leaves the defaults alone.
  if (settings) settings(cipher.get());
  EXPECT_EQ(TARN_CipherInit(cipher.get(), secret_key(key).get(), iv.empty() ? nullptr : iv.data(), direction),
            1);
  return cipher;
}

// Ctrl answers a successful set with the id itself and a refusal with -1, so one comparison both
// applies and checks the setting. The id is captured by value because the lambda outlives this
// call.
Settings sbox(int id) {
  return [id](TARN_CIPHER* cipher) { EXPECT_EQ(TARN_CipherCtrl(cipher, TARN_CIPHER_SET_SBOX, id), id); };
}

// As with the S-box, success gives back the value set. For TARN_KEY_MESHING_NONE that is 0, so 0
// here must not be read as failure.
Settings meshing(int value) {
  return [value](TARN_CIPHER* cipher) {
    EXPECT_EQ(TARN_CipherCtrl(cipher, TARN_CIPHER_SET_KEY_MESHING, value), value);
  };
}

/// Ciphers `input` in ragged pieces of whole blocks, each in place or into a buffer of its own at random; a
/// MAC object takes them by either update and gives its MAC.
Bytes run_in_pieces(TARN_CIPHER* cipher, ByteView input, TestRandom& random) {
  const bool mac = TARN_CipherGetMode(cipher) == TARN_MODE_MAC;
  // Starting as a copy of the input lets a piece ciphered in place find its own plaintext at its
  // offset, while the pieces not yet reached stay unciphered.
  Bytes output(input.begin(), input.end());
  // The cuts follow the block length the object reports: 1 for the stream modes and MAC, so they
  // may fall inside an 8-byte cipher block, but 8 or 16 for ECB, where part of a block would be
  // refused.
  for (const auto [offset, size] : random.split(input.size(), TARN_CipherGetBlockLength(cipher))) {
    const int length = static_cast<int>(size);
    uint8_t* piece = &output[offset];
    // No piece has length -1, so an update that succeeds without setting the count fails the
    // comparison below.
    int written = -1;
    if (mac) {
      // The general update takes a null output and a null count in MAC mode, since absorbing data
      // produces nothing. Mixing it with the MAC update shows that both feed the same running
      // state.
      EXPECT_EQ(random.below(2) == 0 ? TARN_CipherUpdateMAC(cipher, piece, length)
                                     : TARN_CipherUpdate(cipher, nullptr, nullptr, piece, length),
                1);
      continue;
    }
    if (random.below(2) == 0) {
      // A null output pointer means that the result replaces the input.
      EXPECT_EQ(TARN_CipherUpdate(cipher, nullptr, &written, piece, length), 1);
    } else {
      // The input is copied out first so that it doesn't overlap the output, which goes back to
      // the same place in the result.
      const Bytes in(piece, piece + length);
      EXPECT_EQ(TARN_CipherUpdate(cipher, piece, &written, in.data(), length), 1);
    }
    EXPECT_EQ(written, length);
  }
  if (!mac) return output;

  // The MAC leaves the object only at Final. Its 4 bytes match the MAC length that the object
  // reports for this mode.
  Bytes tag(4);
  int tag_length = 0;
  EXPECT_EQ(TARN_CipherFinal(cipher, tag.data(), &tag_length), 1);
  EXPECT_EQ(tag_length, 4);
  return tag;
}

// Fixture for the tests below; gtest constructs a new one for each test, so keys, messages and
// generator state don't carry over from one to the next.
class CipherObject : public testing::Test {
 protected:
  void SetUp() override { CADB_clear_error(); }

  // Must stay declared ahead of the three members below: members are initialised in declaration
  // order, and their initialisers draw from this generator.
  TestRandom random;
  const Bytes key = random.bytes(32);
  const Bytes iv = random.bytes(8);
  const Bytes message = random.bytes(3000);
};

// RFC 4357 meshing is on by default: 3000 bytes change the key twice. The engine's "-12" ciphers and MAC use
// param-Z of RFC 7836, S-box 37.
TEST_F(CipherObject, Gost28147StreamsAndMacAgreeWithTheEngineInRaggedPieces) {
  const std::string key_and_iv = " -K " + to_hex(key) + " -iv " + to_hex(iv);
  const std::string mac_key = " -macopt hexkey:" + to_hex(key);
  // The CFB rows choose the engine's S-box through the environment, the CNT and MAC rows through
  // the algorithm name. Rows that give no environment get an empty string.
  const struct {
    int mode, sbox;
    std::string command, options, environment;
  } rows[] = {
      {TARN_MODE_CFB, TARN_SBOX_CRYPTOPRO_A, "enc", "-gost89" + key_and_iv,
       "CRYPT_PARAMS=id-Gost28147-89-CryptoPro-A-ParamSet"},
      {TARN_MODE_CFB, TARN_SBOX_TC26_B, "enc", "-gost89" + key_and_iv,
       "CRYPT_PARAMS=id-tc26-gost-28147-param-Z"},
      {TARN_MODE_CNT, TARN_SBOX_CRYPTOPRO_A, "enc", "-gost89-cnt" + key_and_iv},
      {TARN_MODE_CNT, TARN_SBOX_TC26_B, "enc", "-gost89-cnt-12" + key_and_iv},
      {TARN_MODE_MAC, TARN_SBOX_CRYPTOPRO_A, "dgst", "-binary -mac gost-mac" + mac_key},
      {TARN_MODE_MAC, TARN_SBOX_TC26_B, "dgst", "-binary -mac gost-mac-12" + mac_key},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.options);
    // Asked once a row, because the three rounds below cipher the same message under the same key
    // and must all give this answer.
    const Bytes expected = ask_gost_engine(row.command, row.options, message, row.environment);
    // The rounds start a MAC without an IV. keyed() does pass one in that mode too, but the init
    // in the first round replaces that start before data goes in.
    const uint8_t* start = row.mode == TARN_MODE_MAC ? nullptr : iv.data();
    // CryptoPro A is the default.
    const Settings settings = row.sbox == TARN_SBOX_CRYPTOPRO_A ? Settings{} : sbox(row.sbox);

    const Owned<TARN_CIPHER> cipher =
        keyed(TARN_CIPHER_GOST28147_89, row.mode, key, iv, TARN_ENCRYPT, settings);
    // Repeating on one object shows that init drops what the previous message left behind: the
    // chaining state, the position within a block and a key already changed by meshing.
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(TARN_CipherInitEncrypt(cipher.get(), secret_key(key).get(), start), 1);
      EXPECT_EQ(run_in_pieces(cipher.get(), message, random), expected);
    }
    // A MAC has no decryption to compare.
    if (row.mode == TARN_MODE_MAC) continue;
    const Owned<TARN_CIPHER> decryption =
        keyed(TARN_CIPHER_GOST28147_89, row.mode, key, iv, TARN_DECRYPT, settings);
    EXPECT_EQ(run_in_pieces(decryption.get(), expected, random), message);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// RFC 8891 appendix A.4, RFC 7801 section 5.5 and GOST R 34.13-2015 annex A.1.
TEST_F(CipherObject, MagmaAndKuznyechikGiveThePublishedBlocks) {
  std::vector<KnownAnswer> answers = known_answers("block-ciphers.txt", "block");
  for (const KnownAnswer& answer : known_answers("block-ciphers.txt", "modes")) {
    if (answer.text("mode") == "ecb") answers.push_back(answer);
  }
  // Fixes the number of vectors found, so that a missing or renamed section can't let the loop
  // below pass without testing anything.
  ASSERT_EQ(answers.size(), 4U);
  for (const KnownAnswer& answer : answers) {
    SCOPED_TRACE(answer.where);
    const int algorithm = answer.text("cipher") == "magma" ? TARN_CIPHER_MAGMA : TARN_CIPHER_KUZNYECHIK;
    // The empty IV becomes a null pointer; both ciphers report an IV length of 0.
    const Owned<TARN_CIPHER> encryption = keyed(algorithm, TARN_MODE_ECB, answer.bytes("key"), {});
    const Owned<TARN_CIPHER> decryption =
        keyed(algorithm, TARN_MODE_ECB, answer.bytes("key"), {}, TARN_DECRYPT);
    EXPECT_EQ(run_in_pieces(encryption.get(), answer.bytes("plaintext"), random), answer.bytes("ciphertext"));
    EXPECT_EQ(run_in_pieces(decryption.get(), answer.bytes("ciphertext"), random), answer.bytes("plaintext"));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(CipherObject, MakesTheSevenMethodsAndRefusesTheRest) {
  // Block length 1 means that updates of any size are accepted, even though the cipher beneath
  // works on 8 bytes. GOST 28147-89 in ECB reports an IV length of 8, yet another test keys it
  // without an IV.
  const struct {
    int algorithm, mode, block, iv, mac;
  } methods[] = {
      {TARN_CIPHER_GOST28147_89, TARN_MODE_ECB, 8, 8, 0}, {TARN_CIPHER_GOST28147_89, TARN_MODE_CNT, 1, 8, 0},
      {TARN_CIPHER_GOST28147_89, TARN_MODE_CFB, 1, 8, 0}, {TARN_CIPHER_GOST28147_89, TARN_MODE_MAC, 1, 8, 4},
      {TARN_CIPHER_GOST28147_89, TARN_MODE_CBC, 8, 8, 0}, {TARN_CIPHER_MAGMA, TARN_MODE_ECB, 8, 0, 0},
      {TARN_CIPHER_KUZNYECHIK, TARN_MODE_ECB, 16, 0, 0},
  };
  for (const auto& method : methods) {
    const Owned<TARN_CIPHER> cipher{TARN_CipherNew(method.algorithm, method.mode)};
    ASSERT_TRUE(cipher);
    EXPECT_EQ(TARN_CipherGetMode(cipher.get()), method.mode);
    EXPECT_EQ(TARN_CipherGetKeyLength(cipher.get()), 32);
    EXPECT_EQ(TARN_CipherGetBlockLength(cipher.get()), method.block);
    EXPECT_EQ(TARN_CipherGetIVLength(cipher.get()), method.iv);
    EXPECT_EQ(TARN_CipherGetMACLength(cipher.get()), method.mac);
    EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_GET_KEY_MESHING, 0), TARN_KEY_MESHING_CRYPTOPRO);
    // Magma and Kuznyechik answer 0 for the S-box, as they have none to choose, whereas the
    // meshing query above gives the same default for all seven methods.
    EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_GET_SBOX, 0),
              method.algorithm == TARN_CIPHER_GOST28147_89 ? TARN_SBOX_CRYPTOPRO_A : 0);
  }

  // The first four rows pair a known algorithm with a mode it doesn't have; the last two name
  // unknown algorithms. Reason and last error both differ between these cases, so callers can tell
  // them apart.
  const struct {
    int algorithm, mode, reason, last_error;
  } refused[] = {
      {TARN_CIPHER_KUZNYECHIK, TARN_MODE_CNT, 13, 10},
      {TARN_CIPHER_MAGMA, TARN_MODE_CBC, 13, 10},
      {TARN_CIPHER_GOST28147_89, 5, 13, 10},
      {TARN_CIPHER_GOST28147_89, -1, 13, 10},
      {0x10004, TARN_MODE_ECB, 16, 9},
      {0, TARN_MODE_ECB, 16, 9},
  };
  for (const auto& row : refused) {
    EXPECT_FALSE(TARN_CipherNew(row.algorithm, row.mode));
    EXPECT_EQ(last_error(), row.last_error);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(take_errors(), (Errors{{89, 108, row.reason}}));
  }
}

TEST_F(CipherObject, UpdateTakesWholeBlocksAndRefusesBadArguments) {
  const Owned<TARN_CIPHER> cbc = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CBC, key, iv);
  const Owned<TARN_CIPHER> cfb = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB, key, iv);
  const Owned<TARN_CIPHER> mac = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_MAC, key, {});
  // The fill byte makes stray writes visible: a refused call must leave all 16 bytes at 0xEE.
  Bytes out(16, 0xEE);
  int written = 99;

  // Plants a known last error, so the check after the refused update can tell an untouched value
  // from a newly set one.
  ERR_set_last_error(LastError::write);
  // 12 bytes are one 8-byte block and half of another. CBC refuses the whole call instead of
  // ciphering the first block, which the untouched buffer confirms.
  EXPECT_EQ(TARN_CipherUpdate(cbc.get(), out.data(), &written, message.data(), 12), 0);
  EXPECT_EQ(last_error(), 24) << "part of a block leaves the last error";
  EXPECT_EQ(take_errors(), (Errors{{89, 101, 13}}));
  EXPECT_EQ(out, Bytes(16, 0xEE));
  // The same 12 bytes are fine for CFB, whose reported block length is 1.
  EXPECT_EQ(TARN_CipherUpdate(cfb.get(), out.data(), &written, message.data(), 12), 1);
  EXPECT_EQ(written, 12);
  EXPECT_EQ(TARN_CipherUpdate(mac.get(), nullptr, nullptr, message.data(), 12), 1);

  // Each: 13 with last error 1, and nothing written.
  const std::function<int()> refused[] = {
      [&] { return TARN_CipherUpdate(cfb.get(), out.data(), &written, nullptr, 8); },
      [&] { return TARN_CipherUpdate(cbc.get(), out.data(), nullptr, message.data(), 8); },
      [&] { return TARN_CipherUpdate(cfb.get(), out.data(), &written, message.data(), -8); },
      [&] { return TARN_CipherUpdateMAC(mac.get(), nullptr, 8); },
      [&] { return TARN_CipherUpdateMAC(mac.get(), message.data(), -1); },
  };
  for (const auto& update : refused) {
    // The distance from the start of the array is the row's index, which names the failing case.
    SCOPED_TRACE(&update - refused);
    // Needed from the first row on, since the accepted CFB update above has already written 12
    // bytes here.
    out.assign(16, 0xEE);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(take_errors(), (Errors{{89, 101, 13}}));
    EXPECT_EQ(out, Bytes(16, 0xEE));
  }

  // Calling the MAC update on an object of another mode is told apart from a bad argument: both
  // the reason and the last error differ from those in the loop.
  EXPECT_EQ(TARN_CipherUpdateMAC(cfb.get(), message.data(), 8), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 101, 14}}));
}

TEST_F(CipherObject, NothingToCipherSucceedsAndSaysSoEvenBeforeInit) {
  const Owned<TARN_CIPHER> cipher{TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_CBC)};
  int written = 99;
  // A length of 0 is settled before the key and the input pointer matter, so null data on an
  // object without a key still succeeds and sets the count to 0.
  EXPECT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, nullptr, 0), 1);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(TARN_CipherUpdateMAC(cipher.get(), nullptr, 0), 1);
  EXPECT_EQ(take_errors(), Errors{});

  // A whole 8-byte block, so the refusal that follows comes from the missing key and not from the
  // length.
  Bytes data(8);
  EXPECT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, data.data(), 8), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 101, 12}}));
  const Owned<TARN_CIPHER> mac{TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_MAC)};
  EXPECT_EQ(TARN_CipherFinal(mac.get(), data.data(), &written), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 102, 12}}));
}

TEST_F(CipherObject, OnlyAMacObjectWritesOnFinal) {
  const Owned<TARN_CIPHER> cbc = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CBC, key, iv);
  int length = 99;
  // In a mode other than MAC, Final has nothing to write, so a null output is accepted and the
  // length becomes 0.
  EXPECT_EQ(TARN_CipherFinal(cbc.get(), nullptr, &length), 1);
  EXPECT_EQ(length, 0);
  // Nor does it flush or reset: the chain goes on.
  const Owned<TARN_CIPHER> whole = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CBC, key, iv);
  Bytes halves(message.begin(), message.begin() + 16);
  Bytes both = halves;
  // The second 8 bytes chain on the first block's ciphertext. Had Final gone back to the IV, the
  // second half would differ from the 16 bytes ciphered in one call.
  ASSERT_EQ(TARN_CipherUpdate(cbc.get(), nullptr, &length, halves.data(), 8), 1);
  ASSERT_EQ(TARN_CipherFinal(cbc.get(), nullptr, &length), 1);
  ASSERT_EQ(TARN_CipherUpdate(cbc.get(), nullptr, &length, halves.data() + 8, 8), 1);
  ASSERT_EQ(TARN_CipherUpdate(whole.get(), nullptr, &length, both.data(), 16), 1);
  EXPECT_EQ(halves, both);

  const Owned<TARN_CIPHER> mac = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_MAC, key, {});
  Bytes out(8, 0xEE);
  // Final needs both the output and the length pointer in MAC mode. The two refusals queue one
  // error each and leave the object usable, as the MAC computed next shows.
  EXPECT_EQ(TARN_CipherFinal(mac.get(), nullptr, &length), 0);
  EXPECT_EQ(TARN_CipherFinalMAC(mac.get(), out.data(), nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 102, 13}, {89, 102, 13}}));
  // 100 bytes are twelve blocks of 8 and 4 bytes over, so the comparison with the engine also
  // covers how the last, partial block is completed.
  ASSERT_EQ(TARN_CipherUpdateMAC(mac.get(), message.data(), 100), 1);
  EXPECT_EQ(TARN_CipherFinalMAC(mac.get(), out.data(), &length), 1);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), Bytes(4, 0xEE));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4),
            ask_gost_engine("dgst", "-binary -mac gost-mac -macopt hexkey:" + to_hex(key),
                            ByteView{message}.first(100)));
}

TEST_F(CipherObject, AFailedInitLeavesNoKeyInUse) {
  const Bytes short_key(16, 7);
  const Owned<TARN_SECRET_KEY> used_up = secret_key(key);
  // Pulling the key out leaves the handle valid but without usable key material; an init with it
  // must then fail. The buffer is owned here and released with the test.
  const Owned<BUFFER> taken{TARN_SECRET_KEY_pull_out(used_up.get())};
  ASSERT_TRUE(taken);
  // Its address poses as a key handle, to separate a non-null pointer to the wrong thing (reason
  // 17) from a null one (reason 35).
  int not_a_key = 0;
  // Errors are listed in the order they are queued: where a key function fails first, its entry
  // precedes that of init. The last row calls the MAC init on a CFB object and so reports a wrong
  // mode.
  const struct {
    std::function<int(TARN_CIPHER*)> init;
    Errors errors;
    int last_error;
  } cases[] = {
      {[&](TARN_CIPHER* c) { return TARN_CipherInit(c, secret_key(key).get(), iv.data(), 2); },
       {{89, 100, 13}},
       1},
      {[&](TARN_CIPHER* c) { return TARN_CipherInitDecrypt(c, secret_key(key).get(), nullptr); },
       {{89, 100, 13}},
       1},
      {[&](TARN_CIPHER* c) { return TARN_CipherInitEncrypt(c, secret_key(short_key).get(), iv.data()); },
       {{89, 100, 13}},
       1},
      {[&](TARN_CIPHER* c) { return TARN_CipherInitEncrypt(c, used_up.get(), iv.data()); },
       {{89, 141, 13}, {89, 100, 12}},
       12},
      {[&](TARN_CIPHER* c) { return TARN_CipherInitEncrypt(c, nullptr, iv.data()); },
       {{89, 270, 35}, {89, 100, 13}},
       1},
      {[&](TARN_CIPHER* c) {
         return TARN_CipherInitEncrypt(c, reinterpret_cast<TARN_SECRET_KEY*>(&not_a_key), iv.data());
       },
       {{89, 270, 17}, {89, 100, 13}},
       1},
      {[&](TARN_CIPHER* c) { return TARN_CipherInitMAC(c, secret_key(key).get(), iv.data()); },
       {{89, 101, 14}},
       91},
  };
  // Gives the reference: the first 100 bytes as ciphered by an object that has never seen a failed
  // init.
  const Owned<TARN_CIPHER> fresh = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB, key, iv);
  Bytes expected = message;
  int written = 0;
  ASSERT_EQ(TARN_CipherUpdate(fresh.get(), nullptr, &written, expected.data(), 100), 1);

  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    const Owned<TARN_CIPHER> cipher = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB, key, iv);
    Bytes data = message;
    // 10 bytes stop 2 bytes into the second block, so the object holds a working key and a
    // position inside a block when the failing init arrives.
    ASSERT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, data.data(), 10), 1);
    CADB_clear_error();

    EXPECT_EQ(row.init(cipher.get()), 0);
    EXPECT_EQ(last_error(), row.last_error);
    EXPECT_EQ(take_errors(), row.errors);
    data = message;
    // The earlier key was good, yet it must not serve any longer: after a failed init the update
    // is refused for want of a key and the data stays as it was.
    EXPECT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, data.data(), 10), 0);
    EXPECT_EQ(take_errors(), (Errors{{89, 101, 12}}));
    EXPECT_EQ(data, message);

    // A good init restores the object. Its output has to match the reference from the first byte,
    // which it would not if the position left by the 10 bytes had survived.
    ASSERT_EQ(TARN_CipherInitEncrypt(cipher.get(), secret_key(key).get(), iv.data()), 1);
    ASSERT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, data.data(), 100), 1);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 100), Bytes(expected.begin(), expected.begin() + 100));
  }
}

// Counted over the object's life, by the meshing that each key was made with.
TEST_F(CipherObject, KeysThatNeverMeshStopAtFourMebibytes) {
  constexpr int mebibyte = 1024 * 1024;
  Bytes data(mebibyte);
  int written = 0;
  Owned<TARN_CIPHER> cipher;
  // Captures the handle by reference, so this and the helpers below work on the object assigned
  // later.
  const auto update = [&](int length) {
    return TARN_CipherUpdate(cipher.get(), nullptr, &written, data.data(), length);
  };
  // Tries a single byte, the smallest amount that counts, and checks that it is neither ciphered
  // nor accepted. The refusal queues two errors.
  const auto expect_refused = [&] {
    uint8_t byte = 0x5A;
    EXPECT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, &byte, 1), 0);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(take_errors(), (Errors{{89, 101, 13}, {89, 101, 12}}));
  };
  const auto init = [&] {
    EXPECT_EQ(TARN_CipherInitEncrypt(cipher.get(), secret_key(key).get(), iv.data()), 1);
  };

  cipher =
      keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CNT, key, iv, TARN_ENCRYPT, meshing(TARN_KEY_MESHING_NONE));
  // Three mebibytes, then one less a byte, then that byte: exactly 4194304 bytes are accepted. The
  // limit itself is thus allowed, and the next byte is the first to be refused.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(update(mebibyte), 1);
  ASSERT_EQ(update(mebibyte - 1), 1);
  ASSERT_EQ(update(1), 1);
  expect_refused();

  init();  // A new key under the same setting goes on counting.
  expect_refused();
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_KEY_MESHING, TARN_KEY_MESHING_CRYPTOPRO), 0x300);
  expect_refused();  // The setting waits for the next key.

  // This key is made with meshing on, so it works although the object's count already stands at
  // the limit.
  init();
  EXPECT_EQ(update(mebibyte), 1);
  // Turning meshing off now doesn't touch the key in use, so another mebibyte still passes. The
  // init after it makes a key that doesn't mesh, and the old count applies at once.
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_KEY_MESHING, TARN_KEY_MESHING_NONE), 0);
  EXPECT_EQ(update(mebibyte), 1);
  init();
  expect_refused();

  // The default meshing has no such limit: five mebibytes go through under one key.
  const Owned<TARN_CIPHER> meshed = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CNT, key, iv);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(TARN_CipherUpdate(meshed.get(), nullptr, &written, data.data(), mebibyte), 1);
  }
}

TEST_F(CipherObject, CloneMacGoesOnIndependently) {
  const std::string options = "-binary -mac gost-mac -macopt hexkey:" + to_hex(key);
  const ByteView all{message};
  const Owned<TARN_CIPHER> source = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_MAC, key, {});
  // Stops 24 bytes short of the key change at 1024, so the clone must inherit the byte count and
  // the partial state, not just the key.
  ASSERT_EQ(TARN_CipherUpdateMAC(source.get(), message.data(), 1000), 1);
  const Owned<TARN_CIPHER> clone{TARN_CipherCloneMAC(source.get())};
  ASSERT_TRUE(clone);
  EXPECT_EQ(TARN_CipherGetMode(clone.get()), TARN_MODE_MAC);

  // Both cross the first change of key, at 1024 bytes.
  ASSERT_EQ(TARN_CipherUpdateMAC(clone.get(), &message[1000], 1500), 1);
  ASSERT_EQ(TARN_CipherUpdateMAC(source.get(), &message[1000], 2000), 1);
  Bytes mac(4);
  int length = 0;
  ASSERT_EQ(TARN_CipherFinal(clone.get(), mac.data(), &length), 1);
  EXPECT_EQ(mac, ask_gost_engine("dgst", options, all.first(2500)));
  ASSERT_EQ(TARN_CipherFinal(source.get(), mac.data(), &length), 1);
  EXPECT_EQ(mac, ask_gost_engine("dgst", options, all));

  const Owned<TARN_CIPHER> cfb = keyed(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB, key, iv);
  EXPECT_FALSE(TARN_CipherCloneMAC(cfb.get()));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 115, 14}}));
  // An object of the right mode but without a key can't be cloned either; the reason differs from
  // that of the wrong mode.
  const Owned<TARN_CIPHER> unkeyed{TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_MAC)};
  EXPECT_FALSE(TARN_CipherCloneMAC(unkeyed.get()));
  EXPECT_EQ(take_errors(), (Errors{{89, 115, 12}}));
}

TEST_F(CipherObject, CtrlSettingsTakeEffectAtTheNextInit) {
  const Owned<TARN_CIPHER> cipher{TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_ECB)};
  // A refused set returns -1, since 0 is a proper answer for other controls.
  for (const int refused : {31, 42, 0}) {
    EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_SBOX, refused), -1);
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(take_errors(), (Errors{{89, 109, 13}}));
  }
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), 4, 0), -1);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 109, 13}}));

  // Plants a last error, because this refusal leaves it alone, unlike a refused S-box, which sets
  // it to 1.
  ERR_set_last_error(LastError::internal);
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_KEY_MESHING, 0x100), -1);
  EXPECT_EQ(last_error(), 12) << "a refused meshing value leaves the last error";
  EXPECT_EQ(take_errors(), (Errors{{89, 109, 13}}));

  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_SBOX, TARN_SBOX_TC26_F), 41);
  // The query reports the new setting at once, even though a key picks it up only at init.
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_GET_SBOX, 0), 41);
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_KEY_MESHING, TARN_KEY_MESHING_NONE), 0);
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_GET_KEY_MESHING, 0), 0);
  ASSERT_EQ(TARN_CipherInitEncrypt(cipher.get(), secret_key(key).get(), nullptr), 1);
  // 2048 bytes go past the 1024 at which CryptoPro meshing changes the key, so the comparison
  // covers the meshing setting as well as the S-box.
  Bytes data(message.begin(), message.begin() + 2048);
  int written = 0;
  ASSERT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, data.data(), 2048), 1);
  EXPECT_EQ(data, run_whole(keyed_context(GosteMode::ecb, 1, key, {}, GOSTE_sbox_TC26_F),
                            ByteView{message}.first(2048)));
}

TEST_F(CipherObject, RefusesHandlesOfOtherKinds) {
  const Owned<TARN_SECRET_KEY> foreign = secret_key(key);
  // A live handle of another kind: the pointer is good to read, and the object's own check must
  // tell that it isn't a cipher.
  auto* const cipher = reinterpret_cast<TARN_CIPHER*>(foreign.get());
  uint8_t byte = 0;
  int length = 0;
  // The queries fail with -1 because 0 can be a true answer, such as the MAC length of a CFB
  // object. The MAC init reports the same function code, 101, as the updates.
  const struct {
    std::function<int()> call;
    int failed;
    int function;
  } calls[] = {
      {[&] { return TARN_CipherInit(cipher, foreign.get(), nullptr, 1); }, 0, 100},
      {[&] { return TARN_CipherInitMAC(cipher, foreign.get(), nullptr); }, 0, 101},
      {[&] { return TARN_CipherUpdate(cipher, nullptr, &length, &byte, 1); }, 0, 101},
      {[&] { return TARN_CipherUpdateMAC(cipher, &byte, 1); }, 0, 101},
      {[&] { return TARN_CipherFinal(cipher, &byte, &length); }, 0, 102},
      {[&] { return TARN_CipherFree(cipher); }, 0, 107},
      {[&] { return TARN_CipherCtrl(cipher, TARN_CIPHER_GET_SBOX, 0); }, -1, 109},
      {[&] { return TARN_CipherGetMode(cipher); }, -1, 110},
      {[&] { return TARN_CipherGetKeyLength(cipher); }, -1, 111},
      {[&] { return TARN_CipherGetBlockLength(cipher); }, -1, 112},
      {[&] { return TARN_CipherGetIVLength(cipher); }, -1, 113},
      {[&] { return TARN_CipherGetMACLength(cipher); }, -1, 114},
      {[&] { return TARN_CipherCloneMAC(cipher) == nullptr ? 0 : 1; }, 0, 115},
  };
  for (const auto& row : calls) {
    EXPECT_EQ(row.call(), row.failed) << row.function;
    EXPECT_EQ(last_error(), 1);
    // The handle check queues its error first, and the called function adds its own after it.
    EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, row.function, 13}}));
  }
  EXPECT_EQ(TARN_CipherFree(nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 35}, {89, 107, 13}}));
  // The refused free must not have released the key, which its owner still has to free when the
  // test ends.
  EXPECT_EQ(TARN_SecretKeyGetLength(foreign.get()), 32) << "the key was left as it was";
}

}  // namespace
}  // namespace tarnwell
