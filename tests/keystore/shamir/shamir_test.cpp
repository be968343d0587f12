/*
 * Splits a secret into encoded parameters and points, then rebuilds it in a second state made from
 * those encodings alone. The helpers carry that path: Sharing plays the side that deals, holding
 * feeds points to a fresh reader state, and recover asks that state for the secret, with empty
 * bytes standing for a refusal. Refusals are also checked through the error queue, which
 * take_errors reads and empties, so a test must drain it before it compares the errors of a later
 * step. The random method is process-wide and has to be installed before a sharing is made.
 */
#include <gtest/gtest.h>

#include "frame/asn1/values.h"
#include "gost/evp/standard_digests.h"
#include "keystore/random/congruential.h"
#include "keystore/shamir/records.h"
#include "keystore/shamir/shared_secret.h"
#include "ossl/number.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/random.h"

namespace tarnwell {
namespace {

using State = Owned<SHAMIR_SHARED_SECRET>;

/// Empty for null.
Bytes taken(BUFFER* result) {
  // Takes ownership first, so the buffer is released once its bytes are copied out.
  const Owned<BUFFER> buffer{result};
  return buffer ? Bytes{buffer->data, buffer->data + buffer->length} : Bytes{};
}

State read_params(ByteView der) { return State{SHARED_SECRET_read_params(der.data(), der.size())}; }

int read_point(const State& state, ByteView der) {
  return SHARED_SECRET_read_point(state.get(), der.data(), der.size());
}

// A refused point is reported as a failure but the state is still returned, so the caller goes on
// with fewer points than it asked for.
State holding(ByteView params, const std::vector<Bytes>& points) {
  State state = read_params(params);
  for (const Bytes& point : points) EXPECT_EQ(read_point(state, point), 1);
  return state;
}

Bytes recover(ByteView params, const std::vector<Bytes>& points) {
  return taken(SHARED_SECRET_get_secret(holding(params, points).get()));
}

// Deals five points whatever the threshold is, so thresholds up to 5 can be met from `points`.
struct Sharing {
  Sharing(const uint8_t* secret, int length, int threshold)
      : state{SHARED_SECRET_init(secret, length, threshold)},
        params{taken(SHARED_SECRET_get_params(state.get()))} {
    for (int i = 0; i < 5; ++i) points.push_back(taken(SHARED_SECRET_get_point(state.get())));
  }

  // Must stay declared before `params`: members are initialised in declaration order, and the
  // initializer of `params` reads this state.
  State state;
  Bytes params;
  std::vector<Bytes> points;
};

class Shamir : public testing::Test {
 protected:
  // Runs before every test, so a test may end with RAND_cleanup() without harming the next one.
  Shamir() { RAND_set_rand_method(RAND_crand()); }

  Sharing three_of_five() const { return {secret.data(), 32, 3}; }

  const Bytes secret = TestRandom{}.bytes(32);
};

TEST_F(Shamir, AnyThreePointsOfFiveRecoverAndNoTwoDo) {
  const auto [state, params, points] = three_of_five();
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < i; ++j) {
      // Two points are one short of the threshold. The two entries this leaves are drained before
      // the inner loop.
      EXPECT_EQ(recover(params, {points[i], points[j]}), Bytes{});
      EXPECT_EQ(take_errors(), (Errors{{76, 109, 12}, {66, 229, 12}}));
      // With k < j < i each of the ten triples comes up once. They are handed over out of order,
      // for example points 2, 1, 4 for i = 4, j = 2, k = 1, since the order must not matter.
      for (int k = 0; k < j; ++k) EXPECT_EQ(recover(params, {points[j], points[k], points[i]}), secret);
    }
  }
  EXPECT_EQ(taken(SHARED_SECRET_get_secret(state.get())), Bytes{}) << "the sharing side holds no points";

  const State lowered = holding(params, {points[0], points[1]});
  // Gets past the count of points. A line through two points of a quadratic meets zero at another
  // value than the secret, so the check value has to turn the result down.
  lowered->threshold = 2;
  EXPECT_EQ(taken(SHARED_SECRET_get_secret(lowered.get())), Bytes{}) << "the polynomial is no straight line";
}

TEST_F(Shamir, TakesSecretsOf8To32BytesThatAreNotZero) {
  Bytes small(33);
  // Seven leading zero bytes at each length used below: recovery must give back the full length,
  // not just the significant bytes.
  small[7] = 1;
  // Thresholds 0 and 1 are accepted too, and two points are enough to open the sharing in all
  // three cases.
  for (const auto& [length, threshold] : {std::pair{8, 0}, {16, 1}, {32, 2}}) {
    const auto [state, params, points] = Sharing{small.data(), length, threshold};
    // One bit more than the secret has, 257 bits for 32 bytes, so a secret of that length is below
    // the prime whatever its value.
    EXPECT_EQ(::BN_num_bits(state->prime.get()), 8 * length + 1);
    EXPECT_EQ(recover(params, {points[0], points[1]}), Bytes(&small[0], &small[length]));
  }
  // A null secret makes the library choose one. Its value is unknown here, so just the length can
  // be compared.
  const Sharing random{nullptr, 20, 5};
  EXPECT_EQ(recover(random.params, random.points).size(), 20U);

  EXPECT_EQ(SHARED_SECRET_init(secret.data(), 7, 2), nullptr);
  EXPECT_EQ(SHARED_SECRET_init(small.data(), 33, 2), nullptr);
  // These are bytes 8 to 15 of `small`, all zero. The two calls before it fail on length, one byte
  // below and one above the range, and all three report the same error.
  EXPECT_EQ(SHARED_SECRET_init(&small[8], 8, 2), nullptr);
  EXPECT_EQ(take_errors(), Errors(3, {66, 224, 12}));

  // Comes last, because no sharing can be made in this test afterwards.
  RAND_cleanup();
  EXPECT_EQ(SHARED_SECRET_init(secret.data(), 32, 2), nullptr) << "no generator";
}

TEST_F(Shamir, AWrongValueIsNeitherGivenNorPublished) {
  const auto [state, params, points] = three_of_five();
  Bytes changed_params = params;
  // The encoding ends with the check value, so the numbers still parse and five good points still
  // fail to produce an accepted secret.
  changed_params.back() ^= 1;
  Bytes changed_point = points[2];
  changed_point.back() ^= 1;

  EXPECT_EQ(recover(changed_params, points), Bytes{});
  // The changed byte is the end of y, so the point is well formed and is taken in. The mistake
  // shows when the secret is computed, and the parameters are then withheld as well.
  const State misled = holding(params, {points[0], points[1], changed_point});
  EXPECT_EQ(SHARED_SECRET_get_secret(misled.get()), nullptr);
  EXPECT_EQ(SHARED_SECRET_get_params(misled.get()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 229, 12}, {66, 229, 12}, {76, 116, 12}, {66, 225, 12}}));

  // The three good points come first and fill the threshold. With the changed point among the
  // first three the result would be refused, as above.
  EXPECT_EQ(recover(params, {points[0], points[1], points[3], changed_point}), secret)
      << "a fourth is ignored";
}

TEST_F(Shamir, EnoughHoldersCanCarryOnTheSharing) {
  const auto [state, params, points] = three_of_five();
  // Two points do not fix the polynomial, so no further point can be computed from them.
  const State holders = holding(params, {points[0], points[1]});
  EXPECT_EQ(SHARED_SECRET_get_point(holders.get()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{76, 108, 12}, {66, 227, 12}}));

  ASSERT_EQ(read_point(holders, points[2]), 1);
  // The new point lies on the same polynomial as the dealer's, so it combines with two points
  // these holders have not seen.
  EXPECT_EQ(recover(params, {taken(SHARED_SECRET_get_point(holders.get())), points[3], points[4]}), secret);

  // A state rebuilt from points gives its parameters after get_secret has succeeded, not before.
  // The next two calls show the order that works.
  EXPECT_EQ(SHARED_SECRET_get_params(holders.get()), nullptr);
  EXPECT_EQ(taken(SHARED_SECRET_get_secret(holders.get())), secret);
  EXPECT_EQ(taken(SHARED_SECRET_get_params(holders.get())), params);
}

TEST_F(Shamir, AgreesWithJava) {
  const auto [state, params, points] = three_of_five();
  // Exactly the size of a 257-bit prime, so BN_bn2bin fills it with no gap at the end.
  Bytes prime(33);
  ::BN_bn2bin(state->prime.get(), prime.data());
  const auto answers = ask_bouncy_castle({
      {"Shamir.recover", to_hex(params), to_hex(points[4]) + to_hex(points[0]) + to_hex(points[2])},
      {"Shamir.parameters", to_hex(prime), to_hex(secret), "1.2.840.113549.2.7"},
      {"Shamir.parameters", to_hex(prime), to_hex(secret), "1.2.643.7.1.1.4.1"},
      {"Shamir.parameters", to_hex(prime), to_hex(secret), "1.2.840.113549.2.9"},
  });
  EXPECT_EQ(answers[0], secret);
  // The other side computes parameters for the same prime and secret under three check algorithms.
  // Our points fit them unchanged, because the algorithm affects the check value and not the
  // polynomial.
  EXPECT_EQ(recover(answers[1], points), secret);
  EXPECT_EQ(recover(answers[2], points), secret);
  EXPECT_EQ(recover(answers[3], points), Bytes{}) << "SHA-256 is no check algorithm";

  const Owned<SHAMIR_SHARED_SECRET_PARAMS> ours{SHAMIR_SHARED_SECRET_PARAMS_to_asn1(state.get(), EVP_sha1())};
  Bytes der(i2d_SHAMIR_SHARED_SECRET_PARAMS(ours.get(), nullptr));
  // The encoder moves this pointer past what it writes, hence a copy. The null call before it
  // returns the length alone.
  uint8_t* out = der.data();
  i2d_SHAMIR_SHARED_SECRET_PARAMS(ours.get(), &out);
  EXPECT_EQ(der, answers[1]);
  EXPECT_EQ(number_of(read_params(params)->check_algorithm), 180);
}

// The digits are the raw content octets, so non-minimal and negative numbers can be written: "ff"
// is -1.
Der integer(std::string_view hex) { return der_element(tag::integer, from_hex(hex)); }

Der params_of(std::string_view prime, std::string_view threshold, std::string_view bits) {
  return der_sequence({integer("00"), integer(prime), integer(threshold), integer(bits),
                       der_sequence({der_oid(Nid::hmac_sha1), der_null()}),
                       der_element(tag::octet_string, Bytes(20))});
}

Der point_of(std::string_view x, std::string_view y) {
  return der_sequence({integer("00"), integer(x), integer(y)});
}

TEST_F(Shamir, RefusesHostileParameters) {
  const Errors malformed{{13, 111, 4}, {66, 226, 12}};
  const Errors out_of_range{{66, 226, 12}};
  // Prime 0x65 is 101 and 0x40 is 64 bits, the least accepted; 0x3f and 0x101 fall just outside 64
  // to 256. The threshold may reach 0x7fffffff but not 2^31. Two values look harmless if cut
  // short: 2^64 + 3 would become 3, and 2^32 + 64 would become 64. The leading 9b makes that prime
  // -101, and the long one is 2^257 + 1, a bit too long.
  const std::pair<Der, Errors> cases[] = {
      {params_of("65", "7fffffff", "40"), {}},
      {params_of("65", "0080000000", "40"), out_of_range},
      {params_of("65", "010000000000000003", "40"), out_of_range},
      {params_of("65", "ff", "40"), malformed},
      {params_of("65", "01", "40"), {{76, 106, 12}, {66, 226, 12}}},
      {params_of("65", "02", "3f"), out_of_range},
      {params_of("65", "02", "0101"), out_of_range},
      {params_of("65", "02", "0100000040"), out_of_range},
      {params_of("02", "02", "40"), out_of_range},
      {params_of("9b", "02", "40"), malformed},
      {params_of("02" + std::string(63, '0') + "1", "02", "40"), out_of_range},
      {point_of("01", "02"), malformed},
  };
  for (const auto& [der, errors] : cases) {
    SCOPED_TRACE(to_hex(der));
    EXPECT_EQ(read_params(der) != nullptr, errors.empty());
    EXPECT_EQ(take_errors(), errors);
  }

  const Der whole = params_of("65", "02", "40");
  // Stops before the whole encoding, so each proper prefix is tried, the empty one included.
  for (auto end = whole.begin(); end != whole.end(); ++end) {
    EXPECT_EQ(read_params(Bytes{whole.begin(), end}), nullptr);
  }
}

TEST_F(Shamir, RefusesHostilePoints) {
  // The modulus is 15. Reading does not test that it is prime, which the end of this test relies
  // on.
  const State state = read_params(params_of("0f", "02", "40"));
  ASSERT_EQ(read_point(state, point_of("01", "00")), 1);

  const Errors malformed{{13, 113, 4}, {66, 228, 12}};
  const Errors refused{{76, 107, 12}, {76, 108, 12}, {66, 228, 12}};
  // Refused are x = 0, where the secret itself lies, x or y equal to the modulus, and x = 1, which
  // the state already holds.
  const std::pair<Der, Errors> cases[] = {
      {point_of("00", "01"), refused},          {point_of("0f", "01"), refused},
      {point_of("02", "0f"), refused},          {point_of("01", "05"), refused},
      {point_of("ff", "01"), malformed},        {point_of("02", "ff"), malformed},
      {params_of("02", "02", "40"), malformed},
  };
  for (const auto& [der, errors] : cases) {
    SCOPED_TRACE(to_hex(der));
    EXPECT_EQ(read_point(state, der), 0);
    EXPECT_EQ(take_errors(), errors);
  }
  // Goes past the decoder, which would have stopped a negative x earlier.
  EXPECT_EQ(SHAMIR_SHARED_SECRET_add_point(state.get(), number_from_hex("-2").get(), ::BN_value_one()), 0);
  take_errors();

  // 4 - 1 has no inverse modulo 15.
  ASSERT_EQ(read_point(state, point_of("04", "01")), 1);
  EXPECT_EQ(SHARED_SECRET_get_secret(state.get()), nullptr);
  // The first entry is the innermost reason; callers add theirs behind it.
  EXPECT_EQ(take_errors().front(), (std::array{76, 105, 12}));
  EXPECT_EQ(SHARED_SECRET_get_point(state.get()), nullptr);
  EXPECT_EQ(take_errors().front(), (std::array{76, 102, 12}));
}

NumberArray numbers(std::initializer_list<BN_ULONG> values) {
  NumberArray array;
  for (const BN_ULONG value : values) array.push_back(new_number(value));
  return array;
}

TEST(GaussianElimination, ExchangesRowsForAPivot) {
  NumberMatrix matrix;
  // The rows read 2y + z = 2, 3z = 10 and 4x + y + 5z = 2 modulo 11. Column one has its sole
  // non-zero entry in the last row, and swapping that row up leaves 0, 0, 3 in second place, so
  // column two needs an exchange as well. The answer 2, 3, 7 checks out: 8 + 3 + 35 = 46, which is
  // 2 modulo 11.
  matrix.push_back(numbers({0, 2, 1}));
  matrix.push_back(numbers({0, 0, 3}));
  matrix.push_back(numbers({4, 1, 5}));
  NumberArray solution;
  ASSERT_EQ(BN_gaussian_elimination(3, new_number(11).get(), numbers({2, 10, 2}), solution, matrix), 1);
  EXPECT_EQ(::BN_get_word(solution[0].get()), 2U);
  EXPECT_EQ(::BN_get_word(solution[1].get()), 3U);
  EXPECT_EQ(::BN_get_word(solution[2].get()), 7U);
}

}  // namespace
}  // namespace tarnwell
