/*
 * Checks the digest records one by one: their identifiers, block sizes, byte order and values, and
 * then how digest and HMAC contexts behave when they are restarted, copied, damaged or finished
 * twice. Expected values come from known answers, the GOSTH functions and the openssl command.
 * Most cases go through helpers that return a hexadecimal string or "failed", so values and
 * refusals are compared in the same way.
 */
#include <gtest/gtest.h>

#include "gost/evp/digests.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "support/errors.h"
#include "support/known_answers.h"
#include "support/random.h"
#include "support/scratch.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

/// A message and its digest in the usual order.
struct Sample {
  Bytes message;
  Bytes digest;

  // Returns a new sample, so one source can serve the records of both byte orders.
  Sample with_reversed_digest() const { return {message, reversed(digest)}; }
};

// Without an S-box name the first answer of the section is taken. Finding none throws, so a
// missing sample fails the test instead of leaving a row unchecked.
Sample first_sample(const char* section, const char* field, const char* sbox = nullptr) {
  for (const KnownAnswer& answer : known_answers("hashes.txt", section)) {
    if (sbox == nullptr || answer.text("sbox") == sbox) return {answer.bytes("message"), answer.bytes(field)};
  }
  throw std::out_of_range{"no such sample"};
}

/// Nothing is published for our own S-box; the hash beneath is pinned by its own tests.
Sample own_sbox_sample() {
  // Nothing is fed between init and final, so this is the digest of the empty message.
  Sample sample{{}, Bytes(32)};
  const Owned<GOSTH> hash{GOSTH_new()};
  EXPECT_TRUE(GOSTH_init(hash.get(), nullptr, GOSTH_get_sbox()) &&
              GOSTH_final(hash.get(), sample.digest.data()));
  // GOSTH_final gives the opposite of the order a Sample promises, so its bytes are turned round
  // here. Rows that reverse the sample again expect them exactly as GOSTH_final wrote them.
  return sample.with_reversed_digest();
}

TEST(GostDigests, HaveTheirIdentifiersAndByteOrder) {
  const Sample own = own_sbox_sample();
  const Sample test = first_sample("gost94", "digest", "hash-test");
  const Sample cp = first_sample("gost94", "digest", "hash-cryptopro");
  const Sample s256 = first_sample("streebog", "digest256");
  const Sample s512 = first_sample("streebog", "digest512");
  // The dummy records take a finished hash as their message and hand it back, so message and
  // expected digest are the same bytes.
  const Sample ready32{s256.digest, s256.digest};
  const Sample ready64{s512.digest, s512.digest};

  const struct {
    const EVP_MD* digest;
    std::array<int, 5> numbers;  // Type, signature, block size and the two key types.
    // An empty digest marks a record that cannot hash, as in the last row, and the result must
    // then be "failed".
    Sample sample;
  } rows[] = {
      {EVP_rus_hash(), {176, 178, 32, 177, 178}, own.with_reversed_digest()},
      {EVP_rus_hash_test(), {176, 178, 32, 177, 178}, test.with_reversed_digest()},
      {EVP_r3410(), {178, 178, 32, 177, 178}, own.with_reversed_digest()},
      {EVP_cp_r3411_94(), {288, 274, 32, 272, 274}, cp.with_reversed_digest()},
      {EVP_cp_r3411_94_invert(), {288, 288, 32, 272, 274}, cp},
      {EVP_cp_r3410_94(), {274, 274, 32, 272, 274}, cp.with_reversed_digest()},
      {EVP_cp_r3410_94_invert(), {274, 274, 32, 272, 274}, cp},
      {EVP_ecgost(), {182, 182, 32, 181, 182}, own.with_reversed_digest()},
      {EVP_ecgost_tls(), {0, 182, 32, 181, 182}, own.with_reversed_digest()},
      {EVP_cp_r3410_2001(), {273, 273, 32, 271, 273}, cp.with_reversed_digest()},
      {EVP_cp_r3410_2001_invert(), {273, 273, 32, 271, 273}, cp},
      {EVP_cp_r3410_2001_dummy(), {273, 273, 32, 271, 273}, ready32},
      {EVP_tc26_gost3411_2012_256(), {391, 0, 64, 0, 0}, s256},
      {EVP_tc26_gost3411_2012_256_invert(), {391, 394, 64, 388, 394}, s256.with_reversed_digest()},
      {EVP_tc26_gost3410_2012_256(), {391, 394, 64, 388, 394}, s256.with_reversed_digest()},
      {EVP_tc26_gost3410_2012_256_dummy(), {391, 394, 64, 388, 394}, ready32},
      {EVP_tc26_gost3411_2012_512(), {392, 0, 64, 0, 0}, s512},
      {EVP_tc26_gost3411_2012_512_invert(), {392, 395, 64, 389, 395}, s512.with_reversed_digest()},
      {EVP_tc26_gost3410_2012_512(), {392, 395, 64, 389, 395}, s512.with_reversed_digest()},
      {EVP_tc26_gost3410_2012_512_dummy(), {392, 395, 64, 389, 395}, ready64},
      {EVP_cp_gost28147_mac(), {290, 0, 1, 272, 274}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(&row - rows);
    const EVP_MD& digest = *row.digest;
    // All five numbers are compared as one array, so a mismatch prints them together.
    EXPECT_EQ(row.numbers,
              (std::array{number_of(digest.type), number_of(digest.pkey_type), digest.block_size,
                          number_of(digest.required_pkey_type[0]), number_of(digest.required_pkey_type[1])}));
    EXPECT_EQ(hex_digest(&digest, row.sample.message),
              row.sample.digest.empty() ? "failed" : to_hex(row.sample.digest));
  }
}

TEST(GostDigests, PassThroughCutsPadsAndOverwrites) {
  const Bytes long_hash = TestRandom{}.bytes(70);
  // The second value is the byte that fills up a hash that is too short; it is 1 for one of the
  // three records.
  for (const auto& [digest, padding] : {std::pair{EVP_cp_r3410_2001_dummy(), 0},
                                        {EVP_tc26_gost3410_2012_256_dummy(), 1},
                                        {EVP_tc26_gost3410_2012_512_dummy(), 0}}) {
    // Of the 70 bytes only the first md_size count, 32 or 64 depending on the record.
    Bytes expected(long_hash.begin(), long_hash.begin() + digest->md_size);
    EXPECT_EQ(hex_digest(digest, long_hash), to_hex(expected));

    EVP_MD_CTX context;
    // Each update replaces the value before it. If the second were appended, the result would
    // begin with "first" and not with the 20 bytes of the hash.
    ASSERT_TRUE(EVP_DigestInit(&context, digest) && EVP_DigestUpdate(&context, "first", 5) &&
                EVP_DigestUpdate(&context, long_hash.data(), 20));
    // Bytes 20 up to md_size were not supplied and must hold the padding value.
    std::fill(expected.begin() + 20, expected.end(), padding);
    EXPECT_EQ(final_of(context), to_hex(expected));
  }
}

TEST(StandardDigests, AgreeWithOpenssl) {
  const Bytes message = TestRandom{}.bytes(300);
  const std::pair<const EVP_MD*, std::string> rows[] = {
      {EVP_md5(), "md5"},       {EVP_sha1(), "sha1"},          {EVP_dss1(), "sha1"},
      {EVP_sha224(), "sha224"}, {EVP_sha256(), "sha256"},      {EVP_sha384(), "sha384"},
      {EVP_sha512(), "sha512"}, {EVP_ripemd160(), "ripemd160"}};
  for (const auto& [digest, name] : rows) {
    const std::string command = "openssl dgst -binary -" + name;
    EXPECT_EQ(hex_digest(digest, message), to_hex(bytes_of(output_of(command, text_of(message))))) << name;
    // The HMAC key is the text "key" on both sides.
    EXPECT_EQ(hex_hmac(digest, bytes_of("key"), message),
              to_hex(bytes_of(output_of(command + " -hmac key", text_of(message)))))
        << name;
  }
}

TEST(DigestContext, CarriesOnUnderAnotherRecordOfTheSameHashOnly) {
  const auto finished_as = [](const EVP_MD* first, const EVP_MD* second) {
    EVP_MD_CTX context;
    EXPECT_TRUE(EVP_DigestInit(&context, first) && EVP_DigestUpdate(&context, "abc", 3));
    // Only the record changes here, with no new init, so the final meets a state that the first
    // record set up.
    context.digest = second;
    return final_of(context);
  };
  // The two records of each pair run the same hash, so the state fits. The result must be what the
  // second record gives by itself, including its byte order.
  for (const auto& [hash, signing] : {std::pair{EVP_tc26_gost3411_2012_256(), EVP_tc26_gost3410_2012_256()},
                                      {EVP_cp_r3411_94(), EVP_cp_r3410_2001()},
                                      {EVP_sha1(), EVP_dss1()}}) {
    EXPECT_EQ(finished_as(hash, signing), hex_digest(signing, bytes_of("abc")));
  }
  // The state belongs to a different hash from the one the new record names, so the final has to
  // refuse it.
  EXPECT_EQ(finished_as(EVP_sha1(), EVP_tc26_gost3410_2012_256()), "failed");
  EXPECT_EQ(finished_as(EVP_tc26_gost3411_2012_512(), EVP_tc26_gost3410_2012_256()), "failed");
  EXPECT_EQ(finished_as(EVP_sha512(), EVP_dss1()), "failed");
}

TEST(DigestContext, StaysFailedUntilTheNextInit) {
  EVP_MD_CTX context;
  EXPECT_FALSE(EVP_DigestInit(&context, EVP_cp_gost28147_mac()));
  EXPECT_EQ(last_error(), 1);
  // An update of no bytes succeeds on a working context, as shown below, so this failure comes
  // from the failed init.
  EXPECT_FALSE(EVP_DigestUpdate(&context, nullptr, 0));
  EXPECT_EQ(final_of(context), "failed");

  ASSERT_TRUE(EVP_DigestInit(&context, EVP_cp_r3411_94()));
  EXPECT_TRUE(EVP_DigestUpdate(&context, nullptr, 0));
  // A null pointer is accepted only with length 0. This refusal spoils the context, so the valid
  // update after it and the final fail too.
  EXPECT_FALSE(EVP_DigestUpdate(&context, nullptr, 1));
  EXPECT_FALSE(EVP_DigestUpdate(&context, "a", 1));
  EXPECT_EQ(final_of(context), "failed");

  ASSERT_TRUE(EVP_DigestInit(&context, EVP_cp_r3411_94()));
  // The first final gives the value and uses the context up; the second has nothing left to
  // finish.
  EXPECT_NE(final_of(context), "failed");
  EXPECT_EQ(final_of(context), "failed");

  // Clears the errors of the earlier refusals, so the list below holds just the one from the copy.
  CADB_clear_error();
  EVP_MD_CTX copy;
  EXPECT_FALSE(EVP_MD_CTX_copy(&copy, &context));
  EXPECT_EQ(take_errors(), (Errors{{6, 102, 108}}));
}

TEST(DigestContext, GivesNothingWhileTheHashFailsItsSelfTest) {
  const StoppedClock clock;
  const Bytes message(32);
  {
    const DamagedTable damage{crypto_pro_hash_sbox};
    // The dummy record, which only passes a finished hash through, must fail with the hash it
    // stands for.
    for (const EVP_MD* digest : {EVP_cp_r3411_94(), EVP_cp_r3410_2001_dummy()}) {
      EXPECT_EQ(hex_digest(digest, message), "failed");
      EXPECT_EQ(take_errors().back(), (std::array{73, 106, 11}));
      EXPECT_EQ(hex_hmac(digest, message, message), "failed");
    }
  }
  // The table has been restored at the end of the block, and a step of the clock lets the self
  // test run again and succeed.
  clock.advance(1);
  EXPECT_NE(hex_digest(EVP_cp_r3411_94(), message), "failed");
}

TEST(Hmac, ReproducesTheKnownAnswers) {
  for (const KnownAnswer& answer : known_answers("hashes.txt", "hmac")) {
    SCOPED_TRACE(answer.where);
    const Bytes key = answer.bytes("key"), message = answer.bytes("message");
    EXPECT_EQ(hex_hmac(EVP_tc26_gost3411_2012_256(), key, message), answer.text("hmac_streebog256"));
    EXPECT_EQ(hex_hmac(EVP_tc26_gost3411_2012_512(), key, message), answer.text("hmac_streebog512"));
    // The known answers are in the usual byte order, which for this hash is what the invert record
    // gives.
    EXPECT_EQ(hex_hmac(EVP_cp_r3411_94_invert(), key, message), answer.text("hmac_gost94"));
  }
}

TEST(Hmac, KeepsItsKeyForARestartButNotPastAFinalOrAFailure) {
  const EVP_MD* digest = EVP_tc26_gost3411_2012_256();
  HMAC_CTX context, copy;
  ASSERT_TRUE(HMAC_Init(&context, "key", 3, digest) && HMAC_Update(&context, "dropped", 7));
  // A null key and null digest restart the HMAC with those of the earlier init, and what was fed
  // so far is forgotten.
  ASSERT_TRUE(HMAC_Init(&context, nullptr, 0, nullptr) && HMAC_Update(&context, "kept", 4));
  EXPECT_EQ(final_of(context), hex_hmac(digest, bytes_of("key"), bytes_of("kept")));
  // After the final the context can be neither copied nor restarted, since the key does not
  // outlast it.
  EXPECT_FALSE(HMAC_copy(&copy, &context));
  EXPECT_FALSE(HMAC_Init(&context, nullptr, 0, nullptr));

  ASSERT_TRUE(HMAC_Init(&context, "key", 3, digest));
  // A failed init ends the earlier key as well, so the context cannot carry on with the old
  // digest.
  EXPECT_FALSE(HMAC_Init(&context, "key", 3, EVP_cp_gost28147_mac()));
  EXPECT_FALSE(HMAC_Update(&context, "a", 1));
  EXPECT_EQ(final_of(context), "failed");
}

}  // namespace
}  // namespace tarnwell
