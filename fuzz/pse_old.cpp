// A PSE directory in the older layout: the first byte chooses the file that the input replaces in an
// otherwise sound directory, and whether the open also migrates the master key to fresh shares, as it does
// when no generator runs. The S-box and master-key files are read alone; then the PSE is opened, its
// signature key read and backed up, and the master-key file renewed again.
#include <array>
#include <string>

#include "frame/file/content.h"
#include "frame/upcalls.h"
#include "fuzz.h"
#include "gost/r3410/key.h"
#include "keystore/pse/master_key.h"
#include "keystore/pse/old_layout.h"
#include "keystore/pse/pse.h"

namespace {

using namespace tarnwell;

constexpr int old_files = static_cast<int>(OldPseFile::signature_key) + 1;
constexpr uint8_t migrate = 0x80;  // Of the selector: no generator runs when the PSE is opened.

std::string path_of(int file) {
  return path_in(fuzz::scratch_directory().c_str(), OldPseFile{file}).value_or("");
}

std::string text(ByteView bytes) { return std::string{text_of(bytes)}; }

/// Shares of `secret` whose XOR gives it back; all but the last are a fixed pattern.
std::string shares_of(std::string secret, int count) {
  std::string shares;
  for (int share = 1; share < count; ++share) {
    std::string bytes(secret.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(share * 31 + i * 7);
    for (size_t i = 0; i < bytes.size(); ++i) secret[i] = static_cast<char>(secret[i] ^ bytes[i]);
    shares += bytes;
  }
  return shares + secret;
}

/// The protected form of 32 bytes under a key.
std::string wrapped(const std::string& key, const std::string& clear, const uint8_t* sbox) {
  GOSTE_KEY record;
  GOSTE_KEY_init(&record, bytes_of(key).data());
  std::array<uint8_t, opaque_size> opaque{};
  PSE_encrypt32(bytes_of(clear).data(), opaque.data(), &record, sbox);
  GOSTE_KEY_destroy(&record);
  return text(opaque);
}

/// A sound directory under the CryptoPro B S-box, made from fixed keys: by file.
const std::array<std::string, old_files>& sound_files() {
  static const std::array<std::string, old_files> files = [] {
    const uint8_t* sbox = GOSTE_nid2sbox(SboxId::cryptopro_b);
    std::string master_key(32, '\0');
    std::string kek(32, '\0');
    std::string x(32, '\0');  // Stored little-endian; big-endian it is below q.
    for (int i = 0; i < 32; ++i) {
      master_key[i] = static_cast<char>(0x11 * i + 3);
      kek[i] = static_cast<char>(0x5A ^ i);
      x[i] = static_cast<char>(i == 31 ? 0x12 : 0xC3 + i);
    }
    const std::string number = "\x22number 0000001";
    std::array<std::string, old_files> made;
    const auto file = [&made](OldPseFile name) -> std::string& { return made[static_cast<int>(name)]; };
    file(OldPseFile::number) =
        number + text(mac_of(bytes_of(number), bytes_of(master_key).data(), sbox).value());
    file(OldPseFile::sbox) = "\x40\x07...." + shares_of(text(bytes_at(sbox, sizeof(Sbox))), old_sbox_shares);
    file(OldPseFile::master_key) = "\x22\x08" +
                                   text(check_value_of(bytes_of(master_key).data(), sbox).value()) +
                                   shares_of(master_key, 8);
    file(OldPseFile::kek) = "\x22....." + wrapped(master_key, kek, sbox);
    file(OldPseFile::signature_key) = "......" + wrapped(kek, x, sbox);
    return made;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  const int chosen = (selector & ~migrate) % old_files;
  for (int file = 0; file < old_files; ++file) {
    const std::string& content = file == chosen ? text(rest) : sound_files()[file];
    CADB_write_file(path_of(file).c_str(), content.data(), static_cast<int>(content.size()));
  }
  // Copies of an earlier input's signature key would pile up, each under a name of its own.
  CADB_erase_file(path_of(static_cast<int>(OldPseFile::master_key_copy)).c_str());
  CADB_erase_file((fuzz::scratch_directory() + "/DB/SIGN/sec_sgn.001").c_str());
  if ((selector & migrate) != 0) PSE_rand_close();

  // The readers of single files, as a migration tool calls them.
  std::array<uint8_t, sizeof(Sbox)> sbox{};
  std::array<uint8_t, share_size> first_share{};
  PSE_read_sbox(path_of(static_cast<int>(OldPseFile::sbox)).c_str(), sbox.data());
  PSE_close(PSE_init_old(path_of(static_cast<int>(OldPseFile::master_key)).c_str(), first_share.data(),
                         SboxId::cryptopro_b));

  const Owned<PSE> pse{TARNLIB_init_ex(fuzz::scratch_directory().c_str(), nullptr)};
  if (!pse) return 0;
  OldKeyRecord record;
  if (PSE_read_sec_sgn_old(pse.get(), record.data())) {
    const Owned<GOSTS> key{R3410_read_pse_sec_sgn(pse.get(), record.data())};
    PSE_sec_sgn_backup(fuzz::scratch_directory().c_str(), nullptr);
  }
  PSE_gk_backup(path_of(static_cast<int>(OldPseFile::number)).c_str());
  return 0;
}
