/*
 * Checks public key objects through the C interface, with published keys from certificates as
 * known answers. A test gives an object its source bytes or path, reads them as a certificate, a
 * SubjectPublicKeyInfo or a raw point, and then asks for the encodings, algorithm and set. A raw
 * read is told the algorithm and set, while the other two find them in the data. Failing reads
 * differ in what they leave behind: a refused certificate removes the key that the object had, a
 * refused raw point leaves it.
 */
#include <gtest/gtest.h>

#include "api/key_object.h"
#include "support/errors.h"
#include "support/known_answers.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "support/tarn_keys.h"

namespace tarnwell {
namespace {

Bytes encoding_of(PKEY_CTX* key, int encoding) {
  return encoded_key(key, encoding, TARN_PublicKeyGetEncoded);
}

// Only hands over the source; the caller picks the read that parses it. Some callers pass
// temporaries that are gone before that read, so this relies on the setter keeping its own copy.
Owned<PKEY_CTX> key_from(ByteView encoded) {
  Owned<PKEY_CTX> key{TARN_PublicKeyNew()};
  EXPECT_EQ(TARN_PublicKeySetEncoded(key.get(), encoded.data(), std::ssize(encoded)), 1);
  return key;
}

/// 04, x, y of a published key.
Bytes point_of(const KnownAnswer& answer) {
  // The marker 04 says that the point is uncompressed; with two coordinates of 32 bytes it has 65.
  // x must come before y.
  Bytes point{0x04};
  for (const char* name : {"public_x", "public_y"}) {
    const Bytes coordinate = answer.bytes(name);
    point.insert(point.end(), coordinate.begin(), coordinate.end());
  }
  return point;
}

const KnownAnswer& certificate(std::string_view section) {
  // Both answers are loaded at the first call and kept until the program ends, so the references
  // handed out stay valid. A section other than "rfc4491" gives the RFC 9215 certificate.
  static const std::vector<KnownAnswer> rfc4491 =
      known_answers("gost-certificates.txt", "rfc4491-4.2-gost-r-34.10-2001");
  static const std::vector<KnownAnswer> rfc9215 =
      known_answers("gost-certificates.txt", "rfc9215-D.2-gost-r-34.10-2012-256-paramSetA");
  return section == "rfc4491" ? rfc4491.front() : rfc9215.front();
}

TEST(PublicKey, TakesThePublishedKeysOfCertificatesAndReadsTheirPointsBack) {
  struct Case {
    const char* section;
    int algorithm;
    int set;
  };
  for (const Case& c : {Case{"rfc4491", TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_XCHA},
                        Case{"rfc9215", TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A}}) {
    SCOPED_TRACE(c.section);
    const KnownAnswer& answer = certificate(c.section);
    const Owned<PKEY_CTX> key = key_from(answer.bytes("certificate"));
    ASSERT_EQ(TARN_PublicKeyReadCertificate(key.get()), 1);
    EXPECT_EQ(encoding_of(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY), point_of(answer));
    EXPECT_EQ(TARN_PublicKeyGetAlgorithm(key.get()), c.algorithm);
    EXPECT_EQ(TARN_PublicKeyGetParameters(key.get()), c.set);

    // The raw point, and the SubjectPublicKeyInfo made of it, come back to the same key.
    const Owned<PKEY_CTX> raw = key_from(point_of(answer));
    ASSERT_EQ(TARN_PublicKeyReadRaw(raw.get(), c.algorithm, c.set), 1);
    // The getter turns the raw point into a SubjectPublicKeyInfo, which is read again. This read
    // is not told the set, so the set checked below must have travelled in the encoding.
    const Owned<PKEY_CTX> info = key_from(encoding_of(raw.get(), TARN_ENCODING_PUBLIC_KEY_INFO));
    ASSERT_EQ(TARN_PublicKeyRead(info.get()), 1);
    EXPECT_EQ(encoding_of(info.get(), TARN_ENCODING_RAW_PUBLIC_KEY), point_of(answer));
    EXPECT_EQ(TARN_PublicKeyGetParameters(info.get()), c.set);
    EXPECT_EQ(TARN_IsKeyPair(key.get(), info.get()), 0) << "a public key is no private half";
    take_errors();
  }
}

TEST(PublicKey, RefusesCertificatesOfOtherKeysAndKeepsNoKey) {
  const Bytes rsa = ask_gost_engine(
      "req", "-x509 -newkey rsa:1024 -nodes -keyout /dev/null -subj /CN=rsa -outform DER", {});
  const Bytes gost94 =
      known_answers("gost-certificates.txt", "rfc4491-4.1-gost-r-34.10-94").front().bytes("certificate");
  for (const Bytes& der : {rsa, gost94}) {
    // The object first gets a good key, so the checks below show that the failed read removed it,
    // and not just that an empty object stayed empty.
    const Owned<PKEY_CTX> key = key_from(point_of(certificate("rfc4491")));
    ASSERT_EQ(TARN_PublicKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_XCHA), 1);
    ASSERT_EQ(TARN_PublicKeySetEncoded(key.get(), der.data(), std::ssize(der)), 1);
    EXPECT_EQ(TARN_PublicKeyReadCertificate(key.get()), 0);
    EXPECT_EQ(take_errors(), (Errors{{89, 303, 16}}));
    EXPECT_EQ(PKEY_CTX_is_public_key(key.get()), 0);
    EXPECT_EQ(TARN_PublicKeyGetAlgorithm(key.get()), -1);
    EXPECT_EQ(last_error(), 91);
    take_errors();
  }
}

TEST(PublicKey, TakesAKeyOfAnotherTypeButKnowsNoIdsForIt) {
  const Bytes rsa_key = ask_gost_engine("genpkey", "-algorithm RSA -pkeyopt rsa_keygen_bits:1024", {});
  const Bytes info = ask_gost_engine("pkey", "-pubout -outform DER", rsa_key);
  const Owned<PKEY_CTX> key = key_from(info);
  ASSERT_EQ(TARN_PublicKeyRead(key.get()), 1);
  // Cleared so that the 0 below says something about the getter: for this key the algorithm gives
  // -1 and names no last error, while the set gives -1 and 12.
  ERR_set_last_error(LastError::none);
  EXPECT_EQ(TARN_PublicKeyGetAlgorithm(key.get()), -1);
  EXPECT_EQ(last_error(), 0);
  EXPECT_EQ(TARN_PublicKeyGetParameters(key.get()), -1);
  EXPECT_EQ(last_error(), 12);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(encoding_of(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY), Bytes{});
  EXPECT_EQ(last_error(), 9);
  EXPECT_EQ(take_errors(), (Errors{{89, 170, 16}, {89, 306, 12}}));
}

TEST(PublicKey, ARawPointMustBeUncompressedOfTheSetsSizeAndOnTheCurve) {
  const Bytes good = point_of(certificate("rfc9215"));
  Bytes infinity = good;
  infinity[0] = 0x00;
  Bytes compressed_marker = good;
  // Only the marker changes, here as in the infinity case; the 65 bytes keep their length, so the
  // size is not the ground for the refusal.
  compressed_marker[0] = 0x02;
  Bytes off_curve = good;
  off_curve.back() ^= 0x01;
  Bytes too_large = good;  // x = p + x', the same residue written out of range.
  // Bytes 1 to 32 are x, so x becomes 2^256 - 1, which is beyond any prime of 256 bits; y stays as
  // it was.
  std::fill(too_large.begin() + 1, too_large.begin() + 33, 0xFF);

  struct Case {
    const char* what;
    Bytes bytes;
    Errors errors;
    int last_error;
  };
  const Case cases[] = {
      {"infinity", infinity, {{89, 171, 12}, {89, 304, 12}}, 0},
      {"02 before x and y", compressed_marker, {{89, 171, 12}, {89, 304, 12}}, 0},
      {"off the curve", off_curve, {{89, 171, 12}, {89, 304, 12}}, 0},
      {"x beyond p", too_large, {{89, 171, 12}, {89, 304, 12}}, 0},
      {"64 bytes", Bytes(good.begin(), good.end() - 1), {{89, 171, 13}, {89, 304, 12}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<PKEY_CTX> key = key_from(good);
    // A good key goes in first, and the setter then changes the source only, so the last check can
    // tell whether the failed read touched the key.
    ASSERT_EQ(TARN_PublicKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A), 1);
    ASSERT_EQ(TARN_PublicKeySetEncoded(key.get(), c.bytes.data(), std::ssize(c.bytes)), 1);
    ERR_set_last_error(LastError::none);
    EXPECT_EQ(TARN_PublicKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A), 0);
    // A 0 in the table stands for 12 here; only the 64-byte case, one short of 65, has a value of
    // its own, 1.
    EXPECT_EQ(last_error(), c.last_error == 0 ? 12 : c.last_error);
    // The curve's own entries, if any, lie beneath.
    const Errors errors = take_errors();
    ASSERT_GE(errors.size(), 2U);
    EXPECT_EQ(Errors(errors.end() - 2, errors.end()), c.errors);
    EXPECT_EQ(encoding_of(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY), good) << "the old key stays";
  }
}

TEST(PublicKey, ARawPointTakesTheTypeThatItsSetGives) {
  // CryptoPro XchA and TC26 256-bit B are the curve of CryptoPro A under other names (RFC 4357, RFC 7836).
  const Bytes point = point_of(certificate("rfc4491"));
  struct Case {
    int algorithm;
    int set;
    int reported_algorithm;
    Errors errors;
  };
  // The set decides the type: with 2012_512 asked for and a 256-bit set, the key is reported as
  // 2012_256. The 2001 algorithm does not go with the TC26 set, reason 16. The 512-bit set needs 1
  // + 64 + 64 = 129 bytes, so the 65 given fail with reason 13.
  const Case cases[] = {
      {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, TARN_SIGN_GOSTR3410_2012_256, {}},
      {TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_256_B, TARN_SIGN_GOSTR3410_2012_256, {}},
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A, TARN_SIGN_GOSTR3410_2001, {}},
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_TC26_256_B, -1, {{89, 171, 16}, {89, 304, 12}}},
      {TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, -1, {{89, 171, 13}, {89, 304, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message{} << c.algorithm << ' ' << c.set);
    const Owned<PKEY_CTX> key = key_from(point);
    // -1 marks the rows whose read must fail; they have no ids to compare.
    EXPECT_EQ(TARN_PublicKeyReadRaw(key.get(), c.algorithm, c.set), c.reported_algorithm == -1 ? 0 : 1);
    EXPECT_EQ(take_errors(), c.errors);
    if (c.reported_algorithm == -1) continue;
    EXPECT_EQ(TARN_PublicKeyGetAlgorithm(key.get()), c.reported_algorithm);
    EXPECT_EQ(TARN_PublicKeyGetParameters(key.get()), c.set);
  }
}

TEST(PublicKey, TheRawReaderOfGostR341094KeysTakesYAndItsSet) {
  const Bytes y =
      known_answers("gost-certificates.txt", "rfc4491-4.1-gost-r-34.10-94").front().bytes("public_y");
  const Owned<BUFFER> bytes = make_buffer(y);
  // The third argument picks the set: 3 gives a key of type gost3410_94 with the parameters
  // gost3410_94_a, while 1, further down, gives the type r3410.
  const Owned<PKEY> read{R3410_read_raw(bytes.get(), nullptr, 3, static_cast<int>(RawKind::public_key))};
  ASSERT_TRUE(read);
  EXPECT_EQ(read->type, Nid::gost3410_94);
  EXPECT_EQ(read->bits, 1024);
  EXPECT_EQ(key_in<GOSTS>(read->key.get())->param_nid, Nid::gost3410_94_a);
  const Owned<PKEY_CTX> key{TARN_PublicKeyNew()};
  // Puts the key into the object without a TARN read, so that the getters can be tried on it: its
  // raw encoding is y alone, with no marker before it, and it has no algorithm id.
  replace_key(*key,
              Shared<PKEY>{R3410_read_raw(bytes.get(), nullptr, 1, static_cast<int>(RawKind::public_key))});
  EXPECT_EQ(PKEY_CTX_get_pkey(key.get())->type, Nid::r3410);
  EXPECT_EQ(PKEY_CTX_is_public_key(key.get()), 1);
  EXPECT_EQ(encoding_of(key.get(), TARN_ENCODING_RAW_PUBLIC_KEY), y) << "y big-endian in 128 bytes";
  EXPECT_EQ(TARN_PublicKeyGetAlgorithm(key.get()), -1);
  EXPECT_EQ(take_errors(), Errors{});

  struct Case {
    const char* what;
    size_t size;
    int set;
    int kind;
    int last_error;  // -1: none named
  };
  const Case cases[] = {
      {"35 bytes of a private key", 35, 3, static_cast<int>(RawKind::private_key), 1},
      {"127 bytes of y", 127, 3, static_cast<int>(RawKind::public_key), 1},
      {"set 2", 128, 2, static_cast<int>(RawKind::public_key), 13},
      {"set 10", 128, 10, static_cast<int>(RawKind::public_key), 13},
      {"kind 3", 128, 3, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes the front of the 128 bytes of y, so the size in a row may not go beyond 128.
    const Owned<BUFFER> part = make_buffer(ByteView{y}.first(c.size));
    ERR_set_last_error(LastError::none);
    EXPECT_EQ(R3410_read_raw(part.get(), nullptr, c.set, c.kind), nullptr);
    if (c.last_error != -1) {
      EXPECT_EQ(last_error(), c.last_error);
    }
    EXPECT_EQ(take_errors(), (Errors{{89, 172, 13}}));
  }
}

TEST(PublicKey, ReadsNeedASourceAndWritesAPath) {
  const Owned<PKEY_CTX> key{TARN_PublicKeyNew()};
  EXPECT_EQ(TARN_PublicKeyRead(key.get()), 0);
  EXPECT_EQ(TARN_PublicKeyReadCertificate(key.get()), 0);
  // The unknown algorithm is refused first: the object has no source here either, yet the reason
  // is 16 and not 14.
  EXPECT_EQ(TARN_PublicKeyReadRaw(key.get(), 0x40005, TARN_PARAMS_CRYPTOPRO_A), 0);
  EXPECT_EQ(last_error(), 9);
  EXPECT_EQ(take_errors(), (Errors{{89, 305, 14}, {89, 303, 14}, {89, 304, 16}}));

  const Bytes point = point_of(certificate("rfc4491"));
  EXPECT_EQ(TARN_PublicKeySetEncoded(key.get(), point.data(), -1), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 302, 13}}));

  ASSERT_EQ(TARN_PublicKeySetEncoded(key.get(), point.data(), std::ssize(point)), 1);
  ASSERT_EQ(TARN_PublicKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_XCHA), 1);
  EXPECT_EQ(TARN_PublicKeyWrite(key.get()), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(TARN_PublicKeyGetEncoded(key.get(), nullptr, nullptr, TARN_ENCODING_PRIVATE_KEY), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 308, 14}, {89, 306, 13}}));

  ScratchDirectory directory;
  const std::string raw = directory / "key.raw";
  const std::string info = directory / "key.der";
  // The path is set anew before each write, so the two forms go to two files; the raw one holds
  // the bare point and nothing else.
  ASSERT_EQ(TARN_PublicKeySetPath(key.get(), raw.c_str()), 1);
  ASSERT_EQ(TARN_PublicKeyWriteRaw(key.get()), 1);
  ASSERT_EQ(TARN_PublicKeySetPath(key.get(), info.c_str()), 1);
  ASSERT_EQ(TARN_PublicKeyWrite(key.get()), 1);
  const std::string written = content_of(raw);
  EXPECT_EQ(Bytes(written.begin(), written.end()), point);

  const Owned<PKEY_CTX> from_file{TARN_PublicKeyNew()};
  ASSERT_EQ(TARN_PublicKeySetPath(from_file.get(), info.c_str()), 1);
  ASSERT_EQ(TARN_PublicKeyRead(from_file.get()), 1);
  EXPECT_EQ(encoding_of(from_file.get(), TARN_ENCODING_RAW_PUBLIC_KEY), point);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
