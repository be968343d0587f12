// A PSE directory is four files that whoever reaches the disk may change, and its keys beside them. The
// first byte chooses the file that the input replaces in an otherwise sound PSE; the PSE is then opened,
// which checks the shares, the KEK and the random state, and its KEK protects and recovers a secret; the
// older interface opens it too. A key file is read under the PSE, then signs and verifies.
#include <array>
#include <string>

#include "frame/encoding/text.h"
#include "frame/file/content.h"
#include "frame/upcalls.h"
#include "fuzz.h"
#include "key_use.h"
#include "keystore/key/context.h"
#include "keystore/key/summary.h"
#include "keystore/pse/context.h"
#include "keystore/pse/file_names.h"
#include "keystore/pse/pse31.h"
#include "keystore/pse/wrap.h"

namespace tarnwell::fuzz {
namespace {

// A PSE of clear masks under the CryptoPro A S-box, from the library's test data, by file.
constexpr std::array<const char*, 4> sound_files = {
    "2208894f5dba2b322e17b179033d020b55a67a5cdf10ded8ad8fc11b9b217f67d8bf820771b9e21a7d4c9f2b3b9670d4"
    "2f582f581b523aec57b3e739691877fce965f14ba600012663b66d9b9808744f2b64e84c81dbce211da67570fbb0b35a"
    "07a0cf38d0945642160b672e237063558dd78dfb3a2392297d631a9173ee71286ff0c30baf1f4da2c5d1ec948061f081"
    "d2fe4e7f229ac85bce2e3ef090c43b5f30a0229ac427c80359c76015b406a2a99fb8f40623a7f77d6798b00ab1acbfda"
    "34b076d0914eadf8d26b079c737c22e7398ce6a460cc27358fb7b2b2c387835253ea6b0b7fb3",
    "41b198c534c751dc2daddcefb25b07bb29f6bb120555b7fefa13cb7179b25154",
    "857727f9723b09a92c3c9a3eba4de61fbf7bc3c514a612d0f039e017781b266a2211ab2b",
    "18d1cd8d54476dd4fb3e8a5bf4130f71acf05beff7f594d10a90381c21ea51c9ce2f8229"};
constexpr int key_file = 4;  // After the four PSE files: "keys/00000001.key".

std::string path_of(int file) {
  const auto path = file == key_file ? path_in(fuzz::scratch_directory().c_str(), "keys/00000001.key")
                                     : path_in(fuzz::scratch_directory().c_str(), PseFile{file});
  return path.value_or("");
}

void restore_sound_files() {
  for (int file = 0; file < static_cast<int>(sound_files.size()); ++file) {
    const Owned<BUFFER> content{BUFFER_hex2bin(sound_files[file], -1)};
    BUFFER_write_file(path_of(file).c_str(), content.get());
  }
}

Owned<BUFFER> content_of(PseFile file) {
  return Owned<BUFFER>{BUFFER_read_file(path_of(static_cast<int>(file)).c_str())};
}

/// The older interface opens the same files, with the masks and the KEK that the caller read, and
/// recovers the seed of the random state.
void open_as_before() {
  const Owned<BUFFER> masks = content_of(PseFile::masks);
  const Owned<BUFFER> kek = content_of(PseFile::kek);
  const Owned<BUFFER> state = content_of(PseFile::random_state);
  if (!masks || !kek || kek->length != opaque_size || !state || state->length != opaque_size) return;
  const std::string master_key = path_of(static_cast<int>(PseFile::master_key));
  PSE* pse = PSE31_open(master_key.c_str(), masks->data, masks->length, kek->data, SboxId::cryptopro_a);
  std::array<uint8_t, 32> seed{};
  PSE31_read_opaque(pse, state->data, seed.data());
  PSE31_close(pse);
}

void sign_and_verify(PSE* pse, const std::string& path) {
  const Owned<PKEY_CTX> ctx{PKEY_CTX_new()};
  PKEY_CTX_set_PSE(ctx.get(), pse);
  if (PKEY_CTX_set_path(ctx.get(), path.c_str()) && PKEY_CTX_read(ctx.get())) {
    use_private_key(*PKEY_CTX_get_pkey(ctx.get())->key);
  }
}

}  // namespace
}  // namespace tarnwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using namespace tarnwell::fuzz;
  const Round round;
  const auto [selector, rest] = select_first({data, size});
  const int file = selector % (key_file + 1);
  restore_sound_files();
  const std::string path = path_of(file);
  CADB_write_file(path.c_str(), rest.data(), static_cast<int>(rest.size()));
  // The random state is read only by the open that starts the generator.
  if (file == static_cast<int>(PseFile::random_state)) PSE_rand_close();

  if (file < key_file) open_as_before();

  const Owned<PSE_CTX> ctx{PSE_CTX_new()};
  PSE_CTX_set_path(ctx.get(), fuzz::scratch_directory().c_str(), 0);
  if (!PSE_CTX_read(ctx.get())) return 0;
  PSE* pse = PSE_CTX_get_pse(ctx.get());
  std::array<uint8_t, opaque_size> opaque{};
  std::array<uint8_t, 32> secret{1, 2, 3};
  if (PSE_write_opaque(pse, secret.data(), opaque.data())) PSE_read_opaque(pse, opaque.data(), secret.data());
  if (file == key_file) sign_and_verify(pse, path);
  return 0;
}
