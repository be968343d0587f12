/*
 * Follows a key through its context: generated in memory, written to a file, and read back from a
 * path, a buffer or the directory of a PSE. The helpers build contexts and reduce keys to PKCS #8
 * in hexadecimal, so most tests compare strings to see whether a key survived. The fixture gives
 * each test its own scratch directory with a fresh PSE. Around that path the tests place other
 * processes, disk faults, passwords, a PSE on a token and several threads, and check which key
 * remains in the file and which in the context.
 */
#include "keystore/key/context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "gost/evp/gost_digests.h"
#include "gost/key/sign.h"
#include "keystore/random/pse_rand.h"
#include "support/child.h"
#include "support/disk_faults.h"
#include "support/key_records.h"
#include "support/peers.h"
#include "support/pse_directory.h"

namespace tarnwell {
namespace {

// Without a path, a later read finds the key through the PSE. Callers pass the pointer of a
// temporary, as in context_for(open_pse_at(home).get()), so the context has to hold a reference of
// its own.
Owned<PKEY_CTX> context_for(PSE* pse, const char* path = nullptr) {
  Owned<PKEY_CTX> ctx{PKEY_CTX_new()};
  PKEY_CTX_set_path(ctx.get(), path);
  PKEY_CTX_set_PSE(ctx.get(), pse);
  return ctx;
}

// The pointer is borrowed from the context, which must hold a key: with none, PKEY_CTX_get_pkey
// gives null and this would dereference it.
EVP_PKEY* key_of(const Owned<PKEY_CTX>& ctx) { return PKEY_CTX_get_pkey(ctx.get())->key.get(); }

/// The key as PKCS #8 in hexadecimal; empty on failure.
std::string read(const Owned<PKEY_CTX>& ctx) { return PKEY_CTX_read(ctx.get()) ? pkcs8_of(key_of(ctx)) : ""; }

bool write(const Owned<PKEY_CTX>& ctx) { return PKEY_CTX_write(ctx.get(), Format::der, KeyForm::pkcs8); }

// The key exists only in memory until write() is called. Failure throws, because the fatal
// assertions of GoogleTest work only in functions that return void.
Owned<PKEY_CTX> with_new_key(PSE* pse, const std::string& path, int algorithm = 388, int set = 283) {
  Owned<PKEY_CTX> ctx = context_for(pse, path.c_str());
  if (!PKEY_CTX_generate_key_pair(ctx.get(), Nid{algorithm}, Nid{set})) throw std::runtime_error{"no key"};
  return ctx;
}

// The order of the members matters: home needs directory, and pse needs home. Destruction runs
// backwards, so the PSE goes before its directory does.
class KeyContext : public testing::Test {
 protected:
  ScratchDirectory directory;
  const std::string home = directory / "pse";
  const std::string key_path = home + "/keys/00000001.key";
  Owned<PSE> pse = make_pse_at(home);
};

TEST_F(KeyContext, AKeyThatOneProcessStoresSignsInAnotherForTheGostEngine) {
  struct Algorithm {
    int type;
    const EVP_MD* digest;
    std::string option;
    std::vector<int> sets;
  };
  const Algorithm algorithms[] = {
      {271, EVP_cp_r3410_2001(), "-md_gost94", {283, 284, 285, 286, 287}},
      {388, EVP_tc26_gost3410_2012_256(), "-md_gost12_256", {283, 284, 285, 286, 287, 419, 422, 423, 424}},
      {389, EVP_tc26_gost3410_2012_512(), "-md_gost12_512", {407, 408, 420}}};
  const ByteView message = bytes_of("message");
  // The parent gives up its PSE and random generator first, so each child works with a PSE it has
  // opened from the disk.
  pse.reset();
  PSE_rand_close();

  for (const Algorithm& algorithm : algorithms) {
    for (const int set : algorithm.sets) {
      SCOPED_TRACE(testing::Message{} << algorithm.type << ' ' << set);
      // The first child stores the key and hands back only its public half, in hexadecimal.
      const auto public_info = in_child_process([&] {
        const Owned<PKEY_CTX> ctx = with_new_key(open_pse_at(home).get(), key_path, algorithm.type, set);
        return write(ctx) ? public_info_of(key_of(ctx)) : "";
      });
      const auto signature = in_child_process([&] {
        // No path is given here: the second child has to find the key through the PSE alone.
        const Owned<PKEY_CTX> ctx = context_for(open_pse_at(home).get());
        EVP_MD_CTX hashing;
        // Room for the longest signature: 128 bytes with a 512-bit key, against 64 with a 256-bit
        // one. The result is cut to length, which stays 0 if a step fails.
        Bytes bytes(128);
        int length = 0;
        if (PKEY_CTX_read(ctx.get()) && EVP_SignInit(&hashing, algorithm.digest) &&
            EVP_SignUpdate(&hashing, message.data(), message.size())) {
          EVP_SignFinal(&hashing, bytes.data(), &length, key_of(ctx));
        }
        return std::string{text_of(bytes).substr(0, length)};
      });

      const std::string options = algorithm.option + " -keyform DER -verify " +
                                  directory.write("public", text_of(from_hex(public_info.value()))) +
                                  " -signature " + directory.write("signature", signature.value());
      EXPECT_EQ(text_of(ask_gost_engine("dgst", options, message)), "Verified OK\n");
      // One set per algorithm is enough to show that the engine does refuse: it gets 6 of the 7
      // bytes that were signed.
      if (set == algorithm.sets.back()) {
        EXPECT_ANY_THROW(ask_gost_engine("dgst", options, message.first(6)));
      }
    }
  }
}

TEST_F(KeyContext, AKeyFileIsPrivateAndOfNoUseWithoutItsPse) {
  const Owned<PKEY_CTX> ctx = with_new_key(pse.get(), key_path);
  // With an empty mask, the permissions found below are those the code asks for, not what the mask
  // left over. The mask is restored before the assertion, which could leave the test early.
  const mode_t mask = ::umask(0);
  const bool written = write(ctx);
  ::umask(mask);
  ASSERT_TRUE(written);

  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(key_path).permissions(), perms{0600});
  EXPECT_EQ(std::filesystem::status(home + "/keys").permissions(), perms{0700});
  // Permissions changed by hand have to survive the next write, although it replaces the contents.
  std::filesystem::permissions(key_path, perms{0640});
  ASSERT_TRUE(write(ctx));
  EXPECT_EQ(std::filesystem::status(key_path).permissions(), perms{0640});

  const Owned<PKEY_CTX> without = context_for(nullptr, key_path.c_str());
  ASSERT_EQ(PKEY_CTX_read(without.get()), 1);
  // Without a PSE the read succeeds, but the key it gives is opaque. With a foreign PSE, below, it
  // fails altogether.
  EXPECT_TRUE(key_in<ECGOST>(key_of(without))->is_opaque());
  EXPECT_EQ(read(context_for(make_pse_at(directory / "other").get(), key_path.c_str())), "");
}

TEST_F(KeyContext, NoFaultOfTheDiskAndNoKillLosesTheStoredKey) {
  const Owned<PKEY_CTX> old_key = with_new_key(pse.get(), key_path);
  // Both keys have the same path, but only the old one is stored. The new one waits in memory for
  // the faulty writes.
  const Owned<PKEY_CTX> new_key = with_new_key(pse.get(), key_path);
  const std::string old_pkcs8 = pkcs8_of(key_of(old_key));
  const std::string new_pkcs8 = pkcs8_of(key_of(new_key));
  ASSERT_TRUE(write(old_key));
  const Files before = files_in(home);

  for (const Fault fault : {Fault::fails_once, Fault::keeps_failing, Fault::kills}) {
    int old_ones = 0;
    // Runs after each disturbed write. The write must report failure and leave the key in memory
    // untouched, and the disk must still offer the old key or the new one whole.
    const auto check = [&](bool succeeded) {
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(pkcs8_of(key_of(new_key)), new_pkcs8);
      // After a single failure the disk works again, so the write has to clean up and leave all
      // files as they were. A dead process or a disk that keeps failing cannot be held to that.
      if (fault == Fault::fails_once) {
        EXPECT_EQ(take_errors(), (Errors{{66, 367, 12}, {66, 367, 66}}));
        EXPECT_EQ(files_in(home), before);
      }
      if (read(context_for(open_pse_at(home).get())) == old_pkcs8) {
        ++old_ones;
        return;
      }
      // Past the rename the new key is in place, and the old one beside it.
      EXPECT_EQ(read(context_for(pse.get())), new_pkcs8);
      const std::string& old_file = before.at("keys/00000001.key");
      EXPECT_TRUE(
          std::ranges::any_of(files_in(home), [&](const auto& file) { return file.second == old_file; }));
    };
    // The three functions restore the files, attempt the write and judge the outcome, in this
    // order for each step.
    const int steps = at_each_disk_step(
        fault, {[&] { restore_files(home, before); }, [&] { return write(new_key); }, check});
    EXPECT_GE(steps, 4);
    // At most one step may leave the new key in place: of 6 steps, at least 5 must still give the
    // old one.
    EXPECT_GE(old_ones, steps - 1);
    EXPECT_EQ(read(context_for(pse.get())), new_pkcs8);
  }
}

TEST_F(KeyContext, WritesNoFormFromWhichTheKeyWouldNotComeBack) {
  const Owned<EVP_PKEY> on_other_parameters = gost_record(272);
  // The record now claims a type that does not fit its parameters, so what it encodes to could not
  // be read back as the same key.
  on_other_parameters->type = Nid{177};
  const struct {
    std::string pkcs8;
    int parameter_form;
    // Also the expected result of the write: a form that could not be read back has to be refused.
    bool comes_back;
  } cases[] = {{pkcs8_of(gost_record(181).get()), 0, true},
               {pkcs8_of(gost_record(181).get()), 2, false},
               {pkcs8_of(gost_record(177).get()), 0, true},
               {pkcs8_of(on_other_parameters.get()), 0, false},
               {pkcs8_of(gost_record(271).get()), 2, true},
               {standard_pkcs8(116), 0, true},
               {standard_pkcs8(6), 0, true}};
  for (const auto& [pkcs8, parameter_form, comes_back] : cases) {
    SCOPED_TRACE(pkcs8 + ' ' + std::to_string(parameter_form));
    const Owned<PKEY_CTX> ctx = context_for(pse.get());
    // Two hexadecimal digits make a byte, hence half the size. The bytes vanish at the end of this
    // statement, before the read, so the context has to copy them.
    PKEY_CTX_set_buffer(ctx.get(), from_hex(pkcs8).data(), pkcs8.size() / 2);
    ASSERT_EQ(PKEY_CTX_read(ctx.get()), 1);
    PKEY_set_params_type(PKEY_CTX_get_pkey(ctx.get()), parameter_form);
    // Set only after the read, since the source set last is the one that counts: the key comes
    // from the buffer and goes to the file.
    PKEY_CTX_set_path(ctx.get(), key_path.c_str());
    const Files before = files_in(home);
    take_errors();

    EXPECT_EQ(write(ctx), comes_back);
    EXPECT_EQ(take_errors(), comes_back ? Errors{} : (Errors{{66, 367, 12}, {66, 367, 66}}));
    // A refused write must not touch any file, not even one stored by an earlier case.
    EXPECT_EQ(files_in(home) != before, comes_back);
  }
}

TEST_F(KeyContext, ReadsTheSourceSetLastAndHoldsNoKeyAfterAFailure) {
  const Owned<PKEY_CTX> ctx = with_new_key(pse.get(), key_path);
  const std::string stored = pkcs8_of(key_of(ctx));
  ASSERT_TRUE(write(ctx));
  EXPECT_EQ(PKEY_CTX_generate_key_pair(ctx.get(), Nid{177}, Nid{}), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 132, 103}, {66, 132, 66}, {66, 364, 12}, {66, 364, 66}}));
  // A failed generation keeps the earlier key, unlike the failed read further down.
  EXPECT_EQ(pkcs8_of(key_of(ctx)), stored);

  const std::string given = pkcs8_of(gost_record(271).get());
  PKEY_CTX_set_buffer(ctx.get(), from_hex(given).data(), given.size() / 2);
  EXPECT_EQ(read(ctx), given);
  // The buffer has taken the place of the path, so there is no file to write to.
  EXPECT_FALSE(write(ctx));
  EXPECT_EQ(take_errors(), (Errors{{66, 367, 12}, {66, 367, 66}}));

  PKEY_CTX_set_path(ctx.get(), directory.write("empty", "").c_str());
  EXPECT_EQ(read(ctx), "");
  EXPECT_EQ(take_errors(), (Errors{{66, 343, 12}, {66, 343, 66}}));
  EXPECT_FALSE(PKEY_CTX_get_pkey(ctx.get()));

  // A context without a key must not cost the file its own.
  PKEY_CTX_set_path(ctx.get(), key_path.c_str());
  EXPECT_FALSE(write(ctx));
  PKEY_CTX_set_path(ctx.get(), nullptr);
  // The fixture gives its reference away, so from here on the context alone keeps the PSE alive.
  // The read that follows also proves that the refused write left the stored key intact.
  PKEY_CTX_set_PSE(ctx.get(), std::exchange(pse, nullptr).get());
  EXPECT_EQ(read(ctx), stored);

  EXPECT_EQ(read(context_for(nullptr)), "");
  EXPECT_EQ(take_errors(), (Errors{{66, 343, 12}, {66, 343, 66}}));
  EXPECT_EQ(PKEY_CTX_read(nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 366, 12}}));
}

TEST_F(KeyContext, ItsOnlyReferenceToAPseMayBeSetAgain) {
  const Owned<PKEY_CTX> ctx = context_for(std::exchange(pse, nullptr).get());
  ASSERT_EQ(ctx->pse->references.value(), 1);
  // Letting go of the old PSE before taking hold of the new one would destroy it here, as both are
  // the same object with a single reference.
  ASSERT_EQ(PKEY_CTX_set_PSE(ctx.get(), ctx->pse.get()), 1);
  EXPECT_EQ(ctx->pse->path, home);
}

TEST_F(KeyContext, ThePasswordWinsOverTheCallback) {
  int calls = 0;
  const Owned<PKEY_CTX> ctx = with_new_key(pse.get(), key_path);
  const std::string key = pkcs8_of(key_of(ctx));
  PKEY_CTX_set_user_data(ctx.get(), &calls);
  // A lambda without captures converts to a C function pointer, so the counter has to come in as
  // the user data.
  PKEY_CTX_set_passwd_callback(ctx.get(), [](char* destination, int, int, void* count) {
    ++*static_cast<int*>(count);
    *destination = '\xcb';  // Cyrillic, so that a reader has two forms to try.
    return 1;
  });
  ASSERT_TRUE(write(ctx));
  EXPECT_EQ(read(ctx), key);
  // One call for the write and one for the read: the second form of the password is tried without
  // asking again.
  EXPECT_EQ(calls, 2);

  PKEY_CTX_set_passwd(ctx.get(), "", -1);
  ASSERT_TRUE(write(ctx));
  EXPECT_EQ(read(ctx), key);
  // With a password set the callback is not asked, so the count stays at 2. The read below, by a
  // context with neither, has to fail.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read(context_for(pse.get())), "");
}

TEST_F(KeyContext, APseOnATokenTakesTheKeyAwayFromFilesUntilThePathIsSetAgain) {
  const Owned<PSE> token{PSE_new()};
  token->path = "pkcs11:\\module";
  const Owned<PKEY_CTX> ctx = with_new_key(pse.get(), key_path);
  // This makes the context forget its path. Going back to the first PSE does not restore it, so
  // the write fails and no file appears.
  PKEY_CTX_set_PSE(ctx.get(), token.get());
  EXPECT_EQ(PKEY_CTX_generate_key_pair(ctx.get(), Nid{388}, Nid{283}), 0);
  PKEY_CTX_set_PSE(ctx.get(), pse.get());
  EXPECT_FALSE(write(ctx));
  EXPECT_FALSE(std::filesystem::exists(key_path));

  PKEY_CTX_set_path(ctx.get(), key_path.c_str());
  // The key generated at the start is still in memory after the failed generation, and can be
  // stored once a path is set.
  EXPECT_TRUE(write(ctx));

  // A failed read on the token drops the key it had, as a read from a file does.
  PKEY_CTX_set_PSE(ctx.get(), token.get());
  EXPECT_EQ(PKEY_CTX_read(ctx.get()), 0);
  EXPECT_EQ(PKEY_CTX_get_pkey(ctx.get()), nullptr);
}

TEST_F(KeyContext, ThreadsShareOneAndAReaderNeverSeesHalfAFile) {
  const Owned<PKEY_CTX> ctx = with_new_key(pse.get(), key_path);
  const std::string key = pkcs8_of(key_of(ctx));
  ASSERT_TRUE(write(ctx));
  // Declared after ctx and key, so the threads are joined before anything they refer to is
  // destroyed.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    // Each thread holds its own reference to the same context.
    threads.emplace_back([&, shared = share(ctx.get())] {
      for (int round = 0; round < 5; ++round) {
        EXPECT_TRUE(write(shared) && PKEY_CTX_read(shared.get()));
        // A fresh context reads while other threads may be replacing the file. It must get the
        // whole key in each of the 20 rounds.
        EXPECT_EQ(read(context_for(pse.get())), key);
      }
    });
  }
}

}  // namespace
}  // namespace tarnwell
