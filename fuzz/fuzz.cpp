#include "fuzz.h"

#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <system_error>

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

const std::string& scratch_directory() {
  // Never destroyed, so that it outlives the handler that removes it at exit.
  static const std::string* const made = [] {
    const char* base = std::getenv("TMPDIR");
    auto* pattern = new std::string{base != nullptr && *base != '\0' ? base : "/tmp"};
    *pattern += "/tarnwell-fuzz-XXXXXX";
    if (mkdtemp(pattern->data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return pattern;
  }();
  return *made;
}

}  // namespace tarnwell::fuzz
