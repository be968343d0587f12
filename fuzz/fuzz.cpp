#include "fuzz.h"

#include "frame/error/state.h"
#include "frame/start/start.h"
#include "ossl/libcrypto.h"

namespace tarnwell::fuzz {

Round::Round() {
  // The library stays started until the process ends, as in an application that loaded it.
  [[maybe_unused]] static const bool started = CADB_init() != 0;
}

Round::~Round() {
  CADB_clear_error();
  ::ERR_clear_error();
}

Selected select_first(Input input) {
  if (input.empty()) return {0, input};
  return {input.front(), input.subspan(1)};
}

}  // namespace tarnwell::fuzz
