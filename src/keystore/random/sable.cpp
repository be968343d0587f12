/*
 * Draws random bytes from a hardware card through a library opened at run time, and offers this as
 * a `RAND_METHOD`. Starting opens the library, resolves its two entry points and asks whether a
 * card is present. Requests then go through a block reader that calls the card one whole block at
 * a time. The handle, the read function and the reader are shared state, which `SABLE_close`
 * clears together.
 */
#include "keystore/random/sable.h"

#include <dlfcn.h>

#include "frame/base/lock.h"
#include "frame/error/codes/rand.h"
#include "frame/error/failure.h"
#include "frame/random/block_reader.h"

namespace tarnwell {
namespace {

/// Within one request.
constexpr int max_failed_reads = 6;

// Guarded by Lock::rand.
void* library = nullptr;
card::Read* read_card = nullptr;
constinit BlockReader<card::block_size> reader;

bool open_card() {
  // A false result can leave the library open, so the caller has to run `SABLE_close` after it.
  library = dlopen(card::library_name, RTLD_NOW);
  if (library == nullptr) return false;
  auto* present = reinterpret_cast<card::Present*>(dlsym(library, card::present_name));
  read_card = reinterpret_cast<card::Read*>(dlsym(library, card::read_name));
  return present != nullptr && read_card != nullptr && present() == 0;
}

int sable_rand_cleanup() {
  SABLE_close();
  return 1;
}

// The card's entries carry the framework's function codes under Lib::pse.
int sable_rand_init(uint8_t* /*output*/, const KeyPressPrompt* /*prompt*/) {
  const Failure fail{Lib::pse, RandFunction::SABLE_rand_init};
  if (library != nullptr || open_card()) return 1;
  // Keeps the rule that a non-null `library` comes with a resolved `read_card`; `sable_rand_bytes`
  // tests only the former.
  SABLE_close();
  return fail(Reason::internal_error);
}

int sable_rand_bytes(uint8_t* output, int length) {
  const Failure fail{Lib::pse, RandFunction::SABLE_rand_bytes};
  if (library == nullptr) return 0;

  int failed_reads = 0;
  const int delivered = reader.read(mutable_bytes_at(output, length), [&](auto& block) {
    while (read_card(block.data(), card::block_size) != 0) {
      // The count spans all blocks of the request: five failures are retried and the sixth ends
      // it, even when reads in between succeeded.
      if (++failed_reads == max_failed_reads) return false;
    }
    return true;
  });
  if (delivered != length) return fail(Reason::internal_error);
  return length;
}

constexpr RAND_METHOD rand_sable_meth{
    .bytes = sable_rand_bytes,
    .cleanup = sable_rand_cleanup,
    .init = sable_rand_init,
};

}  // namespace

const RAND_METHOD* RAND_sable() { return &rand_sable_meth; }

void SABLE_close() {
  const GlobalLock lock{Lock::rand};
  if (library != nullptr) dlclose(library);
  library = nullptr;
  read_card = nullptr;
  reader.reset();
}

}  // namespace tarnwell
