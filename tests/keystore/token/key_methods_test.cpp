/*
 * Takes key pairs through generation, import, writing and reading back on a token whose calls can
 * be made to fail, and compares what the token then stores with what was asked for. A pair comes
 * from generated() and gets its id in write(), or a software key goes to write() together with an
 * id; read() then finds the pair by that id. The errors taken from the queue are mostly compared
 * as whole lists, so a step that is meant to fail has its errors taken or cleared before the next
 * comparison.
 */
#include "keystore/token/key/context_method.h"

#include <functional>
#include <latch>
#include <thread>

#include "keystore/token/templates.h"
#include "keystore/token/token_keys.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// A key in memory, made of the values that a known answer gives.
Owned<EVP_PKEY> software_key_of(const KnownAnswer& answer) {
  // The public half is parsed first, because it creates the key structure that the private number
  // is then put into.
  Owned<EVP_PKEY> key = key_in_public_info(to_hex(answer.bytes("public_key_info")));
  // The known answer has the private value in the order of the token's CKA_VALUE, while
  // MaskedNumber is built from the reverse. The key owns the number from here on.
  key_in<ECGOST>(key.get())->d.reset(new MaskedNumber{reversed(answer.bytes("private_value"))});
  return key;
}

TEST_F(TokenKeys, GeneratedPairsAreWrittenAndSignWhenReadBack) {
  // With undef both 256-bit algorithms end up on gost3410_2001_a, so only the third row shows that
  // a set asked for with a 256-bit key is honoured.
  const std::tuple<Nid, Nid, Nid> cases[] = {
      // Algorithm, the set asked for, and the set made.
      {Nid::gost3410_2001, Nid::undef, Nid::gost3410_2001_a},
      {Nid::gost3410_2012_256, Nid::undef, Nid::gost3410_2001_a},
      {Nid::gost3410_2012_256, Nid::gost3410_2012_256_a, Nid::gost3410_2012_256_a},
      {Nid::gost3410_2012_512, Nid::gost3410_2012_512_b, Nid::gost3410_2012_512_b}};
  for (const auto& [algorithm, asked, made] : cases) {
    // Two rows share an algorithm and two share undef, so it takes both numbers to keep the ids
    // apart.
    const std::string id = std::to_string(number_of(algorithm)) + '-' + std::to_string(number_of(asked));
    SCOPED_TRACE(id);
    const Owned<PKEY_CTX> generation = generated(id, algorithm, asked);
    ASSERT_TRUE(generation && write(generation));
    EXPECT_FALSE(write(generation));  // It has the id already.
    EXPECT_EQ(take_errors(), (Errors{{81, 139, 12}}));

    const Owned<PKEY_CTX> public_key = read(id, KeyContextFlag::public_key_only);
    const Owned<PKEY_CTX> private_key = read(id);
    ASSERT_TRUE(record_of(public_key) && record_of(private_key));
    // A comparison of keys can also give a negative result, which would count as true, so the test
    // asks for exactly 1.
    EXPECT_EQ(EVP_PKEY_cmp(record_of(public_key), record_of(generation)), 1);
    EXPECT_EQ(record_of(public_key)->type, algorithm);
    EXPECT_EQ(key_in<ECGOST>(record_of(public_key))->param_nid, made);

    // A signature is two numbers of the curve's size, and the hash is as long as one of them: 64 /
    // 2 = 32 bytes for a 256-bit key, 128 / 2 = 64 for a 512-bit one.
    const Bytes hash = TestRandom{}.bytes(EVP_PKEY_size(record_of(public_key)) / 2);
    // The context that made the pair has to go on signing after the write, just like one that is
    // read afresh.
    for (const EVP_PKEY* signer : {record_of(generation), record_of(private_key)}) {
      EXPECT_TRUE(verifies(record_of(public_key), hash, sign(signer, hash)));
    }
    const TokenObject labels[] = {{{CKA_ID, text_value(id)}, {CKA_LABEL, text_value(private_key_label)}},
                                  {{CKA_ID, text_value(id)}, {CKA_LABEL, text_value(public_key_label)}}};
    for (const TokenObject& pattern : labels) EXPECT_EQ(token->objects(pattern).size(), 1U);
  }
  // Four cases leave eight objects; a temporary half that stayed behind would raise the count.
  EXPECT_EQ(token->objects().size(), 2 * std::size(cases));
}

// Read as hexadecimal, the id 31 is the single byte 0x31, which is the character 1. An id decoded
// that way would land on the entry "1".
TEST_F(TokenKeys, AKeyWrittenTo31LeavesTheEntry1) {
  const std::vector<KnownAnswer> answers = token_answers();
  const std::function<bool()> writes[] = {[&] { return write(generated("31")); },
                                          [&] { return write("31", software_key_of(answers[2]).get()); }};
  for (const auto& write_31 : writes) {
    token->reset();
    import_key_pair("1", answers[1]);
    ASSERT_TRUE(write_31());
    EXPECT_EQ(stored_ids(CKO_PRIVATE_KEY), (Ids{"1", "31"}));
    EXPECT_EQ(stored_ids(CKO_PUBLIC_KEY), (Ids{"1", "31"}));
  }
}

TEST_F(TokenKeys, AnImportedPairHoldsTheValuesOfTheKnownAnswers) {
  const KnownAnswer identifiers = known_answers("pkcs11-gost.txt", "object identifiers").front();
  for (const KnownAnswer& answer : token_answers()) {
    SCOPED_TRACE(answer.where);
    ASSERT_TRUE(write(answer.where, software_key_of(answer).get()));
    // The search names the id alone and so returns both halves. The loop below relies on the
    // private one coming first.
    const std::vector<TokenObject> pair = token->objects({{CKA_ID, text_value(answer.where)}});
    ASSERT_EQ(pair.size(), 2U);

    // A 2001 key without a cipher set gets the default one, and others none.
    const bool is_2001 = answer.text("digest_parameters") == identifiers.text("digest_94_cryptopro");
    const Bytes cipher = is_2001 ? identifiers.bytes("cipher_cryptopro_a") : Bytes{};
    for (const auto& [key, value] : {std::pair{pair[0], "private_value"}, {pair[1], "public_value"}}) {
      EXPECT_EQ(key.at(CKA_VALUE), answer.bytes(value));
      EXPECT_EQ(key.at(CKA_GOSTR3410_PARAMS), answer.bytes("curve"));
      EXPECT_EQ(key.at(CKA_GOSTR3411_PARAMS), answer.bytes("digest_parameters"));
      // A missing cipher set and an empty one count alike here, so a key that should have none
      // passes in either form.
      EXPECT_EQ(key.contains(CKA_GOST28147_PARAMS) ? key.at(CKA_GOST28147_PARAMS) : Bytes{}, cipher);
    }
  }
}

TEST_F(TokenKeys, AnImportThatFailsLeavesThePairAtTheIdWhole) {
  const std::vector<KnownAnswer> answers = token_answers();
  const Owned<EVP_PKEY> key = software_key_of(answers[1]);
  // The pair at "x" belongs to another key than the one imported below, so a half that was
  // replaced would show in the comparison with the objects from before.
  import_key_pair("x", answers[3]);
  const std::vector<TokenObject> before = token->objects();

  // The token cannot sign with the key, or fails to make its private or its public half.
  const std::tuple<std::vector<CK_MECHANISM_TYPE>, int, Errors> cases[] = {
      {{CKM_GOSTR3410}, 0, {{81, 153, 12}, {81, 139, 12}}},
      {{}, 1, {{81, 148, 12}, {81, 151, 12}, {81, 153, 12}, {81, 139, 12}}},
      {{}, 2, {{81, 148, 12}, {81, 152, 12}, {81, 153, 12}, {81, 139, 12}}}};
  for (const auto& [withheld, failing_creation, errors] : cases) {
    SCOPED_TRACE(failing_creation);
    token->withhold(withheld);
    // Zero sets no failing call, as the withheld mechanism alone stops that import. One and two
    // choose the C_CreateObject call for the private and for the public half.
    if (failing_creation != 0) token->fail_call(failing_creation, CKR_DEVICE_MEMORY, "C_CreateObject");
    EXPECT_FALSE(write("x", key.get()));
    // Tells whether the failure that was set has really been reached; a write that gave up earlier
    // would otherwise pass for this case.
    EXPECT_EQ(token->stop_failing(), failing_creation != 0);
    EXPECT_EQ(take_errors(), errors);
    EXPECT_EQ(token->objects(), before);
  }
  token->withhold({});
  // The same import now goes through, so it was the set obstacles that stopped it above. It
  // replaces the old pair, which leaves two objects and not four.
  EXPECT_TRUE(write("x", key.get()));
  EXPECT_EQ(EVP_PKEY_cmp(record_of(read("x", KeyContextFlag::public_key_only)), key.get()), 1);
  EXPECT_EQ(token->objects().size(), 2U);
}

TEST_F(TokenKeys, AnImportReusesOnlyAPublicKeyThatNoPairHolds) {
  const KnownAnswer answer = token_answers()[1];
  import_key_pair("other", answer);
  // The last object is the public half of "other". Its copy has the value that the import needs,
  // but no private key shares its id.
  TokenObject lone = token->objects().back();
  lone[CKA_ID] = text_value("lone");
  lone[CKA_LABEL] = text_value("left behind");
  token->store(lone);

  ASSERT_TRUE(write("x", software_key_of(answer).get()));
  // "lone" is gone from the ids because its object became the public half of "x", while "other"
  // keeps its own public key although the value is the same.
  EXPECT_EQ(stored_ids(CKO_PRIVATE_KEY), (Ids{"other", "x"}));
  EXPECT_EQ(stored_ids(CKO_PUBLIC_KEY), (Ids{"other", "x"}));
  EXPECT_EQ(token->objects({{CKA_ID, text_value("x")}, {CKA_LABEL, text_value(public_key_label)}}).size(),
            1U);
}

TEST_F(TokenKeys, TwoGenerationsAtOnceNeverShareAPair) {
  // A pair that has not been written goes with the next generation.
  const Owned<PKEY_CTX> first = generated("first");
  const Owned<PKEY_CTX> second = generated("second");
  ASSERT_TRUE(first && second);
  // The second generation has taken the first pair away, so nothing is left that could get the id
  // "first".
  EXPECT_FALSE(write(first));
  EXPECT_EQ(take_errors(), (Errors{{81, 133, 12}, {81, 139, 12}}));
  EXPECT_TRUE(write(second));
  EXPECT_EQ(stored_ids(CKO_PRIVATE_KEY), Ids{"second"});
  EXPECT_EQ(stored_ids(CKO_PUBLIC_KEY), Ids{"second"});

  // Each thread writes its pair to ids of its own.
  constexpr int threads = 8;
  constexpr int generations = 64;
  std::vector<Owned<PKEY_CTX>> written(generations);
  // Holds the threads back until all eight are there, so that their generations overlap.
  std::latch start{threads};
  {
    // Each jthread joins when the vector goes at the end of this block, so the results below are
    // read only after the last write.
    std::vector<std::jthread> running;
    for (int first_id = 0; first_id < threads; ++first_id) {
      running.emplace_back([&, first_id] {
        start.arrive_and_wait();
        // Thread 3 takes the ids 3, 11, 19 and so on up to 59. No id falls to two threads, so each
        // element of written has a single writer and needs no lock.
        for (int id = first_id; id < generations; id += threads) {
          Owned<PKEY_CTX> generation = generated(std::to_string(id));
          // A write may fail here because another thread's generation took the pair away. Only the
          // generations that were written are kept, and the others are checked for leaving
          // nothing.
          if (write(generation)) written[id] = std::move(generation);
        }
      });
    }
  }
  const Bytes hash(32, 0x5A);
  size_t pairs = 1;  // "second"
  for (int id = 0; id < generations; ++id) {
    SCOPED_TRACE(id);
    const std::vector<TokenObject> pair = token->objects({{CKA_ID, text_value(std::to_string(id))}});
    if (!written[id]) {
      EXPECT_TRUE(pair.empty());
      continue;
    }
    ++pairs;
    EXPECT_EQ(pair.size(), 2U);
    const Owned<PKEY_CTX> public_key = read(std::to_string(id), KeyContextFlag::public_key_only);
    EXPECT_EQ(EVP_PKEY_cmp(record_of(public_key), record_of(written[id])), 1);
    // The private key read from the token signs and the generation's own record verifies, so
    // halves of two different pairs under one id would be found out.
    EXPECT_TRUE(verifies(record_of(written[id]), hash, sign(record_of(read(std::to_string(id))), hash)));
  }
  // At least one thread must have succeeded, or the loop would have checked nothing but empty ids.
  EXPECT_GT(pairs, 1U);
  EXPECT_EQ(token->objects().size(), 2 * pairs);
}

TEST_F(TokenKeys, SignAgainOnceTheTokenIsBackAndNeverWithAnotherKey) {
  import_key_pair("key", token_answers()[1]);
  const Owned<PKEY_CTX> ctx = read("key");
  const Owned<PKEY_CTX> public_key = read("key", KeyContextFlag::public_key_only);
  const Bytes hash(32, 0x5A);
  const auto signs = [&] { return verifies(record_of(public_key), hash, sign(record_of(ctx), hash)); };
  ASSERT_TRUE(signs());

  token->remove();
  EXPECT_FALSE(signs());
  // The errors of the absent token are dropped here, so that the exact lists expected further down
  // hold only what the other token causes.
  CADB_clear_error();
  token->insert();
  EXPECT_TRUE(signs());
  // One request came from the first signature and one from the signature after the return, since
  // the login went with the token.
  EXPECT_EQ(pin_requests, 2);

  // The spare token holds another key under the same id.
  token->swap();
  const Owned<PKEY_CTX> impostor = generated("key");
  ASSERT_TRUE(impostor && write(impostor));
  const int signatures = token->calls("C_Sign");
  // The second attempt shows that the first refusal did not leave the context bound to the other
  // key. The unchanged count of C_Sign shows that both ended before the token signed anything.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_TRUE(sign(record_of(ctx), hash).empty());
    EXPECT_EQ(take_errors(), (Errors{{81, 140, 12}, {81, 141, 12}}));
  }
  EXPECT_EQ(token->calls("C_Sign"), signatures);

  token->swap();
  EXPECT_TRUE(signs());
}

TEST_F(TokenKeys, AnUnwrittenPairIsFoundAgainByItsLabels) {
  // With a second pair on the token, a search that took whichever key came first could sign with
  // the wrong one.
  import_key_pair("other", token_answers()[1]);
  const Owned<PKEY_CTX> generation = generated("new");
  ASSERT_TRUE(generation);
  // The pair has no id of its own choosing yet, and the sessions end with the removal, so the
  // signature below has to look the key up anew.
  token->remove();
  token->insert();

  const Bytes hash(32, 0x5A);
  EXPECT_TRUE(verifies(record_of(generation), hash, sign(record_of(generation), hash)));
  ASSERT_TRUE(write(generation));
  EXPECT_EQ(stored_ids(CKO_PRIVATE_KEY), (Ids{"other", "new"}));
  EXPECT_EQ(stored_ids(CKO_PUBLIC_KEY), (Ids{"other", "new"}));
}

TEST_F(TokenKeys, AMissingParameterSetLeavesNoTokenErrorToHideAFailure) {
  import_key_pair("whole", token_answers()[1]);
  for (TokenObject key : token->objects()) {
    key.erase(CKA_GOSTR3411_PARAMS);
    key[CKA_ID] = text_value("bare");
    token->store(key);
  }
  // The token's mechanisms are asked for after the attributes that the key lacks: for the key's edition of
  // the standard, and for what it may do.
  for (const int failing : {0, 1, 2}) {
    SCOPED_TRACE(failing);
    if (failing != 0) token->fail_call(failing, CKR_DEVICE_ERROR, "C_GetMechanismList");
    const Owned<PKEY_CTX> ctx = read("bare");
    EXPECT_EQ(token->stop_failing(), failing != 0);
    // The attribute that the key lacks must leave CKR_OK when nothing else goes wrong, and must
    // not stand in for the device error when something does.
    EXPECT_EQ(ERR_get_last_token_error(), failing != 0 ? CKR_DEVICE_ERROR : CKR_OK);
    if (failing != 0) {
      EXPECT_FALSE(record_of(ctx));
    } else {
      ASSERT_TRUE(record_of(ctx));
      EXPECT_EQ(record_of(ctx)->type, Nid::gost3410_2012_256);
      EXPECT_EQ(key_in<ECGOST>(record_of(ctx))->hash_param_nid, Nid::gost3411_2012_256);
    }
    CADB_clear_error();
  }
}

TEST_F(TokenKeys, EachFailingCallOfAGenerationIsReportedAndLosesNoKey) {
  int failures = 0;
  // The loop has no bound of its own: it ends at the first run that finishes before its nth call,
  // when stop_failing() finds the failure unused.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    token->reset();
    ASSERT_TRUE(write(generated("key")));
    const Owned<PKEY_CTX> old_key = read("key", KeyContextFlag::public_key_only);
    const int sessions = token->open_sessions();

    token->fail_call(nth);
    Owned<PKEY_CTX> generation = generated("key");
    const bool is_written = generation && write(generation);
    if (!token->stop_failing()) break;
    if (!is_written) {
      ++failures;
      EXPECT_EQ(ERR_get_last_token_error(), CKR_DEVICE_ERROR);
      const Errors errors = take_errors();
      ASSERT_FALSE(errors.empty());
      // The last error names the outermost step, which is the generation or the write, depending
      // on how far the run got.
      EXPECT_TRUE(errors.back() == (std::array{81, 104, 12}) || errors.back() == (std::array{81, 139, 12}));
    }
    const Owned<PKEY_CTX> stored = read("key", KeyContextFlag::public_key_only);
    // Whatever call failed, the id must hold a complete public key, either the new one or the one
    // from before.
    EXPECT_EQ(EVP_PKEY_cmp(record_of(stored), record_of(is_written ? generation : old_key)), 1);
    // Only the closing of a session, the question whether it is logged in, and the destruction of the old
    // public key once the new pair has the id may fail unreported. That key then stays under "key.old".
    EXPECT_GE(failures, nth - 3);
    // The context is released before the count, so that a session it still holds is not taken for
    // a leak.
    generation.reset();
    EXPECT_LE(token->open_sessions(), sessions);

    // The next generation has to work in spite of what the failure left, and to clear it away: one
    // pair under the id and no temporary label.
    const Owned<PKEY_CTX> next = generated("key");
    ASSERT_TRUE(write(next));
    EXPECT_EQ(EVP_PKEY_cmp(record_of(read("key", KeyContextFlag::public_key_only)), record_of(next)), 1);
    EXPECT_EQ(token->objects({{CKA_ID, text_value("key")}}).size(), 2U);
    EXPECT_TRUE(token->objects({{CKA_LABEL, text_value(temporary_private_key_label)}}).empty());
  }
  // Fails if the loop ended early, in which case most of the checks above would never have run.
  EXPECT_GT(failures, 50);
}

}  // namespace
}  // namespace tarnwell
