#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <latch>
#include <numeric>
#include <thread>

#include "keystore/pse/by_id.h"
#include "keystore/pse/old_layout.h"
#include "keystore/random/pse_rand.h"
#include "support/child.h"
#include "support/disk_faults.h"
#include "support/errors.h"
#include "support/gathering.h"
#include "support/pse.h"
#include "support/pse_directory.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

constexpr PseFlag raw_flags{0x0D};
constexpr uid_t nobody = 65534;
constexpr Fault all_faults[] = {Fault::fails_once, Fault::keeps_failing, Fault::kills};

/// The checked-in PSE. Bouncy Castle computed both values from its files.
const char* const known_directory = TARNWELL_TEST_DATA "/pse";
const char* const known_digest = "dfc164710db50b15117ce16a5ef99016de640d5f2925c175fbae0ebf4a3efa68";
const char* const known_form = "0d387c6166dfc06637e8647ea8e8346388c357f86f652821d4a6c74cdb1a7748c2363dbf";

/// Whether a PSE has the checked-in one's KEK, under which `known_form` holds the bytes 0 to 31.
bool is_known(PSE* pse) {
  Bytes counting(32);
  std::iota(counting.begin(), counting.end(), 0);
  return to_hex(wrapped(pse, counting)) == known_form;
}

std::string random_text() {
  const Owned<BUFFER> bytes{BUFFER_rand(32)};
  return bytes ? to_hex(bytes->bytes()) : "";
}

/// As a program would that has just started, and has nobody to press keys.
Owned<PSE> first_open(const std::string& directory) {
  PSE_rand_close();
  return open_pse_at(directory);
}

/// `directory` begins as a copy of the checked-in PSE, and no generator runs.
class PseOnDisk : public testing::Test {
 protected:
  PseOnDisk() { restore_files(directory, known); }
  ~PseOnDisk() override { umask(previous_mask_); }

  void start_afresh() const {
    restore_files(directory, known);
    PSE_rand_close();
  }

  const ScratchDirectory scratch;
  const std::string directory = scratch / "pse";
  const std::string elsewhere = scratch / "elsewhere";
  const Files known = files_in(known_directory);
  const Owned<PSE_CTX> owner = context_at(directory);
  PSE_CTX* const ctx = owner.get();

 private:
  mode_t previous_mask_ = umask(0);
};

TEST_F(PseOnDisk, KeepsOpeningAsItWasWritten) {
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  PSE* pse = PSE_CTX_get_pse(ctx);
  EXPECT_EQ(to_hex(reversed(pse->fingerprint)), known_digest);
  EXPECT_TRUE(is_known(pse));
  EXPECT_EQ(pse->path, directory);
  EXPECT_EQ(last_error(), 0);
}

TEST_F(PseOnDisk, SignsInAnotherProcessUnderEverySbox) {
  constexpr CurveId curve = CurveId::cp256a;
  const Bytes hash(32, 0x5A);
  int accepted = 0;
  for (int id = 0; id < 100; ++id) {
    if (!PSE_CTX_set_sbox(ctx, SboxId{id})) continue;
    ++accepted;
    for (const int shares : {2, 8}) {
      SCOPED_TRACE("S-box " + std::to_string(id) + ", " + std::to_string(shares) + " shares");
      // The maker is the child, so this process has nothing but the files and what the child says.
      const auto said = in_child_process([&] {
        const UnattendedGathering gathering;
        PSE_CTX_set_masks_num(ctx, shares);
        Bytes pair(opaque_size + 65);
        int length = 65;
        const bool made =
            PSE_CTX_generate(ctx) && PSE_CTX_write(ctx) &&
            ECGOST_generate_key(PSE_CTX_get_pse(ctx), curve, pair.data(), &pair[opaque_size], &length, {});
        return made ? to_hex(pair) : "";
      });
      const Bytes pair = from_hex(said.value());
      ASSERT_FALSE(pair.empty());
      EXPECT_EQ(content_of(directory + "/mk.db3").size(), shares == 2 ? 38U : 230U);

      CADB_clear_error();
      const Owned<PSE> pse = first_open(directory);
      ASSERT_TRUE(pse);
      EXPECT_EQ(take_errors(), Errors{});
      EXPECT_TRUE(std::equal(pse->sbox.begin(), pse->sbox.end(), GOSTE_nid2sbox(SboxId{id})));
      Bytes signature(64);
      int length = 0;
      ASSERT_EQ(ECGOST_sign_digest(pse.get(), curve, pair.data(), hash.data(), signature.data(), &length), 1);
      EXPECT_EQ(ECGOST_verify_digest(curve, &pair[opaque_size], 65, hash.data(), signature.data(), length),
                1);
    }
  }
  EXPECT_EQ(accepted, 12);
}

TEST_F(PseOnDisk, IsFourPrivateFiles) {
  make_pse_at(elsewhere);
  std::map<std::string, size_t> sizes;
  for (const auto& [name, content] : files_in(elsewhere)) sizes[name] = content.size();
  EXPECT_EQ(sizes, (decltype(sizes){{"mk.db3", 230}, {"masks.db3", 32}, {"kek.opq", 36}, {"rand.opq", 36}}));
  EXPECT_EQ(modes_in(elsewhere), std::set{0600});
}

TEST_F(PseOnDisk, MayLieInFourPlaces) {
  const auto scatter = [&](PSE_CTX* context) {
    PSE_CTX_set_mk_path(context, (elsewhere + "/a/1").c_str(), 0);
    PSE_CTX_set_masks_path(context, (elsewhere + "/b/2").c_str(), -1);
    PSE_CTX_set_kek_path(context, (elsewhere + "/3 and no more").c_str(), elsewhere.size() + 2);
    PSE_CTX_set_rand_path(context, (elsewhere + "/4").c_str(), 0);
  };
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  scatter(ctx);
  ASSERT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_EQ(content_of(elsewhere + "/3"), known.at("kek.opq"));

  PSE_rand_close();
  const Owned<PSE_CTX> without_directory{PSE_CTX_new()};
  scatter(without_directory.get());
  ASSERT_EQ(PSE_CTX_read(without_directory.get()), 1);
  EXPECT_TRUE(is_known(without_directory->pse.get()));
  EXPECT_EQ(PSE_CTX_erase(without_directory.get()), 1);
  EXPECT_EQ(files_in(elsewhere), Files{});
}

TEST_F(PseOnDisk, IsReadAnewFromAnotherDirectory) {
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  const std::string other = fingerprint_of(make_pse_at(elsewhere).get());
  PSE_CTX_set_path(ctx, elsewhere.c_str(), 0);
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  EXPECT_EQ(fingerprint_of(PSE_CTX_get_pse(ctx)), other);

  // So is one that the context has made and written.
  ASSERT_TRUE(PSE_CTX_generate(ctx) && PSE_CTX_write(ctx));
  PSE_CTX_set_path(ctx, directory.c_str(), 0);
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  EXPECT_TRUE(is_known(PSE_CTX_get_pse(ctx)));

  PSE_CTX_set_path(ctx, (scratch / "missing").c_str(), 0);
  EXPECT_EQ(PSE_CTX_read(ctx), 0);
  EXPECT_EQ(PSE_CTX_get_pse(ctx), nullptr);
}

TEST_F(PseOnDisk, GivesWayToPartsFromMemory) {
  const std::pair<int (*)(PSE_CTX*, const void*, int), const char*> setters[] = {
      {PSE_CTX_set_mkey, "mk.db3"},
      {PSE_CTX_set_masks, "masks.db3"},
      {PSE_CTX_set_kek, "kek.opq"},
      {PSE_CTX_set_rand, "rand.opq"}};
  for (const auto& [set, name] : setters) set(ctx, known.at(name).data(), known.at(name).size());
  make_pse_at(directory);
  const Files before = files_in(directory);
  PSE_rand_close();
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  EXPECT_TRUE(is_known(PSE_CTX_get_pse(ctx)));
  EXPECT_EQ(files_in(directory), before);

  PSE_CTX_set_path(ctx, elsewhere.c_str(), 0);
  ASSERT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_NE(content_of(elsewhere + "/rand.opq"), known.at("rand.opq"));
  EXPECT_TRUE(is_known(first_open(elsewhere).get()));
}

TEST_F(PseOnDisk, IsCopiedRawWithoutBeingOpened) {
  Files files = known;
  files["masks.db3"] = "masks under a password, which are longer than a share";
  restore_files(directory, files);
  ctx->flags = raw_flags;
  PSE_CTX_set_passwd(ctx, "secret", 0);
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  EXPECT_FALSE(generator_runs());
  EXPECT_EQ(fingerprint_of(PSE_CTX_get_pse(ctx)), "(null)");

  make_pse_at(elsewhere);
  files["rand.opq"] = content_of(elsewhere + "/rand.opq");
  PSE_CTX_set_path(ctx, elsewhere.c_str(), 0);
  ASSERT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_EQ(files_in(elsewhere), files);

  files["rand.opq"] = known.at("rand.opq");
  PSE_CTX_set_rand(ctx, files["rand.opq"].data(), opaque_size);
  ASSERT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_EQ(files_in(elsewhere), files);
}

TEST_F(PseOnDisk, IsRefusedWhenDamaged) {
  using Damage = std::function<void(std::string&)>;
  const auto resized = [](size_t size) -> Damage { return [=](std::string& text) { text.resize(size); }; };
  const auto flipped = [](size_t at, int bits = 1) -> Damage {
    return [=](std::string& text) { text[at] ^= bits; };
  };
  const Errors plain = {{66, 333, 12}, {66, 333, 66}, {66, 333, 12}};
  const struct {
    const char* file;
    std::vector<Damage> damages;
    int last_error;
  } cases[] = {
      {"mk.db3", {resized(0), resized(1), resized(5), resized(229), resized(231), resized(1 << 16)}, 5},
      {"mk.db3",
       {flipped(0), flipped(1), flipped(1, 0x08), flipped(1, 0x0F), flipped(1, 0xF7), flipped(2),
        flipped(229)},
       5},
      {"masks.db3", {resized(0), resized(31), flipped(0), flipped(31)}, 5},
      {"kek.opq", {resized(0), resized(35), resized(37)}, 5},
      {"kek.opq", {flipped(0), flipped(35)}, 3},
      {"rand.opq", {resized(0), resized(35), resized(37)}, 4},
      {"rand.opq", {flipped(0), flipped(35)}, 6},
  };
  for (const auto& [file, damages, expected] : cases) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(file + (" " + std::to_string(&damage - damages.data())));
      Files files = known;
      damage(files[file]);
      restore_files(directory, files);
      EXPECT_FALSE(open_pse_at(directory));
      EXPECT_EQ(last_error(), expected);
      const Errors errors = take_errors();
      ASSERT_GE(errors.size(), plain.size());
      EXPECT_EQ(Errors(errors.end() - plain.size(), errors.end()), plain);
      EXPECT_EQ(RAND_get_rand_method(), nullptr);
      EXPECT_EQ(files_in(directory), files);
    }
  }
  for (const auto& [name, content] : known) {
    start_afresh();
    fs::remove(directory + '/' + name);
    EXPECT_FALSE(open_pse_at(directory)) << name;
  }
}

TEST_F(PseOnDisk, RenewsItsRandomStateAtTheFirstOpenAlone) {
  static std::vector<int> events;
  events.clear();
  PSE_CTX_set_lock_callback(ctx, [](StateAccess event) { events.push_back(number_of(event)); });
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  EXPECT_NE(content_of(directory + "/rand.opq"), known.at("rand.opq"));
  EXPECT_TRUE(first_open(directory));

  scratch.write("pse/rand.opq", "short");
  EXPECT_EQ(PSE_CTX_read(ctx), 1);
  PSE_rand_close();
  EXPECT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_EQ(content_of(directory + "/rand.opq"), "short");
  EXPECT_EQ(events, (std::vector{13, 14, 13, 14}));
}

TEST_F(PseOnDisk, GathersEntropyForAMissingOrForeignState) {
  const UnattendedGathering gathering;
  fs::remove(directory + "/rand.opq");
  EXPECT_TRUE(first_open(directory));
  EXPECT_EQ(modes_in(directory), std::set{0600});
  scratch.write("pse/rand.opq", std::string(36, 'x'));
  EXPECT_TRUE(first_open(directory));
  EXPECT_TRUE(first_open(directory));
  EXPECT_EQ(gathering.runs(), 2);
}

TEST_F(PseOnDisk, RenewsItsStateInPlaceInAnUnwritableDirectory) {
  const uid_t user = geteuid();
  const auto opens_with = [&](int state_mode) {
    chmod((directory + "/rand.opq").c_str(), state_mode);
    return seteuid(user == 0 ? nobody : user) == 0 && first_open(directory) != nullptr;
  };
  for (const auto& [name, content] : known) chmod((directory + '/' + name).c_str(), 0444);
  chmod((scratch / "").c_str(), 0755);
  chmod(directory.c_str(), 0555);

  EXPECT_FALSE(opens_with(0444));
  EXPECT_FALSE(generator_runs());
  ASSERT_EQ(seteuid(user), 0);
  EXPECT_TRUE(opens_with(0666));
  ASSERT_EQ(seteuid(user), 0);
  chmod(directory.c_str(), 0755);
  EXPECT_NE(content_of(directory + "/rand.opq"), known.at("rand.opq"));
  EXPECT_TRUE(first_open(directory));
}

TEST_F(PseOnDisk, GivesOtherBytesInEachProcessThatOpensACopy) {
  const auto draw = [&] {
    restore_files(directory, known);
    return open_pse_at(directory) ? random_text() : "";
  };
  const std::string first = in_child_process(draw).value();
  const std::string second = in_child_process(draw).value();
  EXPECT_EQ(first.size() + second.size(), 128U);
  EXPECT_NE(first, second);
}

TEST_F(PseOnDisk, ErasesAllThatItCanAndReportsTheRest) {
  scratch.write("pse/store.pfx", "store");
  {
    const DiskFault at_the_first_file{Fault::fails_once, 1};
    EXPECT_EQ(PSE_CTX_erase(ctx), 0);
  }
  EXPECT_EQ(take_errors(), (Errors{{66, 321, 12}, {66, 377, 12}, {66, 377, 66}, {66, 377, 12}}));
  EXPECT_EQ(files_in(directory), (Files{{"mk.db3", known.at("mk.db3")}, {"store.pfx", "store"}}));
  EXPECT_EQ(PSE_CTX_erase(ctx), 1);
  EXPECT_EQ(files_in(directory), (Files{{"store.pfx", "store"}}));

  PSE_CTX_set_path(ctx, nullptr, 0);
  EXPECT_EQ(PSE_CTX_erase(ctx), 0);
  EXPECT_EQ(last_error(), 5);
}

TEST_F(PseOnDisk, SurvivesEachFaultOfAnOpen) {
  const auto check = [&](bool succeeded) {
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(generator_runs());
    EXPECT_TRUE(is_known(first_open(directory).get()));
  };
  for (const Fault fault : all_faults) {
    const auto open = [&] { return open_pse_at(directory) != nullptr; };
    EXPECT_EQ(at_each_disk_step(fault, {[&] { start_afresh(); }, open, check}), 4);
  }
}

TEST_F(PseOnDisk, SurvivesEachFaultOfARewrite) {
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  const auto check = [&](bool succeeded) {
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(is_known(first_open(directory).get()));
  };
  for (const Fault fault : all_faults) {
    at_each_disk_step(
        fault, {[&] { restore_files(directory, known); }, [&] { return PSE_CTX_write(ctx) == 1; }, check});
  }
}

TEST_F(PseOnDisk, IsAsBeforeWhenAnotherFailsToReplaceIt) {
  make_pse_at(elsewhere);
  ASSERT_EQ(PSE_CTX_generate(ctx), 1);
  for (const Files& before : {known, Files{}}) {
    const auto check = [&](bool succeeded) {
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(files_in(directory), before);
    };
    at_each_disk_step(Fault::fails_once, {[&] { restore_files(directory, before); },
                                          [&] { return PSE_CTX_write(ctx) == 1; }, check});
  }
}

TEST_F(PseOnDisk, LosesNoPartWhenItsReplacementIsCutShort) {
  make_pse_at(elsewhere);
  ASSERT_EQ(PSE_CTX_generate(ctx), 1);
  const std::string new_one = fingerprint_of(PSE_CTX_get_pse(ctx));
  // Only the first open of a process reads the random state, so each state is opened as a new program would.
  const auto opened = [&]() -> std::string {
    const Owned<PSE> pse = first_open(directory);
    if (!pse) return "last error " + std::to_string(last_error());
    if (is_known(pse.get())) return "old";
    return fingerprint_of(pse.get()) == new_one ? "new" : "another";
  };
  std::map<std::string, int> unopened;
  const auto check = [&](bool succeeded) {
    EXPECT_FALSE(succeeded);
    const Files files = files_in(directory);
    const std::string found = in_child_process(opened).value();
    if (found == "new") return;
    if (found != "old") ++unopened[found];
    std::set<std::string> contents;
    for (const auto& [name, content] : files) contents.insert(content);
    for (const auto& [name, content] : known) EXPECT_TRUE(contents.contains(content)) << name;
  };
  for (const Fault fault : {Fault::keeps_failing, Fault::kills}) {
    unopened.clear();
    at_each_disk_step(
        fault, {[&] { restore_files(directory, known); }, [&] { return PSE_CTX_write(ctx) == 1; }, check});
    // Three states lie between the four renames, each left by a fault at the sync after one or at the next
    // rename: a random state under another KEK (the open gathers, and nobody presses keys), then a KEK
    // under another master key, then masks that do not fit the shares.
    EXPECT_EQ(unopened,
              (std::map<std::string, int>{{"last error 6", 2}, {"last error 3", 2}, {"last error 5", 2}}));
  }
}

TEST_F(PseOnDisk, HasItsMasterKeyFileOnlyOnceItIsWhole) {
  ASSERT_EQ(PSE_CTX_read(ctx), 1);
  const auto check = [&](bool) {
    EXPECT_TRUE(!fs::exists(directory + "/mk.db3") || is_known(first_open(directory).get()));
  };
  at_each_disk_step(Fault::kills,
                    {[&] { fs::remove_all(directory); }, [&] { return PSE_CTX_write(ctx) == 1; }, check});
}

TEST_F(PseOnDisk, IsOneOfThoseThatThreadsWriteAtOnce) {
  make_pse_at(elsewhere);
  std::vector<Owned<PSE_CTX>> writers(4);
  for (Owned<PSE_CTX>& writer : writers) {
    writer = context_at(directory);
    ASSERT_EQ(PSE_CTX_generate(writer.get()), 1);
  }
  for (int round = 0; round < 20; ++round) {
    std::vector<std::jthread> threads;
    for (const Owned<PSE_CTX>& writer : writers) {
      threads.emplace_back([&writer] { EXPECT_EQ(PSE_CTX_write(writer.get()), 1); });
    }
    threads.clear();
    ASSERT_TRUE(open_pse_at(directory));
  }
}

TEST_F(PseOnDisk, LendsNoOtherOpenAGeneratorThatItThenRemoves) {
  // Once the generator is seeded, and before the state is written back: spoil that, and let a rival open.
  static std::function<void()> before_the_write_back;
  static int accesses;
  accesses = 0;
  PSE_CTX_set_lock_callback(ctx, [](StateAccess event) {
    if (event == StateAccess::begin && ++accesses == 2) before_the_write_back();
  });
  restore_files(elsewhere, known);
  std::future<Owned<PSE>> rival;
  before_the_write_back = [&] {
    fs::remove(directory + "/rand.opq");
    fs::create_directory(directory + "/rand.opq");
    rival = std::async(std::launch::async, open_pse_at, elsewhere);
    EXPECT_EQ(rival.wait_for(std::chrono::milliseconds{300}), std::future_status::timeout);
  };

  EXPECT_EQ(PSE_CTX_read(ctx), 0);
  EXPECT_TRUE(rival.get());
  EXPECT_TRUE(generator_runs());
}

TEST_F(PseOnDisk, LeavesTheGeneratorOfAThreadThatWinsTheFirstOpen) {
  const std::string old_directory = scratch / "old";
  make_old_pse_at(old_directory);
  Files damaged = known;
  damaged["rand.opq"][0] ^= 1;
  restore_files(elsewhere, damaged);

  std::atomic<int> failures = 0;
  const auto use = [&](const Owned<PSE>& pse) {
    for (int i = 0; i < 10; ++i) {
      failures += !pse || random_text().empty() || wrapped(pse.get(), Bytes(32)).empty();
    }
  };
  const std::function<void()> racers[] = {
      [&] { open_pse_at(elsewhere); },
      [&] { open_pse_at(elsewhere); },
      [&] { use(open_pse_at(directory)); },
      [&] { use(open_pse_at(directory)); },
      [&] { use(Owned<PSE>{TARNLIB_init_ex(old_directory.c_str(), nullptr)}); },
      [&] { failures += !PSE_gk_backup((old_directory + "/num").c_str()); },
      [&] { failures += !PSE_CTX_read(ctx); },
      [&] { failures += !PSE_CTX_read(ctx); },
      [&] { random_text(); },
  };
  for (size_t round = 0; round < 2 * std::size(racers); ++round) {
    PSE_rand_close();
    std::latch start{std::ssize(racers)};
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < std::size(racers); ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        racers[(round + i) % std::size(racers)]();
      });
    }
    threads.clear();
    EXPECT_TRUE(generator_runs());
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tarnwell
