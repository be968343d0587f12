// make_pse DIR: makes a new software key store, a PSE, for Java to keep a key in.
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

#include "frame/base/secret.h"
#include "frame/error/report.h"
#include "frame/file/path.h"
#include "frame/file/status.h"
#include "frame/start/start.h"
#include "keystore/pse/context.h"
#include "keystore/random/entropy.h"

namespace tarnwell {
namespace {

/// Takes the place of a user at the keyboard: each event brings bytes from the kernel's generator.
int gather_from_kernel(EntropyRecord* record, int, KeyPressCallback, void*, EntropyUpdate) {
  constexpr int most_events = 100'000;
  constexpr int event_size = 32;
  SecretArray<event_size> bytes;
  for (int event = 0; event < most_events; ++event) {
    if (getrandom(bytes.data(), event_size, 0) != event_size) return 0;
    if (RAND_entropy_update_ex(record, bytes.data(), event_size)) return 1;
  }
  return 0;
}

/// Any part counts: to write over it would lose the keys that are kept under it.
bool holds_pse(const char* directory) {
  for (const PseFile part : {PseFile::master_key, PseFile::masks, PseFile::kek, PseFile::random_state}) {
    const auto file = path_in(directory, part);
    if (file && CADB_file_exists(file->c_str())) return true;
  }
  return false;
}

bool make_store(const char* directory) {
  if (holds_pse(directory)) {
    std::fprintf(stderr, "make_pse: %s already holds a PSE\n", directory);
    return false;
  }
  RAND_set_entropy_gathering_cb(gather_from_kernel);
  const Owned<PSE_CTX> ctx{PSE_CTX_new()};
  if (PSE_CTX_set_path(ctx.get(), directory, 0) && PSE_CTX_generate(ctx.get()) && PSE_CTX_write(ctx.get())) {
    return true;
  }
  std::fprintf(stderr, "make_pse: cannot make a PSE in %s\n", directory);
  tarnwell::ERR_print_errors_fp(stderr);
  return false;
}

}  // namespace
}  // namespace tarnwell

int main(int argc, char** argv) {
  if (argc != 2 || *argv[1] == '\0' || *argv[1] == '-' || tarnwell::is_pkcs11_token(argv[1])) {
    std::fputs("usage: make_pse DIR\n", stderr);
    return 2;
  }
  tarnwell::CADB_init();
  const bool made = tarnwell::make_store(argv[1]);
  tarnwell::CADB_close();
  return made ? EXIT_SUCCESS : EXIT_FAILURE;
}
