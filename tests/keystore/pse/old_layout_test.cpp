/*
 * Checks that a PSE directory in the old layout can be opened, renewed and backed up without
 * losing its signature key. The fixture makes such a directory, remembers the private value `x`
 * and a snapshot of the files, and judges most outcomes by whether `x` can still be read. Opening
 * the directory renews the master key shares only when it also starts the random generator, so
 * tests that need a renewal close the generator first. Damaged files must be refused without
 * changing anything on disk.
 */
#include "keystore/pse/old_layout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frame/file/path.h"
#include "gost/r3410/parameters.h"
#include "keystore/random/pse_rand.h"
#include "support/disk_faults.h"
#include "support/errors.h"
#include "support/pse.h"
#include "support/pse_directory.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

class OldLayout : public testing::Test {
 protected:
  ~OldLayout() override { umask(previous_mask_); }

  Owned<PSE> open(const uint8_t* kek_record = nullptr) const {
    return Owned<PSE>{TARNLIB_init_ex(directory.c_str(), kek_record)};
  }

  // Takes two steps, reading the stored record and then decoding it with the PSE, and gives null
  // when either fails.
  static Owned<GOSTS> key_of(PSE* pse) {
    OldKeyRecord record;
    return Owned<GOSTS>{PSE_read_sec_sgn_old(pse, record.data()) ? R3410_read_pse_sec_sgn(pse, record.data())
                                                                 : nullptr};
  }

  bool gives_the_key(PSE* pse) const {
    const Owned<GOSTS> key = key_of(pse);
    Bytes read(32);
    return key && key->x->unmask_into(read) && read == x;
  }

  // The PSE is named by the path of its `num` file, here with a backslash to show that this
  // separator is accepted.
  int renew() const { return PSE_gk_backup((directory + "\\num").c_str()); }

  /// The name of the copy, or "(failed)".
  std::string back_up() {
    // An empty path has an empty filename, so "" means that the call succeeded without making a
    // copy.
    return PSE_sec_sgn_backup(directory.c_str(), area.data()) ? fs::path{area.data()}.filename() : "(failed)";
  }

  const ScratchDirectory scratch;
  const std::string directory = scratch / "old";
  // Must come before `original`, which is the snapshot of the files made here.
  const Bytes x = make_old_pse_at(directory);
  const Files original = files_in(directory);
  std::vector<char> area = std::vector<char>(max_path_length + 1);

 private:
  // With no mask, a file created with wider permissions would keep them, so the checks for mode
  // 0600 see what the code asked for. The mask belongs to the whole process, hence the restore in
  // the destructor.
  mode_t previous_mask_ = umask(0);
};

TEST_F(OldLayout, GivesItsSignatureKeyWithTheOwnParameters) {
  const Owned<PSE> pse = open();
  ASSERT_TRUE(gives_the_key(pse.get()));
  const auto number = [](const uint8_t* bytes, int size) {
    return Owned<BIGNUM>{::BN_bin2bn(bytes, size, nullptr)};
  };
  // Computes the public value independently as a^x mod p, from big-endian bytes.
  const Owned<BIGNUM> y{::BN_new()};
  const Owned<BN_CTX> context{::BN_CTX_new()};
  ::BN_mod_exp(y.get(), number(GOSTS_get_a_parameter(), 128).get(), number(x.data(), 32).get(),
               number(GOSTS_get_p_parameter(), 128).get(), context.get());
  EXPECT_EQ(::BN_cmp(key_of(pse.get())->y.get(), y.get()), 0);

  // A record of 42 bytes is read and then fails to decode, while one of 41 bytes is already
  // refused by the read, which gives a different error.
  scratch.write("old/DB/SIGN/sec_sgn.key", std::string(42, 'x'));
  EXPECT_FALSE(key_of(pse.get()));
  EXPECT_EQ(take_errors().back(), (std::array{6, 122, 74}));
  scratch.write("old/DB/SIGN/sec_sgn.key", std::string(41, 'x'));
  EXPECT_FALSE(key_of(pse.get()));
  EXPECT_EQ(take_errors(), (Errors{{74, 128, 12}}));
}

TEST_F(OldLayout, RenewsItsSharesOnlyWhenItStartsTheGenerator) {
  const std::string fingerprint = fingerprint_of(open().get());
  EXPECT_TRUE(generator_runs());
  const Files renewed = files_in(directory);
  const std::string& block = renewed.at("gk.db3");
  EXPECT_EQ(block.size(), 262U);
  // The first six bytes hold the marker, the count and the check value. They stay the same because
  // the key does, while the shares after them are drawn afresh.
  EXPECT_EQ(block.substr(0, 6), original.at("gk.db3").substr(0, 6));
  EXPECT_NE(block.substr(6, 32), original.at("gk.db3").substr(6, 32));
  // An equal number of files shows that the temporary copy is gone.
  EXPECT_EQ(renewed.size(), original.size());

  EXPECT_EQ(fingerprint_of(open().get()), fingerprint);
  EXPECT_EQ(files_in(directory), renewed);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(OldLayout, RenewsThemOnRequestWithOrWithoutAGenerator) {
  // A successful renewal leaves the generator running, so the second round meets one.
  for (int round = 0; round < 2; ++round) {
    const std::string before = content_of(directory + "/gk.db3");
    EXPECT_EQ(renew(), 1);
    EXPECT_NE(content_of(directory + "/gk.db3"), before);
    EXPECT_EQ(files_in(directory).size(), original.size());
  }
  EXPECT_TRUE(gives_the_key(open().get()));
  EXPECT_EQ(PSE_gk_backup((scratch / "num").c_str()), 0);
  EXPECT_EQ(take_errors(), (Errors{{74, 127, 12}, {74, 125, 12}}));
}

TEST_F(OldLayout, KeepsTheCopyWhenTheMasterKeyFileIsALinkToIt) {
  // `gk.db2` is the name a renewal gives its copy. Here it holds the only master key data, so
  // erasing it as a leftover would lose the key. The second open shows that the first did not.
  fs::rename(directory + "/gk.db3", directory + "/gk.db2");
  fs::create_symlink("gk.db2", directory + "/gk.db3");
  EXPECT_TRUE(open());
  EXPECT_TRUE(gives_the_key(open().get()));
}

TEST_F(OldLayout, TakesTheCallersKekRecord) {
  fs::remove(directory + "/DB/CRYPT/ckd.key");
  EXPECT_FALSE(open());
  EXPECT_TRUE(gives_the_key(open(bytes_of(original.at("DB/CRYPT/ckd.key")).data()).get()));
}

TEST_F(OldLayout, IsAlsoReadPieceByPiece) {
  Sbox sbox;
  ASSERT_EQ(PSE_read_sbox((directory + "/uz.db3").c_str(), sbox.data()), 1);
  EXPECT_EQ(to_hex(sbox), to_hex(bytes_at(GOSTE_nid2sbox(SboxId::cryptopro_b), sbox.size())));
  EXPECT_EQ(PSE_read_sbox((directory + "/num").c_str(), sbox.data()), 0);
  // The buffer held a good table until now, so a failed read has to clear it.
  EXPECT_EQ(sbox, Sbox{});
  EXPECT_EQ(take_errors(), (Errors{{74, 117, 12}}));

  // The count is raised from 8 to 9, but 262 bytes hold eight whole shares and the 12 bytes added
  // are too few for a ninth. Only whole shares are joined.
  std::string block = original.at("gk.db3");
  block[1] = 9;  // The shares that are there are enough.
  const std::string path = scratch.write("block", block + "half a share");
  Bytes first_share(32);
  // The check value depends on the S-box, so the right shares with the wrong S-box are refused.
  EXPECT_EQ(PSE_init_old(path.c_str(), first_share.data(), SboxId::cryptopro_a), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{74, 111, 100}, {74, 111, 74}, {74, 103, 74}}));
  const Owned<PSE> pse{PSE_init_old(path.c_str(), first_share.data(), SboxId::cryptopro_b)};
  ASSERT_TRUE(pse);
  EXPECT_EQ(text_of(first_share), block.substr(6, 32));
  EXPECT_EQ(PSE_load_kek_old(pse.get(), bytes_of(original.at("DB/CRYPT/ckd.key")).data()), 1);
  // The signature key file is found through this path, which opening from a single block does not
  // set.
  pse->path = directory;
  EXPECT_TRUE(gives_the_key(pse.get()));
}

TEST_F(OldLayout, IsRefusedWhenDamaged) {
  const auto refused = [&](const Files& files, const std::array<int, 3>& first_entry) {
    restore_files(directory, files);
    EXPECT_FALSE(open());
    const Errors errors = take_errors();
    // Stops before `front` and `back` are used on an empty list. It leaves only this lambda, so
    // the remaining cases still run.
    ASSERT_GE(errors.size(), 2U);
    EXPECT_EQ(errors.front(), first_entry);
    EXPECT_EQ(errors.back(), (std::array{74, 127, 12}));
    EXPECT_FALSE(generator_runs());
    EXPECT_EQ(files_in(directory), files);
  };
  // Cuts of `gk.db3` show how shares are counted. At 37 only 31 share bytes are left, so there is
  // no whole share and the layout is refused. At 261 seven whole shares remain, which join to a
  // wrong key and fail the check value. Flipping bit 8 of the count turns 8 into 0, which is
  // refused as well.
  const struct {
    const char* file;
    size_t offset;
    int bits;  ///< To flip; none cuts the file there.
    std::array<int, 3> first_entry;
  } cases[] = {
      {"uz.db3", 453, 0, {74, 127, 12}},
      {"uz.db3", 0, 1, {74, 117, 12}},
      {"uz.db3", 1, 1, {74, 117, 12}},
      {"uz.db3", 1, 0x80, {74, 117, 12}},
      {"uz.db3", 453, 1, {74, 111, 100}},
      {"num", 18, 0, {74, 127, 12}},
      {"num", 0, 1, {74, 120, 103}},
      {"num", 14, 1, {74, 120, 100}},
      {"num", 18, 1, {74, 120, 100}},
      {"gk.db3", 0, 0, {74, 111, 74}},
      {"gk.db3", 37, 0, {74, 111, 74}},
      {"gk.db3", 261, 0, {74, 111, 100}},
      {"gk.db3", 0, 1, {74, 111, 74}},
      {"gk.db3", 1, 8, {74, 111, 74}},
      {"gk.db3", 261, 1, {74, 111, 100}},
      {"DB/CRYPT/ckd.key", 41, 0, {74, 127, 12}},
      {"DB/CRYPT/ckd.key", 0, 1, {74, 125, 12}},
      {"DB/CRYPT/ckd.key", 41, 1, {74, 104, 100}},
  };
  for (const auto& [file, offset, bits, first_entry] : cases) {
    SCOPED_TRACE(file + (" at " + std::to_string(offset)));
    Files files = original;
    // Does nothing when `bits` is 0, and the file is then cut instead.
    files[file][offset] ^= bits;
    if (bits == 0) files[file].resize(offset);
    refused(files, first_entry);
  }

  // A copy alone does not stand in for the missing `gk.db3`, and the refusal must leave it in
  // place.
  Files only_the_copy = original;
  only_the_copy["gk.db2"] = only_the_copy.extract("gk.db3").mapped();
  refused(only_the_copy, {74, 127, 12});
}

TEST_F(OldLayout, SurvivesEachFaultOfARenewal) {
  const auto set_up = [&] {
    restore_files(directory, original);
    // Without this, opening would find the generator running, renew nothing and reach none of the
    // disk steps.
    PSE_rand_close();
  };
  int successes = 0;
  const auto check = [&](bool succeeded) {
    successes += succeeded;
    EXPECT_EQ(generator_runs(), succeeded);
    EXPECT_EQ(modes_in(directory), std::set{0600});
    const Files files = files_in(directory);
    // `at` throws if `gk.db3` is missing, so the file must exist wherever the fault struck. Once
    // it has changed, the copy must still be there, even if the operation reported success.
    if (files.at("gk.db3") != original.at("gk.db3")) {
      EXPECT_TRUE(files.contains("gk.db2"));
    }
    // Closing the generator makes the next open renew again, starting from whatever the fault left
    // behind.
    PSE_rand_close();
    EXPECT_TRUE(gives_the_key(open().get()));
  };
  const std::function<bool()> operations[] = {[&] { return open() != nullptr; },
                                              [&] { return renew() == 1; }};
  for (const auto& operation : operations) {
    for (const Fault fault : {Fault::fails_once, Fault::keeps_failing, Fault::kills}) {
      // Reset for each kind of fault, because `check` adds to it at every step.
      successes = 0;
      EXPECT_EQ(at_each_disk_step(fault, {set_up, operation, check}), 10);
      EXPECT_EQ(successes, fault == Fault::kills ? 0 : 2);  // The write and the sync that erase the copy.
    }
  }
}

TEST_F(OldLayout, BacksEachSignatureKeyUpOnce) {
  const std::string key = directory + "/DB/SIGN/sec_sgn.key";
  EXPECT_EQ(back_up(), "sec_sgn.001");
  EXPECT_EQ(content_of(area.data()), content_of(key));
  EXPECT_EQ(modes_in(directory), std::set{0600});
  // The key has not changed, so the existing copy is found and named again.
  EXPECT_EQ(back_up(), "sec_sgn.001");

  // None of the next three counts as a copy of the new key: `.002` is one byte longer, `unrelated`
  // has the right content under the wrong name, and `.003` is only a link to the key itself. The
  // first free number is therefore 4.
  scratch.write("old/DB/SIGN/sec_sgn.key", std::string(42, 'x'));
  scratch.write("old/DB/SIGN/sec_sgn.002", std::string(43, 'x'));
  scratch.write("old/DB/SIGN/unrelated", std::string(42, 'x'));
  fs::create_symlink(key, directory + "/DB/SIGN/sec_sgn.003");
  {
    // The fault lasts for this block only. The area still held the name of the first copy, so the
    // empty string shows that a failure clears it.
    const DiskFault fault{Fault::fails_once, 1};
    EXPECT_EQ(back_up(), "(failed)");
    EXPECT_STREQ(area.data(), "");
  }
  EXPECT_EQ(back_up(), "sec_sgn.004");

  fs::resize_file(key, 41);
  EXPECT_EQ(back_up(), "(failed)");
  fs::remove(key);
  EXPECT_EQ(back_up(), "");
}

TEST_F(OldLayout, GivesNamesOnlyWhenTheyFit) {
  char* out = area.data();
  EXPECT_STREQ(PSE30_make_filename(out, "a\\b", OldPseFile::kek), "a/b/DB/CRYPT/ckd.key");
  EXPECT_STREQ(make_fname(out, "a\\", "b\\c", "d"), "a/b/c.d");
  EXPECT_STREQ(make_fname(out, "a", nullptr, nullptr), "a/");
  EXPECT_EQ(PSE30_make_filename(out, "a", OldPseFile{-1}), nullptr);

  // With this directory, a name of seven characters just fits and one of eight does not. A path
  // that is too long gives null, not a shortened name.
  const std::string longest(4083, 'd');
  EXPECT_EQ(PSE30_make_filename(out, longest.c_str(), OldPseFile::master_key), out);
  EXPECT_EQ(PSE30_make_filename(out, longest.c_str(), OldPseFile::signature_key), nullptr);
  EXPECT_EQ(make_fname(out, longest.c_str(), "1234567", ".key"), out);
  EXPECT_EQ(make_fname(out, longest.c_str(), "12345678", ".key"), nullptr);
}

}  // namespace
}  // namespace tarnwell
