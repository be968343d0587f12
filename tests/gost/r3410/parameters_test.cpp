#include "gost/r3410/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gost/curve/modular.h"
#include "gost/r3410/dh.h"
#include "gost/r3410/examples.h"
#include "gost/r3410/generation.h"
#include "support/errors.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

KnownAnswer published(const std::string& section) {
  return known_answers("gost3410-94.txt", section).front();
}

KnownAnswer cryptopro_set(const std::string& name) {
  return published("id-GostR3410-94-CryptoPro-" + name + "-ParamSet");
}

void expect_parameters(const GOSTS& key, const KnownAnswer& expected) {
  SCOPED_TRACE(expected.where);
  EXPECT_EQ(shortest_bytes(key.p), expected.bytes("p"));
  EXPECT_EQ(shortest_bytes(key.q), expected.bytes("q"));
  EXPECT_EQ(shortest_bytes(key.a), expected.bytes("a"));
}

bool is_prime(const BIGNUM* n) { return ::BN_check_prime(n, nullptr, nullptr) == 1; }

void expect_group(const BIGNUM* p, const BIGNUM* q, const BIGNUM* a) {
  EXPECT_TRUE(is_prime(p) && is_prime(q));
  EXPECT_GT(::BN_cmp(a, ::BN_value_one()), 0);
  EXPECT_TRUE(::BN_is_one(Modulo{p}.power(a, q).get()));
}

TEST(R3410Parameters, ThePublishedSetsAreFoundByIdNidAndIndex) {
  int index = 0;
  for (const char* name : {"A", "B", "C", "D", "XchA", "XchB", "XchC"}) {
    const KnownAnswer set = cryptopro_set(name);
    GOSTS by_id;
    ASSERT_EQ(GOSTS_nid2params(&by_id, ParamSetId{3 + index}), 1);
    expect_parameters(by_id, set);

    GOSTS by_nid;
    by_nid.param_nid = static_cast<Nid>(276 + index);
    ASSERT_EQ(CP_R3410_assign_parameters(&by_nid), 1);
    expect_parameters(by_nid, set);

    EXPECT_EQ(to_hex(bytes_at(CP_R3410_get_p_parameter(index), 128)), set.text("p"));
    EXPECT_EQ(to_hex(bytes_at(CP_R3410_get_q_parameter(index), 32)), set.text("q"));
    EXPECT_EQ(to_hex(bytes_at(CP_R3410_get_a_parameter(index), 128)), set.text("a"));
    ++index;
  }
  EXPECT_EQ(CP_R3410_get_q_parameter(7), CP_R3410_get_q_parameter(0));
  EXPECT_EQ(CP_R3410_get_q_parameter(-1), CP_R3410_get_q_parameter(0));

  GOSTS test;
  ASSERT_EQ(GOSTS_nid2params(&test, ParamSetId{10}), 1);
  expect_parameters(test, published("procedure B example"));
}

TEST(R3410Parameters, TheUnpublishedSetsAreSound) {
  const auto number = [](const uint8_t* bytes, int length) {
    return number_from_be(bytes_at(bytes, length));
  };
  expect_group(number(GOSTS_get_p_parameter(), 128).get(), number(GOSTS_get_q_parameter(), 32).get(),
               number(GOSTS_get_a_parameter(), 128).get());
  expect_group(number(DSA_get_p_parameter(), 128).get(), number(DSA_get_q_parameter(), 20).get(),
               number(DSA_get_g_parameter(), 128).get());
  EXPECT_TRUE(is_prime(number(GOSTS_get_dh_p_parameter(), 128).get()));
}

TEST(R3410Parameters, OnlyIncompleteParametersGetTheDefaults) {
  const Owned<GOSTS> key{GOSTS_new()};
  EXPECT_EQ(number_of(key->param_nid), 276);
  EXPECT_EQ(number_of(key->hash_param_nid), 275);
  ASSERT_EQ(R3410_assign_parameters(key.get()), 1);
  ASSERT_EQ(CP_R3410_assign_parameters(key.get()), 1);
  EXPECT_EQ(to_hex(shortest_bytes(key->q)),
            "920b7b8a3f1f6f5195bcb0ab5c83850ee7c088461d8b5daf27308183dac5c6eb");

  key->a.reset();
  key->param_nid = Nid::undef;
  ASSERT_EQ(CP_R3410_assign_parameters(key.get()), 1);
  ASSERT_EQ(R3410_assign_parameters(key.get()), 1);
  expect_parameters(*key, cryptopro_set("A"));
}

TEST(R3410Parameters, EachRecordRefusesTheSetThatIsNotForIt) {
  GOSTS key;
  DH dh;
  for (const int id : {0, 2, 11}) {
    EXPECT_EQ(GOSTS_nid2params(&key, ParamSetId{id}), 0);
    EXPECT_EQ(last_error(), 13);
    EXPECT_EQ(take_errors(), Errors{});
  }
  EXPECT_EQ(DH_nid2params(&dh, ParamSetId{10}), 0);
  EXPECT_EQ(last_error(), 13);

  ASSERT_EQ(DH_nid2params(&dh, ParamSetId{7}), 1);
  EXPECT_EQ(shortest_bytes(dh.q), cryptopro_set("XchA").bytes("q"));
  ASSERT_EQ(DH_nid2params(&dh, ParamSetId{2}), 1);
  EXPECT_FALSE(dh.q);
}

void record_stage(GenerationStage stage, int, void* stages) {
  static_cast<std::string*>(stages)->push_back('0' + number_of(stage));
}

TEST(R3410Generation, ReproducesBothExamplesOfTheStandard) {
  const struct {
    const char* section;
    int p_bits;
    int procedures_a;
    const char* last_stages;
  } examples[] = {{"procedure A example", 512, 1, "011123123"}, {"procedure B example", 1024, 2, "0111123"}};
  for (const auto& example : examples) {
    const KnownAnswer answer = published(example.section);
    std::string stages;
    const Owned<GOSTS> key{R3410_generate_parameters(example.p_bits, 256, answer.number("x0"),
                                                     answer.number("c"), nullptr, record_stage, &stages)};
    ASSERT_TRUE(key);
    expect_parameters(*key, answer);
    EXPECT_EQ(shortest_bytes(key->d), answer.bytes("d"));
    EXPECT_EQ(key->x0, answer.number("x0"));
    EXPECT_EQ(key->c, answer.number("c"));
    EXPECT_EQ(key->p_bits, example.p_bits);
    EXPECT_EQ(key->q_bits, 256);
    EXPECT_TRUE(stages.ends_with(example.last_stages));
    EXPECT_EQ(std::ranges::count(stages, '3'), example.procedures_a + 1);
  }
}

TEST(R3410Generation, TheShortestLengthsWorkFromDrawnSeeds) {
  for (const int p_bits : {510, 1021}) {
    const ScriptedRandom generator{from_hex("000012345678")};
    const Owned<GOSTS> key{R3410_generate_parameters(p_bits, 255, 0, 0, nullptr, nullptr, nullptr)};
    ASSERT_TRUE(key);
    EXPECT_EQ(key->x0, 0x1234);
    EXPECT_EQ(key->c, 0x5679);
    EXPECT_EQ(::BN_num_bits(key->p.get()), p_bits);
    EXPECT_EQ(::BN_num_bits(key->q.get()), 255);
    expect_group(key->p.get(), key->q.get(), key->a.get());
  }
}

TEST(R3410Generation, TheGeneratorComesFromTheTextOfD) {
  const KnownAnswer answer = published("procedure A example");
  std::string p_minus_1 = "0x" + answer.text("p");
  --p_minus_1.back();
  const Owned<BIGNUM> p = number_in(answer, "p");
  const Owned<BIGNUM> a = number_in(answer, "a");

  // d = 2^n gives the example's generator to the power n.
  const std::pair<std::string, int> cases[] = {{"16", 4}, {"128", 7}, {"0x10", 4}, {"1", 1}, {p_minus_1, 1}};
  for (const auto& [text, n] : cases) {
    const Owned<GOSTS> key{R3410_generate_parameters(512, 0, answer.number("x0"), answer.number("c"),
                                                     text.c_str(), nullptr, nullptr)};
    ASSERT_TRUE(key) << text;
    EXPECT_EQ(shortest_bytes(key->a), shortest_bytes(Modulo{p.get()}.power(a.get(), new_number(n).get())))
        << text;
  }
  EXPECT_EQ(R3410_generate_parameters(512, 0, 1, 1, "0xyz", nullptr, nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{65, 100, 3}}));
}

TEST(R3410Generation, OtherLengthsAndAMissingGeneratorFail) {
  const std::pair<int, int> lengths[] = {{509, 255},  {513, 256},  {1020, 256},
                                         {1025, 256}, {1024, 254}, {1024, 257}};
  for (const auto& [p_bits, q_bits] : lengths) {
    std::string stages;
    EXPECT_EQ(R3410_generate_parameters(p_bits, q_bits, 1, 1, nullptr, record_stage, &stages), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{65, 100, 100}, {65, 100, 3}}));
    EXPECT_EQ(stages, "3");
  }
  const ScriptedRandom failing{{}};
  EXPECT_EQ(R3410_generate_parameters(512, 256, 0, 1, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(take_errors().back(), (std::array{65, 100, 3}));
}

}  // namespace
}  // namespace tarnwell
