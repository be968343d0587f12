// The random-number framework: one process-wide current generator, from which every random value comes.
//
// There is no default: until a generator is installed and seeded, `RAND_bytes` fails. `Lock::rand` is held
// while a generator's slot runs, so generators need no lock of their own.
#pragma once

#include <cstdint>

#include "frame/base/buffer.h"
#include "frame/base/flags.h"

namespace tarnwell {

/// Asks the user to press `character`, as prompt `number` of about `total`. Returns the character that was
/// pressed, or 0 or less to cancel.
using KeyPressCallback = int (*)(int character, int number, int total, void* user_data);

struct KeyPressPrompt {
  KeyPressCallback callback = nullptr;
  void* user_data = nullptr;
};

enum class RandFlag : uint32_t {
  refused = 1,  ///< Every request fails.
};
TARNWELL_FLAGS(RandFlag);

/// A generator. Any slot may be empty; all but `bytes` and `is_pseudo` return 1 or 0.
struct RAND_METHOD {
  int (*seed)(void* seed, int length) = nullptr;
  int (*bytes)(uint8_t* output, int length) = nullptr;  ///< Returns the number of bytes produced.
  int (*cleanup)() = nullptr;                           ///< Forgets all state.
  int (*init)(uint8_t* output, const KeyPressPrompt* prompt) = nullptr;
  int (*read_file)(void* first, void* second) = nullptr;
  int (*store_file)(void* argument) = nullptr;
  int (*info)(void* argument) = nullptr;
  int (*is_pseudo)() = nullptr;  ///< Not 0 when the generator must not count as a real one.
  RandFlag flags{};
};

enum class RandType : uint8_t { none = 0, card = 4, congruential = 5, gamma = 6 };

/// Makes `method` (or none) current, cleaning up a different one first.
void RAND_set_rand_method(const RAND_METHOD* method);
const RAND_METHOD* RAND_get_rand_method();

/// The hardware that the current generator reads, or was seeded from. It is forgotten with the generator.
void set_generator_hardware(RandType type);
RandType generator_hardware();

/// Cleans up and removes the current generator. 0 when there is none, or when its clean-up fails and it
/// stays.
int RAND_cleanup();

/// These run the slot of the same name. Without a generator they fail with `LastError::no_generator`. An
/// empty slot is a success, except for `RAND_init`. A generator may overwrite the seed with its output.
int RAND_seed(void* seed, int length);
int RAND_init(uint8_t* output, const KeyPressPrompt* prompt);
int RAND_read_file(void* first, void* second);
int RAND_store_file(void* argument);
int RAND_info(void* argument);

int RAND_is_pseudo();

/// Returns the number of bytes delivered, not 1 or 0: compare it with `length`.
int RAND_bytes(uint8_t* output, int length);

/// The check of a real generator before its first request. It always passes.
int RAND_operational_check(const RAND_METHOD* method);

/// While this is on, output is drawn in blocks that must pass the tests of FIPS 140-2. It is on at load, and
/// the library's start turns it off.
void RAND_set_stat_tests(int on);
int RAND_get_stat_tests();

/// `length` random bytes, or null when the generator delivers fewer. The first also refuses a length below 1
/// and adds entries of its own.
BUFFER* BUFFER_rand_bytes(int length);
BUFFER* BUFFER_rand(int length);

}  // namespace tarnwell
