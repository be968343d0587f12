/*
 * Stores the parts of a PSE as objects on a token, then opens, replaces and erases them through
 * PSE_CTX. The parts begin as files in a scratch directory; writer_of puts them into a context,
 * PSE_CTX_write carries them to the token, and stored() reads them back from the token's control,
 * so that token and files compare as Files. Since an open may use a generator that already runs,
 * tests that want a fresh start call PSE_rand_close first.
 */
#include "keystore/token/pse_method.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "keystore/random/gamma.h"
#include "keystore/random/pse_rand.h"
#include "keystore/token/pse_copy.h"
#include "keystore/token/pse_parts.h"
#include "support/errors.h"
#include "support/gathering.h"
#include "support/scratch.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

class TokenPse : public TokenTest {
 protected:
  Files stored(const TokenObject& pattern = {}) const {
    Files found;
    for (const TokenObject& object : token->objects(pattern)) {
      // A second object with the label makes the part too long.
      found[std::string{text_of(object.at(CKA_LABEL))}] += text_of(object.at(CKA_VALUE));
    }
    return found;
  }

  // With raw_copy the parts are written unopened, so a test may give made-up content or leave some
  // out.
  int write(const Files& given, PseFlag flags = {}) const {
    return PSE_CTX_write(writer_of(given, root, raw_copy | flags).get());
  }

  // Without CKM_GOSTR3410 the token no longer passes for a GOST token, so missing parts are not
  // forgiven. Flags of CKF_LOGIN_REQUIRED alone leave out CKF_RNG, so the token offers no random
  // bytes either.
  void become_plain_storage() const {
    token->withhold({CKM_GOSTR3410});
    token->set_flags(CKF_LOGIN_REQUIRED);
  }

  const std::string root = token.path();
  const ScratchDirectory scratch;
  // Stands between scratch and parts because members are built in order: it needs the directory,
  // and parts reads the files that it makes.
  const Owned<PSE> original = make_pse_at(scratch / "original");
  Files parts = files_in(scratch / "original");
};

TEST_F(TokenPse, OpenWantsOnlyAGeneratorAndTakesItFromTheToken) {
  const Owned<PSE_CTX> ctx = context_at(root);
  EXPECT_STREQ(ctx->method->name, "PSE_CTX pkcs11 method");
  ASSERT_EQ(PSE_CTX_read(ctx.get()), 1);
  EXPECT_EQ(ctx->pse->path, root);
  // A generator is already running, so the open has nothing to fetch.
  EXPECT_EQ(token->calls(), 0);

  PSE_rand_close();
  ASSERT_EQ(PSE_CTX_read(ctx.get()), 1);
  EXPECT_EQ(RAND_get_rand_method(), RAND_gamma());
  EXPECT_TRUE(Owned<BUFFER>{BUFFER_rand(8)});
  // Counted after the eight bytes were drawn: one call serves both the open and the draw.
  EXPECT_EQ(token->calls("C_GenerateRandom"), 1);
  EXPECT_EQ(token->calls("C_Login") + token->calls("C_FindObjectsInit"), 0);
}

TEST_F(TokenPse, TokenWithoutRandomBytesIsOpenedAndItsStateRenewed) {
  // Static, because the callback is a lambda without captures and could not name a local vector.
  static std::vector<int> lock_events;
  const UnattendedGathering gathering;
  become_plain_storage();
  parts.erase("rand.opq");
  ASSERT_EQ(write(parts), 1);
  std::filesystem::create_directory(scratch / "current");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch / "current");

  // The first open has no state to start from, and the second has that of the first.
  std::set<std::string> states;
  for (int open = 0; open < 2; ++open) {
    PSE_rand_close();
    lock_events.clear();
    const Owned<PSE_CTX> ctx = context_at(root);
    PSE_CTX_set_lock_callback(ctx.get(), [](StateAccess event) { lock_events.push_back(number_of(event)); });
    ASSERT_EQ(PSE_CTX_read(ctx.get()), 1);
    EXPECT_EQ(ctx->pse->fingerprint, original->fingerprint);
    EXPECT_EQ(ERR_get_last_token_error(), 0U);
    EXPECT_EQ(take_errors(), Errors{});
    // Still 1 in the second round, which starts from the stored state and gathers nothing.
    EXPECT_EQ(gathering.runs(), 1);
    EXPECT_EQ(lock_events, (std::vector{13, 14}));
    EXPECT_EQ(stored()["rand.opq"].size(), 36U);
    // insert tells of a state seen before, so the second open must have stored a new one.
    EXPECT_TRUE(states.insert(stored()["rand.opq"]).second);
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ(files_in(scratch / "current"), Files{});
}

TEST_F(TokenPse, FailedRenewalRemovesOnlyAGeneratorThatTheOpenStarted) {
  become_plain_storage();
  ASSERT_EQ(write(parts), 1);
  for (const bool ran_before : {true, false}) {
    if (!ran_before) PSE_rand_close();
    const Owned<PSE_CTX> ctx = context_at(root);
    ctx->flags = PseFlag::always_read_parts;
    // The failures are armed only when the lock callback runs, so the calls before it go through,
    // and up to nine in a row fail after it. A lambda without captures cannot use the fixture's
    // member and makes a LoadedToken of its own for the same token.
    PSE_CTX_set_lock_callback(ctx.get(), [](StateAccess) {
      LoadedToken {
        } -> fail_call(1, CKR_DEVICE_ERROR, {}, 9);
    });
    EXPECT_EQ(PSE_CTX_read(ctx.get()), 0);
    token->stop_failing();
    EXPECT_EQ(ERR_check_error({Lib::pkcs11, 172, 33}), 1);
    EXPECT_EQ(generator_runs(), ran_before);
    EXPECT_EQ(stored(), parts);
  }
}

TEST_F(TokenPse, OnlyAGostTokenMayLackThePartsAndNoTokenTheLogin) {
  pin = "wrong pin";
  EXPECT_FALSE(read_at(root, PseFlag::always_read_parts)->pse);
  EXPECT_EQ(take_errors(), (Errors{{81, 126, 106}, {81, 102, 12}, {66, 333, 12}}));
  EXPECT_EQ(write(parts), 0);
  EXPECT_EQ(PSE_CTX_erase(context_at(root).get()), 0);
  CADB_clear_error();

  pin = TokenControl::user_pin;
  EXPECT_TRUE(read_at(root, PseFlag::always_read_parts)->pse);
  EXPECT_EQ(take_errors(), Errors{});
  become_plain_storage();
  EXPECT_FALSE(read_at(root, PseFlag::always_read_parts)->pse);
  EXPECT_EQ(take_errors(), (Errors{{81, 171, 12}, {81, 102, 33}, {66, 333, 12}}));
}

TEST_F(TokenPse, GostTokenForgivesAPartUnlessEveryPartIsWanted) {
  ASSERT_EQ(write(parts), 1);
  for (const PseFlag flags : {PseFlag::none, PseFlag::every_part}) {
    const Owned<PSE_CTX> ctx = writer_of(parts, root, raw_copy | flags);
    token->fail_call(1, CKR_DEVICE_MEMORY, "C_CreateObject");
    EXPECT_EQ(PSE_CTX_write(ctx.get()), flags == PseFlag::none);
    // Forgiving changes the result and the last token error, but the entry in the error queue
    // stays.
    EXPECT_EQ(ERR_get_last_token_error(), flags == PseFlag::none ? CKR_OK : CKR_DEVICE_MEMORY);
    EXPECT_EQ(ERR_check_error({Lib::pkcs11, 169, 33}), 1);
    token->fail_call(1, CKR_DEVICE_ERROR, "C_DestroyObject");
    EXPECT_EQ(PSE_CTX_erase(ctx.get()), flags == PseFlag::none);
    EXPECT_EQ(ERR_check_error({Lib::pkcs11, 168, 12}), 1);
    CADB_clear_error();
  }
  // Erasing starts with mk.db3, so the first C_DestroyObject that fails leaves just this part.
  EXPECT_EQ(stored(), (Files{{"mk.db3", parts["mk.db3"]}}));
  // The second round erases a token that is already empty, which counts as success.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(PSE_CTX_erase(writer_of(parts, root, PseFlag::every_part).get()), 1);
  }
  EXPECT_EQ(stored(), Files{});
  EXPECT_EQ(pkcs11_pse_exists(root.c_str()), 0);
}

TEST_F(TokenPse, EraseGoesOnPastAPartThatResists) {
  // Three parts are left, so the nth C_DestroyObject belongs to in_order[nth - 1]: with nth 2,
  // masks.db3 stays and the other two must go.
  parts.erase("rand.opq");
  const std::string in_order[] = {"mk.db3", "masks.db3", "kek.opq"};
  struct Case {
    PseFlag flags;
    bool is_gost_capable;
    int result;
  };
  for (const auto [flags, is_gost_capable, result] :
       {Case{PseFlag::none, true, 1}, Case{PseFlag::every_part, true, 0}, Case{PseFlag::none, false, 0}}) {
    if (!is_gost_capable) become_plain_storage();
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(testing::Message()
                   << "flags " << number_of(flags) << ", GOST " << is_gost_capable << ", " << nth);
      ASSERT_EQ(write(parts), 1);
      const Owned<PSE_CTX> ctx = context_at(root);
      ctx->flags = flags;
      token->fail_call(nth, CKR_DEVICE_ERROR, "C_DestroyObject");
      EXPECT_EQ(PSE_CTX_erase(ctx.get()), result);
      EXPECT_EQ(ERR_get_last_token_error(), result ? CKR_OK : CKR_DEVICE_ERROR);
      EXPECT_EQ(ERR_check_error({Lib::pkcs11, 170, 12}), 1);
      EXPECT_EQ(ERR_check_error({Lib::pkcs11, 168, 12}), 1);
      CADB_clear_error();
      const std::string& kept = in_order[nth - 1];
      EXPECT_EQ(stored(), (Files{{kept, parts[kept]}}));
    }
  }
}

TEST_F(TokenPse, RawWriteStoresTheGivenPartsAloneAsOnDisk) {
  // As a copy that carries the parts as they are: they are not opened, and need not be all four.
  const auto write_raw = [](const std::string& place, const std::string& name, const std::string& content) {
    const std::map<std::string, decltype(&PSE_CTX_set_kek)> setters = {{"mk.db3", PSE_CTX_set_mkey},
                                                                       {"masks.db3", PSE_CTX_set_masks},
                                                                       {"kek.opq", PSE_CTX_set_kek},
                                                                       {"rand.opq", PSE_CTX_set_rand}};
    const Owned<PSE_CTX> ctx = context_at(place);
    ctx->flags = raw_copy | PseFlag::every_part;
    // This context is never read, so it gets an empty PSE by hand.
    ctx->pse.reset(PSE_new());
    setters.at(name)(ctx.get(), content.data(), static_cast<int>(content.size()));
    return PSE_CTX_write(ctx.get());
  };
  make_pse_at(scratch / "other");
  const std::string directory = scratch / "copy";
  std::filesystem::create_directory(directory);
  for (const std::string& place : {root, directory}) {
    SCOPED_TRACE(place);
    ASSERT_EQ(PSE_CTX_write(writer_of(parts, place, raw_copy).get()), 1);
    // expected starts as the first PSE and takes over one part of the other at a time, so a write
    // that touched the parts not given would show.
    Files expected = parts;
    for (const auto& [name, content] : files_in(scratch / "other")) {
      SCOPED_TRACE(name);
      expected[name] = content;
      ASSERT_EQ(write_raw(place, name, content), 1);
      EXPECT_EQ(place == root ? stored() : files_in(place), expected);
    }
  }
}

TEST_F(TokenPse, MasksUnderAPasswordArePrivateAndReplaceTheClearOnes) {
  const TokenObject is_private{{CKA_PRIVATE, flag_value(true)}};
  ASSERT_EQ(write(parts), 1);
  EXPECT_EQ(stored(is_private), (Files{{"mk.db3", parts["mk.db3"]}}));

  parts["masks.db3"].assign(60, 'm');
  ASSERT_EQ(write(parts), 1);
  // stored() joins the values of objects with the same label, so a clear object left beside the
  // private one would spoil this comparison.
  EXPECT_EQ(stored(), parts);
  EXPECT_TRUE(stored(is_private).contains("masks.db3"));
  EXPECT_EQ(parts_of(*read_at(root, raw_copy)), parts);
}

TEST_F(TokenPse, EachFailingCallOfAWriteIsReportedAndLosesNoPart) {
  int failures = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // Reset, written and logged out again, so that the calls are counted from the same state in
    // each round, with the login among them.
    token->reset();
    ASSERT_EQ(write(parts), 1);
    ASSERT_EQ(CADB_token_logout(root.c_str()), 1);

    token->fail_call(nth);
    const int written = write(parts, PseFlag::every_part);
    // No call failed, so the write takes fewer than nth calls and all of them have been tried.
    if (!token->stop_failing()) break;
    if (written) {
      EXPECT_EQ(stored(), parts);
    } else {
      ++failures;
      EXPECT_EQ(ERR_get_last_token_error(), CKR_DEVICE_ERROR);
      EXPECT_EQ(take_errors().back(), (std::array{66, 334, 12}));
    }
    // Only the closing of a session, of which there are two, and the question whether it is logged in may
    // fail unreported.
    EXPECT_GE(failures, nth - 3);
    EXPECT_LE(token->open_sessions(), 1);  // The one that keeps the login.

    // Whatever the failed write left, a read gets the whole set, and a repeated write leaves no
    // duplicates.
    EXPECT_EQ(parts_of(*read_at(root, raw_copy)), parts);
    EXPECT_EQ(write(parts, PseFlag::every_part), 1);
    EXPECT_EQ(stored(), parts);
  }
  EXPECT_GT(failures, 20);
}

TEST_F(TokenPse, PartsOfATokenAreNotTakenToAnotherPath) {
  ASSERT_EQ(write(parts), 1);
  const Owned<PSE> other = make_pse_at(scratch / "other");
  const Owned<PSE_CTX> ctx = read_at(root, PseFlag::always_read_parts);
  ASSERT_EQ(ctx->pse->fingerprint, original->fingerprint);

  // The context still holds the parts read from the token. With no generator running, the read has
  // to open parts, and those must be the ones at the new path.
  PSE_rand_close();
  PSE_CTX_set_path(ctx.get(), (scratch / "other").c_str(), 0);
  ASSERT_EQ(PSE_CTX_read(ctx.get()), 1);
  EXPECT_EQ(ctx->pse->fingerprint, other->fingerprint);
}

TEST_F(TokenPse, OperationsWaitForTheToken) {
  const Owned<PSE_CTX> ctx = writer_of(parts, root, raw_copy);
  int willing = 0;
  PSE_CTX_set_device_user_data(ctx.get(), &willing);
  PSE_CTX_set_device_callback(ctx.get(), [](const char*, void* user_data) {
    // The token is back in either case; the value returned alone decides whether the operation
    // goes on.
    LoadedToken {
      } -> insert();
    return *static_cast<int*>(user_data);
  });
  for (const auto operation : {PSE_CTX_write, PSE_CTX_read, PSE_CTX_erase}) {
    for (willing = 0; willing < 2; ++willing) {
      token->remove();
      EXPECT_EQ(operation(ctx.get()), willing);
    }
  }
}

}  // namespace
}  // namespace tarnwell
