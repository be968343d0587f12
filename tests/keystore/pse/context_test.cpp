#include "keystore/pse/context.h"

#include <gtest/gtest.h>

#include "frame/file/path.h"
#include "keystore/random/pse_rand.h"
#include "support/errors.h"
#include "support/gathering.h"
#include "support/pse.h"
#include "support/pse_directory.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

using Getter = int (*)(PSE_CTX*, uint8_t*, int*);

class PseContext : public testing::Test {
 protected:
  void generate() {
    const UnattendedGathering gathering;
    ASSERT_EQ(PSE_CTX_generate(ctx), 1);
  }

  const ScratchDirectory scratch;
  const Owned<PSE_CTX> owner = context_at(scratch / "");
  PSE_CTX* const ctx = owner.get();
  Bytes out = Bytes(300, 0xEE);
  int length = 0;
};

TEST_F(PseContext, RefusesAForeignHandleUnderTheCodeOfEachCall) {
  ctx->tag = TypeTag::pkey_ctx;
  const std::pair<std::function<int()>, int> calls[] = {
      {[&] { return PSE_CTX_set_path(ctx, "x", 0); }, 332},
      {[&] { return PSE_CTX_get_kek(ctx, nullptr, &length); }, 332},
      {[&] { return PSE_CTX_read(ctx); }, 333},
      {[&] { return PSE_CTX_write(ctx); }, 334},
      {[&] { return PSE_CTX_generate(ctx); }, 335},
      {[&] { return PSE_CTX_erase(ctx); }, 377},
      {[&] { return PSE_CTX_set_device_callback(ctx, nullptr); }, 378},
      {[&] { return PSE_CTX_set_device_user_data(ctx, nullptr); }, 379}};
  for (const auto& [call, code] : calls) {
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {66, code, 12}}));
  }
  PSE_CTX_free(ctx);
  EXPECT_EQ(PSE_CTX_get_pse(ctx), nullptr);
  EXPECT_EQ(PSE_CTX_get_pse(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 270, 17}}));
  ctx->tag = TypeTag::pse_ctx;
}

TEST_F(PseContext, KeepsItsSettingsInRange) {
  EXPECT_EQ(PSE_CTX_set_sbox(ctx, SboxId::hash_default), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(PSE_CTX_set_kek(ctx, nullptr, 36), 0);
  EXPECT_EQ(PSE_CTX_set_kek(ctx, "\x22\x08\x41\x42\x00\x43", -1), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 332, 12}, {66, 332, 12}, {66, 332, 12}}));
  EXPECT_EQ(number_of(ctx->sbox_id), 32);

  for (const auto& [shares, size] : {std::pair{1, 38}, {3, 70}, {9, 230}}) {
    PSE_CTX_set_masks_num(ctx, shares);
    generate();
    EXPECT_EQ(PSE_CTX_get_mkey(ctx, nullptr, &length), 1);
    EXPECT_EQ(length, size);
  }
  EXPECT_EQ(files_in(scratch / ""), Files{});
}

TEST_F(PseContext, CopiesItsPartsOutOnlyWhereTheyFit) {
  EXPECT_EQ(PSE_CTX_get_masks(ctx, out.data(), &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 332, 12}}));
  EXPECT_EQ(PSE_CTX_get_rand(ctx, out.data(), &length), 0);
  EXPECT_EQ(last_error(), 6);

  generate();
  const std::pair<Getter, int> getters[] = {
      {PSE_CTX_get_mkey, 230}, {PSE_CTX_get_masks, 32}, {PSE_CTX_get_kek, 36}, {PSE_CTX_get_rand, 36}};
  for (const auto& [get, size] : getters) {
    Bytes exact(size, 0xEE);
    length = size - 1;
    EXPECT_EQ(get(ctx, exact.data(), &length), 0);
    EXPECT_EQ(exact, Bytes(size, 0xEE));
    ASSERT_EQ(length, size);
    EXPECT_EQ(get(ctx, exact.data(), &length), 1);
    EXPECT_NE(exact, Bytes(size, 0xEE));
    EXPECT_EQ(get(ctx, exact.data(), nullptr), 0);
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(take_errors(), (Errors{{66, 332, 12}}));
  }
  length = 0;
  EXPECT_EQ(PSE_CTX_get_rand(ctx, nullptr, &length), 0);
  EXPECT_EQ(PSE_CTX_get_rand(ctx, out.data(), &length), 1);
  EXPECT_TRUE(PSE_read_opaque(PSE_CTX_get_pse(ctx), out.data(), out.data()));

  ctx->flags = PseFlag::stored_random;
  EXPECT_EQ(PSE_CTX_get_rand(ctx, out.data(), &length), 1);
  EXPECT_EQ(length, 0);
}

TEST_F(PseContext, GeneratesOnlyWithEntropy) {
  EXPECT_EQ(PSE_CTX_generate(ctx), 0);
  EXPECT_FALSE(generator_runs());
  CADB_clear_error();
  EXPECT_EQ(PSE_CTX_write(ctx), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{66, 334, 12}}));

  const QuickGathering quick;
  PSE_CTX_set_rand_user_data(ctx, &length);
  PSE_CTX_set_rand_callback(ctx, [](int character, int, int, void* presses) {
    ++*static_cast<int*>(presses);
    return character;
  });
  EXPECT_EQ(PSE_CTX_generate(ctx), 1);
  EXPECT_GT(length, 0);
}

TEST_F(PseContext, NeverGivesClearMasksWhenThereIsAPassword) {
  generate();
  length = 300;
  ASSERT_EQ(PSE_CTX_get_masks(ctx, out.data(), &length), 1);
  const Bytes clear{out.begin(), out.begin() + length};
  PSE_CTX_set_passwd(ctx, "secret", 0);

  // Each time a new encryptedData (messages/cms), under a new IV.
  Bytes given[2];
  for (Bytes& masks : given) {
    length = 300;
    ASSERT_EQ(PSE_CTX_get_masks(ctx, out.data(), &length), 1);
    masks.assign(out.begin(), out.begin() + length);
    EXPECT_GT(masks.size(), clear.size() + 32);
    EXPECT_EQ(masks.front(), 0x30);
    EXPECT_EQ(std::ranges::search(masks, clear).size(), 0U);
  }
  EXPECT_NE(given[0], given[1]);
  EXPECT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_GT(content_of(scratch / "masks.db3").size(), clear.size() + 32);

  PSE_CTX_set_passwd(ctx, nullptr, 0);
  EXPECT_EQ(PSE_CTX_write(ctx), 1);
  EXPECT_EQ(content_of(scratch / "masks.db3"), text_of(clear));

  // Raw masks are held as stored, under the password already, and are given as they are.
  const std::string stored = "masks under a password, which are longer than a share";
  PSE_CTX_set_passwd(ctx, "secret", 0);
  ctx->flags = PseFlag::raw;
  ASSERT_EQ(PSE_CTX_set_masks(ctx, stored.data(), std::ssize(stored)), 1);
  EXPECT_EQ(PSE_CTX_get_masks(ctx, out.data(), &length), 1);
  EXPECT_EQ(text_of({out.data(), static_cast<size_t>(length)}), stored);
}

TEST_F(PseContext, NeverTakesATokenForADirectory) {
  const auto previous = std::filesystem::current_path();
  make_pse_at(scratch / "pkcs11:/module");
  const Files before = files_in(scratch / "");
  std::filesystem::current_path(scratch / "");

  PSE_CTX_set_path(ctx, "pkcs11:\\module", 0);
  generate();
  EXPECT_EQ(PSE_CTX_write(ctx), 0);
  EXPECT_EQ(PSE_CTX_erase(ctx), 0);
  ctx->flags = PseFlag::always_read_parts;
  EXPECT_EQ(PSE_CTX_read(ctx), 0);
  std::filesystem::current_path(previous);
  EXPECT_EQ(files_in(scratch / ""), before);
}

TEST_F(PseContext, PassesOverTheEmptySlotsOfAMethod) {
  generate();
  const PSE_CTX_METHOD idle;
  ctx->method = &idle;
  for (const auto operation : {PSE_CTX_read, PSE_CTX_generate, PSE_CTX_write, PSE_CTX_erase}) {
    EXPECT_EQ(operation(ctx), 1);
  }
  EXPECT_EQ(PSE_CTX_get_pse(ctx), nullptr);
}

TEST(PseFileNames, AreGivenOnlyWhenTheyFit) {
  std::vector<char> area(max_path_length + 1);
  char* out = area.data();
  EXPECT_STREQ(PSE_CTX_make_fname(out, "a\\b\\", PseFile::store), "a/b/store.pfx");
  EXPECT_STREQ(PSE_CTX_pkey_fname("d", out), "d/keys/00000001.key");
  EXPECT_STREQ(PSE_CTX_pkey_fname_by_index("d/", 0x1A, out), "d/keys/0000001A.key");
  EXPECT_EQ(PSE_CTX_make_fname(out, "d", PseFile{6}), nullptr);
  EXPECT_EQ(PSE_CTX_make_fname(out, nullptr, PseFile::kek), nullptr);

  EXPECT_EQ(PSE_CTX_make_fname(out, std::string(4083, 'd').c_str(), PseFile::masks), out);
  EXPECT_EQ(PSE_CTX_make_fname(out, std::string(4084, 'd').c_str(), PseFile::keys), nullptr);
  EXPECT_EQ(PSE_CTX_pkey_fname(std::string(4077, 'd').c_str(), out), out);
  EXPECT_EQ(PSE_CTX_pkey_fname(std::string(4078, 'd').c_str(), out), nullptr);
}

}  // namespace
}  // namespace tarnwell
