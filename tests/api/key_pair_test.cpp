/*
 * Drives key objects through the C interface: they are generated on the fixture's PSE, encoded,
 * split into halves, written to disk and read back. A refusal is checked by its return value and
 * then by the queue that take_errors empties, mostly with last_error in between, so an entry left
 * behind by one step would show up in a later comparison. Public points are compared as encoding
 * bytes, and signatures are checked by verifying them. Two tests leave the process for their
 * evidence: one asks the GOST engine to print a key, the other signs in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "api/key_fixture.h"
#include "keystore/random/pse_rand.h"
#include "support/child.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

/// A number in hexadecimal as the engine prints it: lower case, without leading zeros.
std::string number_text(std::string hex) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::ranges::transform(hex, hex.begin(), [](unsigned char c) { return std::tolower(c); });
  // A text of zeros only makes find_first_not_of return npos; std::min cuts that to the size, so
  // substr gives an empty string instead of throwing. "00af" becomes "af" and "000" becomes "".
  return hex.substr(std::min(hex.find_first_not_of('0'), hex.size()));
}

using KeyPair = KeyObjectTest;

// The fifth row is the telling one: it asks for the 256-bit algorithm with a 512-bit set, and the
// key reports the 512-bit algorithm and has a point of 129 bytes.
TEST_F(KeyPair, TheSetDecidesTheKeyThatIsMade) {
  struct Case {
    int algorithm;
    int set;
    int reported_algorithm;
    // One leading byte and two coordinates: 1 + 2 * 32 = 65 for a 256-bit set, 1 + 2 * 64 = 129
    // for a 512-bit one.
    int encoding_length;
  };
  const Case cases[] = {
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_SECP256R1, TARN_SIGN_GOSTR3410_2001, 65},
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_B, TARN_SIGN_GOSTR3410_2001, 65},
      {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_CRYPTOPRO_XCHA, TARN_SIGN_GOSTR3410_2012_256, 65},
      {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, TARN_SIGN_GOSTR3410_2012_256, 65},
      {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_512_A, TARN_SIGN_GOSTR3410_2012_512, 129},
      {TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_C, TARN_SIGN_GOSTR3410_2012_512, 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message{} << c.algorithm << ' ' << c.set);
    const Owned<PKEY_CTX> key = generated_key(c.algorithm, c.set, pse.get());
    EXPECT_EQ(TARN_KeyPairGetAlgorithm(key.get()), c.reported_algorithm);
    EXPECT_EQ(TARN_KeyPairGetParameters(key.get()), c.set);
    const Bytes point = encoded_key(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY);
    // Asserted, not expected, because a failed encoding gives no bytes and point[0] below would
    // then be read out of range.
    ASSERT_EQ(std::ssize(point), c.encoding_length);
    EXPECT_EQ(point[0], 0x04);
    EXPECT_EQ(PKEY_CTX_is_private_key(key.get()), 1);
    EXPECT_EQ(PKEY_CTX_is_public_key(key.get()), 1);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// A refused generation must leave the object as empty as it was made, so the algorithm is asked
// for afterwards and has to fail with an entry of its own.
TEST_F(KeyPair, RefusesAnAlgorithmOrSetThatMakesNoKeyAndKeepsNone) {
  struct Case {
    int algorithm;
    int set;
    int reason;
    // Kept apart from the reason in the queue because the two can differ: the last row, with an
    // unknown algorithm, queues reason 16 but sets the last error to 9.
    int last_error;
  };
  const Case cases[] = {
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_TC26_512_A, 13, 13},
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_TC26_256_A, 13, 13},
      {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_SECP256R1, 13, 13},
      {TARN_SIGN_GOSTR3410_2012_256, 17, 13, 13},
      {0x40005, TARN_PARAMS_CRYPTOPRO_A, 16, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message{} << c.algorithm << ' ' << c.set);
    const Owned<PKEY_CTX> key{TARN_KeyPairNew()};
    EXPECT_EQ(TARN_KeyPairGenerate(key.get(), c.algorithm, c.set), 0);
    EXPECT_EQ(last_error(), c.last_error);
    // The queue is emptied here so that the comparison after TARN_KeyPairGetAlgorithm sees that
    // call's entry alone.
    EXPECT_EQ(take_errors(), (Errors{{89, 160, c.reason}}));
    EXPECT_EQ(TARN_KeyPairGetAlgorithm(key.get()), -1);
    EXPECT_EQ(last_error(), 91);
    EXPECT_EQ(take_errors(), (Errors{{89, 165, 14}}));
  }
}

TEST_F(KeyPair, EncodingThreeCarriesThePointOfEncodingTwoForTheGostEngine) {
  // The engine prints the coordinates big-endian; inside the DER they are little-endian (RFC 4491, 2.3.2).
  const std::regex coordinates{R"(X:([0-9A-F]+)\s+Y:([0-9A-F]+))"};
  for (const auto& [algorithm, set] : {std::pair{TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A},
                                       std::pair{TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B},
                                       std::pair{TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_B}}) {
    SCOPED_TRACE(testing::Message{} << algorithm << ' ' << set);
    const Owned<PKEY_CTX> key = generated_key(algorithm, set, pse.get());
    const std::string said{text_of(ask_gost_engine("pkey", "-pubin -inform DER -text -noout",
                                                   encoded_key(key.get(), TARN_ENCODING_PUBLIC_KEY_INFO)))};
    std::smatch found;
    ASSERT_TRUE(std::regex_search(said, found, coordinates)) << said;
    const Bytes point = encoded_key(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY);
    // The division drops the leading byte: 65 / 2 = 32, so X is bytes 1 to 32 and Y is bytes 33 to
    // 64.
    const size_t size = point.size() / 2;
    // Both sides go through number_text, since to_hex keeps the leading zeros of a coordinate
    // while the engine's number may lack them; without it a key whose X starts with a zero byte
    // could fail by chance.
    EXPECT_EQ(number_text(found[1].str()), number_text(to_hex(ByteView{point}.subspan(1, size))));
    EXPECT_EQ(number_text(found[2].str()), number_text(to_hex(ByteView{point}.subspan(1 + size))));
  }
}

TEST_F(KeyPair, CopiesEncodingsOutByTheRule) {
  const Owned<PKEY_CTX> key = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_CRYPTOPRO_A, pse.get());
  int length = 0;
  // The length is read as the room and written as the need: room for 0 bytes is refused, yet the
  // caller learns that 65 are wanted.
  EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), nullptr, &length, TARN_ENCODING_RAW_PUBLIC_KEY), 0);
  EXPECT_EQ(length, 65);
  EXPECT_EQ(last_error(), 90);
  EXPECT_EQ(take_errors(), (Errors{{89, 161, 13}}));

  Bytes room(64, 0xEE);
  EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), room.data(), &length, TARN_ENCODING_PUBLIC_KEY_INFO), 0);
  EXPECT_GT(length, 64);
  EXPECT_EQ(room, Bytes(64, 0xEE)) << "written beyond the room given";
  EXPECT_EQ(last_error(), 90);
  take_errors();

  length = 1000;
  // With enough room stated, a null buffer is no error: the call succeeds and only reports the
  // length, here bringing 1000 down to 65.
  EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), nullptr, &length, TARN_ENCODING_RAW_PUBLIC_KEY), 1);
  EXPECT_EQ(length, 65);
  EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), nullptr, &length, TARN_ENCODING_RAW_PRIVATE_KEY), 1);
  EXPECT_EQ(length, 36);
  EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), nullptr, nullptr, TARN_ENCODING_RAW_PUBLIC_KEY), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 161, 13}}));

  // An encoding number that is not known fails in two layers, so two entries are queued, the inner
  // one first.
  EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), nullptr, &length, 5), 0);
  EXPECT_EQ(last_error(), 20);
  EXPECT_EQ(take_errors(), (Errors{{89, 170, 12}, {89, 161, 12}}));
}

TEST_F(KeyPair, PrivateEncodingsNeedThePse) {
  // No PSE is passed here, unlike in the other tests, so the key exists but its private value
  // cannot be encoded.
  const Owned<PKEY_CTX> key = generated_key(TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A);
  for (const int encoding : {TARN_ENCODING_PRIVATE_KEY, TARN_ENCODING_RAW_PRIVATE_KEY}) {
    EXPECT_EQ(encoded_key(key.get(), encoding), Bytes{});
    EXPECT_EQ(take_errors(), (Errors{{89, 170, 14}, {89, 161, 12}}));
  }
  EXPECT_EQ(TARN_KeyPairWriteRawPrivateKey(key.get()), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 163, 14}}));
}

TEST_F(KeyPair, AKeyWithoutItsPointHasNoPublicEncoding) {
  const Owned<PKEY_CTX> pair = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, pse.get());
  // The raw private encoding holds the private value without the point, which makes it the way to
  // get a key that lacks one.
  const Bytes raw = encoded_key(pair.get(), TARN_ENCODING_RAW_PRIVATE_KEY);
  const Owned<BUFFER> bytes = make_buffer(raw);
  // Encoding 1 read as it stands, before the point is computed from the private value.
  Owned<PKEY> read{ECGOST_read_raw(bytes.get(), PSE_CTX_get_pse(pse.get()), TARN_SIGN_GOSTR3410_2012_256,
                                   TARN_PARAMS_TC26_256_B, static_cast<int>(RawKind::private_key))};
  ASSERT_TRUE(read);
  const Owned<PKEY_CTX> key{TARN_KeyPairNew()};
  // Ownership moves into the key object, and `read` is empty from here on. Placing the key
  // directly avoids the reading functions of the interface, which would fill in the point.
  replace_key(*key, Shared<PKEY>{std::move(read)});
  // The parameter set is known without the point and asking for it queues nothing, so the failures
  // below belong to the public encodings alone.
  EXPECT_EQ(TARN_KeyPairGetParameters(key.get()), TARN_PARAMS_TC26_256_B);
  EXPECT_EQ(take_errors(), Errors{});
  for (const int encoding : {TARN_ENCODING_RAW_PUBLIC_KEY, TARN_ENCODING_PUBLIC_KEY_INFO}) {
    SCOPED_TRACE(encoding);
    EXPECT_EQ(encoded_key(key.get(), encoding), Bytes{});
    EXPECT_EQ(take_errors(), (Errors{{89, 170, 12}, {89, 161, 12}}));
  }
}

TEST_F(KeyPair, SharedObjectsOutliveTheFirstAndTellTheirPair) {
  Owned<PKEY_CTX> key = generated_key(TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, pse.get());
  const Bytes point = encoded_key(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY);
  const Owned<PKEY_CTX> public_key{TARN_KeyPairGetPublicKey(key.get())};
  const Owned<PKEY_CTX> private_key{TARN_KeyPairGetPrivateKey(key.get())};
  ASSERT_TRUE(public_key && private_key);
  // The pointer is released first because TARN_KeyPairFree destroys the object; an Owned still
  // holding it would free it a second time. Both halves must go on working after this.
  EXPECT_EQ(TARN_KeyPairFree(key.release()), 1);

  EXPECT_EQ(encoded_key(public_key.get(), TARN_ENCODING_RAW_PUBLIC_KEY), point);
  EXPECT_EQ(TARN_IsKeyPair(private_key.get(), public_key.get()), 1);
  const Bytes hash(64, 0x5A);
  EXPECT_TRUE(verifies(public_key.get(), hash, signature_by(private_key.get(), hash)));
  EXPECT_EQ(std::ssize(encoded_key(private_key.get(), TARN_ENCODING_RAW_PRIVATE_KEY)), 68)
      << "the PSE goes with the private half";
  EXPECT_EQ(encoded_key(public_key.get(), TARN_ENCODING_RAW_PRIVATE_KEY), Bytes{})
      << "the public half has no PSE";
  // Drops what the refused private encoding of the public half queued, so that the check after the
  // next comparison starts from an empty queue.
  take_errors();

  // Same algorithm and set but another key, so only the key values differ. A mismatch is an
  // ordinary answer, 0 with nothing queued.
  const Owned<PKEY_CTX> other =
      generated_key(TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, pse.get());
  EXPECT_EQ(TARN_IsKeyPair(private_key.get(), other.get()), 0);
  EXPECT_EQ(take_errors(), Errors{});

  // An object without a key answers 0 to both kind queries, hands out no public half and belongs
  // to no pair. Here 0 from TARN_IsKeyPair comes with an error, unlike the plain mismatch above.
  const Owned<PKEY_CTX> empty{TARN_KeyPairNew()};
  EXPECT_EQ(PKEY_CTX_is_private_key(empty.get()), 0);
  EXPECT_EQ(PKEY_CTX_is_public_key(empty.get()), 0);
  EXPECT_EQ(TARN_KeyPairGetPublicKey(empty.get()), nullptr);
  EXPECT_EQ(TARN_IsKeyPair(empty.get(), public_key.get()), 0);
  EXPECT_EQ(TARN_KeyPairGetParameters(empty.get()), -1);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 177, 13}, {89, 175, 13}, {89, 166, 14}}));
}

TEST_F(KeyPair, WritersNeedAPath) {
  // The PSE is given, so the missing path is the only thing that can stop the two private writers.
  const Owned<PKEY_CTX> key = generated_key(TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A, pse.get());
  struct Case {
    int (*write)(PKEY_CTX*);
    int code;
  };
  for (const Case& c : {Case{TARN_KeyPairWritePrivateKey, 162}, Case{TARN_KeyPairWriteRawPrivateKey, 163},
                        Case{TARN_KeyPairWriteRawPublicKey, 164}, Case{TARN_KeyPairWritePublicKey, 167}}) {
    EXPECT_EQ(c.write(key.get()), 0);
    EXPECT_EQ(last_error(), 91);
    EXPECT_EQ(take_errors(), (Errors{{89, c.code, 14}}));
  }
}

TEST_F(KeyPair, AKeyWrittenAsEncodingsZeroAndOneSignsInAnotherProcess) {
  const Bytes hash(32, 0x3C);
  const Owned<PKEY_CTX> key = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A, pse.get());
  // A Sign object made before the export: encoding 0 leaves the shared private value protected.
  const Owned<TARN_SIGN_CTX> early{TARN_SignNew(key.get())};
  ASSERT_TRUE(early);
  const std::string file = directory / "key.der";
  const std::string raw = directory / "key.raw";
  // The path is a property of the object and the writers use whichever was set last, so it is
  // changed between the two exports; otherwise the second would overwrite the first.
  ASSERT_EQ(TARN_PrivateKeySetPath(key.get(), raw.c_str()), 1);
  ASSERT_EQ(TARN_KeyPairWriteRawPrivateKey(key.get()), 1);
  EXPECT_EQ(std::ssize(content_of(raw)), 36);
  ASSERT_EQ(TARN_PrivateKeySetPath(key.get(), file.c_str()), 1);
  ASSERT_EQ(TARN_KeyPairWritePrivateKey(key.get()), 1);
  // The private value held in memory must still be opaque after both exports, because `early`
  // shares it and signs with it next.
  ASSERT_TRUE(key_in<ECGOST>(PKEY_CTX_get_pkey(key.get())->key.get())->is_opaque());

  Bytes signature(64);
  int length = 64;
  ASSERT_EQ(TARN_SignInit(early.get()), 1);
  ASSERT_EQ(TARN_SignDigest(early.get(), hash.data(), 32, signature.data(), &length), 1);
  EXPECT_TRUE(verifies(key.get(), hash, signature));

  // The generator is closed before a child starts; each child opens the PSE anew through read_pse.
  // From here on the parent only encodes the public point and verifies, and does not sign.
  PSE_rand_close();
  const auto read_back = [&](bool is_raw) {
    return in_child_process([&] {
      const Owned<PSE_CTX> opened = read_pse(home);
      const Owned<PKEY_CTX> copy{TARN_PrivateKeyNew()};
      const bool read =
          TARN_PrivateKeySetPSE(copy.get(), opened.get()) &&
          TARN_PrivateKeySetPath(copy.get(), (is_raw ? raw : file).c_str()) &&
          (is_raw ? TARN_PrivateKeyReadRaw(copy.get(), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A)
                  : TARN_PrivateKeyRead(copy.get()));
      if (!read) return std::string{"not read"};
      // The child answers in text: the point in hexadecimal, a space, then the signature.
      return to_hex(encoded_key(copy.get(), TARN_ENCODING_RAW_PUBLIC_KEY)) + ' ' +
             to_hex(signature_by(copy.get(), hash));
    });
  };
  const std::string point = to_hex(encoded_key(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY));
  for (const bool is_raw : {false, true}) {
    SCOPED_TRACE(is_raw ? "encoding 1" : "encoding 0");
    const std::string said = read_back(is_raw).value_or("killed");
    // A child that was killed or could not read the key fails here, before the substr below could
    // run past the end of a short text. A point of 65 bytes takes 130 digits, so the signature
    // starts at 131.
    ASSERT_EQ(said.substr(0, point.size()), point) << said;
    EXPECT_TRUE(verifies(key.get(), hash, from_hex(said.substr(point.size() + 1))));
  }
}

}  // namespace
}  // namespace tarnwell
