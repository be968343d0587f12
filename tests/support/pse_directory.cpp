#include "support/pse_directory.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "keystore/pse/wrap.h"
#include "support/gathering.h"
#include "support/hex.h"
#include "support/pse.h"
#include "support/random.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

std::string text(ByteView bytes) { return std::string{text_of(bytes)}; }

std::string shares_of(Bytes secret, int count, TestRandom& random) {
  std::string shares;
  while (--count > 0) {
    const Bytes share = random.bytes(secret.size());
    xor_bytes(secret.data(), share.data(), secret.data(), secret.size());
    shares += text(share);
  }
  return shares + text(secret);
}

}  // namespace

Owned<PSE_CTX> context_at(const std::string& directory) {
  Owned<PSE_CTX> ctx{PSE_CTX_new()};
  PSE_CTX_set_path(ctx.get(), directory.c_str(), 0);
  return ctx;
}

Owned<PSE> make_pse_at(const std::string& directory, SboxId sbox_id, int shares) {
  const UnattendedGathering gathering;
  const Owned<PSE_CTX> ctx = context_at(directory);
  if (!PSE_CTX_set_sbox(ctx.get(), sbox_id) || !PSE_CTX_set_masks_num(ctx.get(), shares) ||
      !PSE_CTX_generate(ctx.get()) || !PSE_CTX_write(ctx.get()) || !PSE_CTX_read(ctx.get())) {
    throw std::runtime_error{"cannot make a PSE in " + directory};
  }
  return std::move(ctx->pse);
}

Owned<PSE> open_pse_at(const std::string& directory) {
  const Owned<PSE_CTX> ctx = context_at(directory);
  return PSE_CTX_read(ctx.get()) ? std::move(ctx->pse) : nullptr;
}

Bytes make_old_pse_at(const std::string& directory) {
  constexpr SboxId sbox_id = SboxId::cryptopro_b;
  const uint8_t* sbox = GOSTE_nid2sbox(sbox_id);
  TestRandom random;
  const Bytes master_key = random.bytes(32);
  const Bytes kek = random.bytes(32);
  Bytes x = random.bytes(32);
  x.front() = 0x12;  // Below q.

  const std::string number = "\x22number 0000001";
  restore_files(
      directory,
      {{"num", number + text(mac_of(bytes_of(number), master_key.data(), sbox).value())},
       {"uz.db3", "\x40\x07...." + shares_of({sbox, sbox + sizeof(Sbox)}, 7, random)},
       {"gk.db3", "\x22\x08" + text(check_value_of(master_key.data(), sbox).value()) +
                      shares_of(master_key, 8, random)},
       {"DB/CRYPT/ckd.key", "\x22....." + text(wrapped(pse_with_key(master_key, sbox_id).get(), kek))},
       {"DB/SIGN/sec_sgn.key", "......" + text(wrapped(pse_with_key(kek, sbox_id).get(), reversed(x)))}});
  return x;
}

Files files_in(const std::string& directory) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator{directory}) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(directory)] = content_of(entry.path());
  }
  return files;
}

std::set<int> modes_in(const std::string& directory) {
  std::set<int> modes;
  for (const auto& entry : fs::recursive_directory_iterator{directory}) {
    if (entry.is_regular_file()) modes.insert(number_of(entry.status().permissions()));
  }
  return modes;
}

void restore_files(const std::string& directory, const Files& files) {
  fs::remove_all(directory);
  fs::create_directories(directory);
  for (const auto& [name, content] : files) {
    const fs::path path = fs::path{directory} / name;
    fs::create_directories(path.parent_path());
    std::ofstream{path, std::ios::binary} << content;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace tarnwell
