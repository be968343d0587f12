/*
 * Opens a PSE from the files of the older layout and renews the shares of its master key. The
 * S-box is joined first, because the master key's shares are merged with it; the master key then
 * opens the KEK's record and checks the number file. The first share also serves as the random
 * generator's state, so starting a generator and writing new shares belong together, both under
 * `Lock::rand`. The other functions offer single steps of this, or read the signature key's record
 * under the KEK.
 */
#include "keystore/pse/old_layout.h"

#include <algorithm>

#include "frame/base/lock.h"
#include "frame/base/memory.h"
#include "frame/error/codes/evp.h"
#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "frame/file/descriptor.h"
#include "frame/file/path.h"
#include "gost/r3410/parameters.h"
#include "keystore/pse/master_key.h"
#include "keystore/pse/wrap.h"
#include "keystore/random/pse_rand.h"

namespace tarnwell {
namespace {

constexpr uint8_t record_marker = 0x22;
constexpr uint8_t sbox_marker = 0x40;
// Byte 1 holds the number of shares both in the S-box record and in a share block.
constexpr int count_offset = 1;
// The marker and the 14 bytes after it, which the MAC covers; with the MAC the record has 19
// bytes.
constexpr int number_size = 15;

using SboxRecord = SecretArray<old_sbox_record_size>;
using NumberRecord = std::array<uint8_t, number_size + goste_mac_size>;

constexpr Failure init_failure{Lib::pse, PseFunction::TARNLIB_init};
constexpr Failure step_failure{Lib::pse, PseFunction::PSE30_read};
constexpr Failure sbox_failure{Lib::pse, PseFunction::PSE_read_sbox};
constexpr Failure load_failure{Lib::pse, PseFunction::PSE_load_mkey};

// XORs the seven 64-byte shares, which start at bytes 6, 70 and so on up to 390, into a zeroed
// `sbox`. The two leading bytes are tested first, so a refused record leaves `sbox` as it was.
bool join_sbox(const uint8_t* record, uint8_t* sbox) {
  if (record[0] != sbox_marker || record[count_offset] != old_sbox_shares) return false;
  std::fill_n(sbox, sizeof(Sbox), 0);
  for (int i = 0; i < old_sbox_shares; ++i) {
    xor_bytes(sbox, record + old_header_size + i * sizeof(Sbox), sbox, sizeof(Sbox));
  }
  return true;
}

/// Loads `key`, masked, and returns the file's content, which holds at least one share.
std::optional<SecretBytes> load_shares(const char* path, GOSTE_KEY& key, const uint8_t* sbox) {
  // Room for as many shares as a count byte can state: 6 + 255 * 32 = 8166 bytes.
  SecretBytes content(share_block_size(UINT8_MAX));
  const int length = PSE30_read_file(path, content.data(), static_cast<int>(content.size()));
  // Also catches the -1 of a failed read. From here on there are at least 6 + 32 = 38 bytes, on
  // which `first_share_of` relies.
  if (length < share_block_size(1)) return load_failure(Lib::pse);
  content.resize(length);

  SecretBytes block = content;
  // Lowers the count to the whole shares present: a block that says 8 in a file of 198 bytes gets
  // (198 - 6) / 32 = 6. Only the working copy changes; the content returned stays as read, so that
  // `renew_shares` can put the same bytes into "gk.db2".
  block[count_offset] = std::min<int>(block[count_offset], (length - old_header_size) / share_size);
  if (!PSE_mkey_merge(&key, block.data(), length, sbox)) return std::nullopt;
  return content;
}

const uint8_t* first_share_of(const SecretBytes& block) { return &block[old_header_size]; }

// Ties the number file to this master key and S-box: the MAC of its first 15 bytes must equal the
// 4 that follow. Needs a loaded master key.
bool check_number(const PSE& pse, const NumberRecord& record) {
  const Failure fail{Lib::pse, PseFunction::PSE_check_num_info};
  if (record.front() != record_marker) return fail(PseReason::invalid_object_format);
  const ClearKey key{pse.master_key};
  const auto mac =
      key ? mac_of(ByteView{record}.first(number_size), key.data(), pse.sbox.data()) : std::nullopt;
  if (!mac) return false;
  return equal_in_constant_time(*mac, ByteView{record}.subspan(number_size)) ? true
                                                                             : fail(PseReason::invalid_mac);
}

/// A PSE with its S-box and master key, and what is needed to renew its shares.
struct OldPse {
  // `find` must succeed before `load`, which takes the S-box record and the path from it.
  Owned<PSE> pse{PSE_new()};
  std::string master_key_path;
  std::string copy_path;
  SboxRecord sbox_record{};
  // The master-key file as read: its first share seeds the generator, and all of it goes into the
  // copy.
  SecretBytes block;

  bool find(const char* directory) {
    master_key_path = path_in(directory, OldPseFile::master_key).value_or("");
    copy_path = path_in(directory, OldPseFile::master_key_copy).value_or("");
    return read_old_file(directory, OldPseFile::sbox, sbox_record) &&
           PSE30_file_exists(master_key_path.c_str());
  }

  bool load() {
    if (!PSE_load_sbox_old(pse.get(), sbox_record.data())) return false;
    block = load_shares(master_key_path.c_str(), pse->master_key, pse->sbox.data()).value_or(SecretBytes{});
    // `load_shares` never returns an empty block, so an empty one can stand for its failure.
    return !block.empty();
  }
};

/// As when somebody has put the copy back by making "gk.db3" a link to it.
bool copy_is_the_master_key_file(const OldPse& old) {
  // Opening follows links, so a "gk.db3" that points to the copy compares equal. Erasing the copy
  // would then take away the only share block.
  const auto copy = FileDescriptor{old.copy_path, O_RDONLY}.status();
  const auto master_key = FileDescriptor{old.master_key_path, O_RDONLY}.status();
  return copy && master_key && is_same_file(*copy, *master_key);
}

bool renew_shares(const OldPse& old) {
  const int length = static_cast<int>(old.block.size());
  const ClearKey key{old.pse->master_key};
  // The order protects the key: the old block is in "gk.db2" before "gk.db3" is touched, and if
  // the save fails, that copy stays. Null masks mean that all eight new shares go into the file.
  if (!key || PSE30_write_file(old.copy_path.c_str(), old.block.data(), length) != length ||
      !PSE_save_mkey(old.master_key_path.c_str(), key.data(), nullptr, nullptr, old.pse->sbox.data())) {
    return false;
  }
  // A copy that stays does no harm to the key.
  if (!copy_is_the_master_key_file(old)) PSE30_erase_file(old.copy_path.c_str());
  return true;
}

/// The first share is this layout's random state, so a start must be followed by new shares. `Lock::rand`
/// must be held since the test for a generator; it also keeps other threads off the two files.
bool start_generator(const OldPse& old) {
  SecretArray<opaque_size> state;
  // The generator takes its state in protected form, so the share is first wrapped under the PSE's
  // KEK, which must be set by now.
  if (!PSE_write_opaque(old.pse.get(), first_share_of(old.block), state.data())) return false;
  // The generator has to run before the shares are renewed, since new shares need random bytes.
  if (PSE31_rand_init(old.pse.get(), state.data(), nullptr, nullptr) && renew_shares(old)) return true;
  // Without new shares the file may still hold the state just used, and the next start would
  // repeat it.
  PSE_rand_close();
  return false;
}

// The marker of the KEK's record is tested here because `PSE_load_kek_old` skips the header. With
// a generator already running, no file is written.
bool open(OldPse& old, const uint8_t* kek_record, const NumberRecord& number) {
  if (!old.load() || kek_record[0] != record_marker || !PSE_load_kek_old(old.pse.get(), kek_record) ||
      !check_number(*old.pse, number)) {
    return false;
  }
  const GlobalLock lock{Lock::rand};
  return generator_runs() || start_generator(old);
}

}  // namespace

PSE* TARNLIB_init_ex(const char* directory, const uint8_t* kek_record) {
  OldPse old;
  NumberRecord number;
  OldKeyRecord stored_kek;
  // A KEK record from the caller takes the place of the file, which may then be missing.
  if (!old.find(directory) || !read_old_file(directory, OldPseFile::number, number) ||
      (kek_record == nullptr && !read_old_file(directory, OldPseFile::kek, stored_kek))) {
    return init_failure(Reason::internal_error, Reason::internal_error);
  }

  // `PSE_read_sec_sgn_old` later finds the signature key through this path and refuses a PSE
  // without one.
  old.pse->path = directory;
  if (!open(old, kek_record != nullptr ? kek_record : stored_kek.data(), number)) {
    step_failure(Reason::internal_error, Reason::internal_error);
    return init_failure(Reason::internal_error);
  }
  return old.pse.release();
}

int PSE_gk_backup(const char* path) {
  if (path == nullptr) return step_failure(Reason::internal_error, Reason::internal_error);
  OldPse old;
  // Only the directory part of `path` counts; the file names in it come from the table.
  if (!old.find(directory_of(with_forward_slashes(path)).c_str())) {
    init_failure(Reason::internal_error);
    return step_failure(Reason::internal_error);
  }
  if (!old.load()) return step_failure(Reason::internal_error, Reason::internal_error);

  // The seed travels to the generator under a KEK, and any will do for that.
  old.pse->kek = old.pse->master_key;
  const GlobalLock lock{Lock::rand};
  // Unlike `TARNLIB_init_ex`, this renews the shares even when a generator runs. `start_generator`
  // does so itself, so either way it happens once.
  const bool renewed = generator_runs() ? renew_shares(old) : start_generator(old);
  return renewed ? 1 : step_failure(Reason::internal_error, Reason::internal_error);
}

int PSE_load_mkey_old(const char* path, GOSTE_KEY* key, uint8_t* first_share, const uint8_t* sbox) {
  // Destroyed before the arguments are tested, so that a refused call leaves no earlier key behind
  // either.
  GOSTE_KEY_destroy(key);
  if (key == nullptr || first_share == nullptr) return load_failure(Lib::pse);
  const auto block = load_shares(path, *key, sbox);
  if (!block) return 0;
  std::copy_n(first_share_of(*block), share_size, first_share);
  return GOSTE_KEY_unmask(key);
}

PSE* PSE_init_old(const char* master_key_path, uint8_t* first_share, SboxId sbox_id) {
  const Failure fail{Lib::pse, PseFunction::PSE_init};
  const uint8_t* sbox = GOSTE_nid2sbox(sbox_id);
  if (sbox == nullptr) return fail(Lib::pse);

  Owned<PSE> pse = make_pse(sbox);
  GOSTE_KEY& key = pse->master_key;
  // The load leaves the key's bytes clear in `key.key`, and `GOSTE_KEY_init` sets the record up
  // anew from those same bytes.
  if (!PSE_load_mkey_old(master_key_path, &key, first_share, sbox) || !GOSTE_KEY_init(&key, key.key.data())) {
    return fail(Lib::pse);
  }
  return pse.release();
}

int PSE_load_sbox_old(PSE* pse, const uint8_t* record) {
  if (pse == nullptr || record == nullptr || !join_sbox(record, pse->sbox.data())) {
    return sbox_failure(Reason::internal_error);
  }
  return 1;
}

int PSE_load_sbox(PSE* pse, const uint8_t* sbox) {
  if (pse == nullptr || sbox == nullptr) return 0;
  std::copy_n(sbox, pse->sbox.size(), pse->sbox.begin());
  return 1;
}

int PSE_read_sbox(const char* path, uint8_t* sbox) {
  if (sbox == nullptr) return sbox_failure(Reason::internal_error);
  // `join_sbox` writes nothing when it refuses a record, so clearing here is what gives zeros on
  // failure.
  std::fill_n(sbox, sizeof(Sbox), 0);
  SboxRecord record;
  if (PSE30_read_file(path, record.data(), old_sbox_record_size) != old_sbox_record_size ||
      !join_sbox(record.data(), sbox)) {
    return sbox_failure(Reason::internal_error);
  }
  return 1;
}

int PSE_load_kek_old(PSE* pse, const uint8_t* record) {
  // Null is handed on as null, because adding the header's size to it would make a pointer that no
  // longer looks null.
  return PSE_load_kek(pse, record != nullptr ? record + old_header_size : nullptr);
}

int PSE_read_opaque_old(PSE* pse, const uint8_t* record, uint8_t* out) {
  if (!PSE_read_opaque(pse, record != nullptr ? record + old_header_size : nullptr, out)) return 0;
  // Reverses in place and only after success: stored bytes 01 02 ... 20 come out as 20 ... 02 01.
  TARNLIB_invert(out, goste_key_size);
  return 1;
}

int PSE_read_sec_sgn_old(PSE* pse, uint8_t* record) {
  const Failure fail{Lib::pse, PseFunction::PSE_read_sec_sgn_old};
  if (pse == nullptr || !pse->path || record == nullptr ||
      !read_old_file(pse->path->c_str(), OldPseFile::signature_key, {record, old_key_record_size})) {
    return fail(Reason::internal_error);
  }
  return 1;
}

GOSTS* R3410_read_pse_sec_sgn(PSE* pse, const uint8_t* record) {
  // Callers know this failure by a code that another function owns.
  const Failure fail{Lib::evp, EvpFunction::EVP_PKEY_read_buffer};
  Owned<GOSTS> key{GOSTS_new()};
  SecretArray<goste_key_size> x;
  if (!key || !PSE_read_opaque_old(pse, record, x.data())) return fail(Lib::pse);

  key->x.reset(new MaskedNumber{x});
  // The record holds the private value alone, so the public key is computed from it, and that
  // needs the parameters first.
  if (!GOSTS_nid2params(key.get(), ParamSetId::own) || !R3410_generate_pubkey(key.get())) {
    return fail(Lib::pse);
  }
  return key.release();
}

}  // namespace tarnwell
