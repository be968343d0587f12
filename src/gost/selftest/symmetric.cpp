/*
 * Tests GOST 28147-89 and GOST R 34.11-94 against known answers, and the built-in S-boxes against
 * a digest of themselves. The conditional tests go through small functions that check the tables
 * first and then run one short input with the test S-box. The full tests run longer lists of
 * vectors directly, without the table check. Both kinds end in the same comparison with a
 * hexadecimal answer, and differ mainly in how the input is cut into pieces.
 */
#include "gost/selftest/symmetric.h"

#include <vector>

#include "frame/error/codes/goste.h"
#include "gost/cipher/goste_mac.h"
#include "gost/cipher/goste_modes.h"
#include "gost/hash/gosth.h"
#include "gost/selftest/conditional_test.h"
#include "gost/selftest/integrity.h"
#include "gost/selftest/symmetric_answers.h"

namespace tarnwell {
namespace {

/// Whether `bytes` holds the value that `answer` spells.
bool is_answer(const uint8_t* bytes, std::string_view answer) {
  // The one-shot hash test passes the returned pointer straight in, so null counts as a mismatch.
  if (bytes == nullptr) return false;
  // The answer decides how much is compared: 8 digits look at 4 bytes, and an empty answer would
  // match anything but null.
  for (size_t i = 0; i < answer.size() / 2; ++i) {
    if (bytes[i] != hex_byte(&answer[2 * i])) return false;
  }
  return true;
}

/// Feeds `input` to an initialised context, `first` bytes and then the rest, and compares the ciphertext or
/// the MAC.
bool cipher_gives(GOSTE& context, ByteView input, std::string_view answer, size_t first = 0) {
  // As long as the whole ramp, the longest input used, so the output of any stretch fits.
  std::array<uint8_t, known::ramp.size()> output{};
  // With 13 bytes and `first` 3, the pieces have 3 and 10 bytes and the second is written from
  // output byte 3. With `first` 0 the first piece is empty and is skipped, which leaves a single
  // update.
  for (const ByteView piece : {input.first(first), input.subspan(first)}) {
    uint8_t* out = output.data() + (piece.data() - input.data());
    if (!piece.empty() && !GOSTE_update(&context, piece.data(), out, static_cast<int>(piece.size()))) {
      return false;
    }
  }
  // A MAC is ready only after the final call, which writes it at the start of the same buffer.
  if (context.mode == GosteMode::mac && !GOSTE_mac_final(&context, output.data(), goste_mac_bits)) {
    return false;
  }
  return is_answer(output.data(), answer);
}

bool mode_works(GosteMode mode, size_t length, std::string_view answer, size_t first = 0) {
  const uint8_t* iv = mode == GosteMode::mac ? nullptr : known::test_iv.data();
  GOSTE context;
  // The order matters: the tables are checked before init uses them, and the context is filled
  // only once init has succeeded.
  return GOSTE_check_data_integrity() &&
         GOSTE_init(&context, mode, 1, known::test_key.data(), iv, SboxId::test) &&
         cipher_gives(context, ByteView{known::ramp}.first(length), answer, first);
}

bool suite_vector_passes(const known::ModeAnswers& group, size_t i) {
  constexpr size_t short_length = 16;
  const size_t count = known::suite_keys.size();
  // Vector 2 takes ramp bytes 32 to 47 with key and IV 2. Vector 5 takes all 256 bytes, and the
  // remainder 5 % 5 brings it back to key and IV 0.
  const ByteView input =
      i < count ? ByteView{known::ramp}.subspan(i * short_length, short_length) : known::ramp;
  GOSTE context;
  return GOSTE_init_with_sbox(&context, group.mode, 1, known::suite_keys[i % count].data(),
                              known::suite_ivs[i % count].data(), known::suite_sbox.data()) &&
         cipher_gives(context, input, group.answers[i]);
}

/// `feed` gets a function that takes one piece of the message.
bool hash_gives(std::string_view digest, auto feed) {
  GOSTH context;
  if (!GOSTH_init(&context, nullptr, GOSTH_get_test_sbox())) return false;
  feed([&context](std::string_view piece) {
    GOSTH_update(&context, piece.data(), static_cast<int>(piece.size()));
  });
  std::array<uint8_t, gosth_size> output{};
  return GOSTH_final(&context, output.data()) && is_answer(output.data(), digest);
}

bool hash_works() {
  // The pieces have 1 and 34 bytes, so the second must complete a 32-byte block begun by the first
  // and leave 3 bytes for the final step.
  return GOSTE_check_data_integrity() && hash_gives(known::hash_of_35.digest, [](auto update) {
           update(known::hash_of_35.message.substr(0, 1));
           update(known::hash_of_35.message.substr(1));
         });
}

bool hash_bytewise_gives(const known::Digest& answer) {
  return hash_gives(answer.digest, [&answer](auto update) {
    for (const char& letter : answer.message) update({&letter, 1});
  });
}

bool hash_repeated_gives(const known::Digest& answer, int times) {
  // An empty message with `times` 1 still makes one update, of length 0.
  return hash_gives(answer.digest, [&answer, times](auto update) {
    for (int i = 0; i < times; ++i) update(answer.message);
  });
}

bool one_shot_hash_gives(const known::Digest& answer) {
  std::array<uint8_t, gosth_size> output{};
  const int length = static_cast<int>(answer.message.size());
  return is_answer(GOSTH_digest(answer.message.data(), length, nullptr, GOSTH_get_test_sbox(), output.data()),
                   answer.digest);
}

bool ecb_works() { return mode_works(GosteMode::ecb, 8, known::ecb_of_8); }
// The cut after 3 bytes falls inside the first 8-byte block, so the second update has to go on
// with the rest of that block's gamma.
bool counter_works() { return mode_works(GosteMode::counter, 13, known::counter_of_13, 3); }
bool cfb_works() { return mode_works(GosteMode::cfb, 13, known::cfb_of_13); }
// 21 bytes are two whole blocks and 5 bytes, so the final call has a partial block to deal with.
bool mac_works() { return mode_works(GosteMode::mac, 21, known::mac_of_21); }

constinit IntegrityReference tables_reference;
constinit ConditionalTest ecb_test{{Lib::goste, GosteFunction::GOSTE_ss_check}, ecb_works};
constinit ConditionalTest counter_test{{Lib::goste, GosteFunction::GOSTE_gamma_check}, counter_works};
constinit ConditionalTest cfb_test{{Lib::goste, GosteFunction::GOSTE_gamma_fb_check}, cfb_works};
constinit ConditionalTest mac_test{{Lib::goste, GosteFunction::GOSTE_mac_check}, mac_works};
constinit ConditionalTest hash_test{{Lib::gosth, GosteFunction::GOSTH_check}, hash_works};

}  // namespace

int GOSTE_check_data_integrity() {
  static_assert(std::has_unique_object_representations_v<ExpandedSbox>, "padding must not be hashed");
  const Failure fail{Lib::goste, GosteFunction::GOSTE_check_data_integrity};

  std::vector<ByteView> tables;
  // The digest depends on the order of the list as well as on the bytes, so the sets have to come
  // in the same order at each call.
  for (const SharedSbox& shared : shared_sboxes()) {
    if (shared.sbox == &SelTabA) continue;  // The known answers are its check.
    // Both forms are hashed, the S-box and the table expanded from it, so a change in either one
    // alone is found.
    tables.emplace_back(*shared.sbox);
    tables.push_back(bytes_at(&shared.table, sizeof shared.table));
  }
  if (!tables_reference.matches(tables)) return fail(Reason::internal_error);
  return 1;
}

int GOSTE_simple_subst_check() { return ecb_test.check(); }

int GOSTE_gamma_check() { return counter_test.check(); }

int GOSTE_gamma_fb_check() { return cfb_test.check(); }

int GOSTE_mac_check() { return mac_test.check(); }

int GOSTH_check() { return hash_test.check(); }

int GOSTE_check() { return GOSTE_gamma_fb_check(); }

int GOSTE_test() {
  for (const known::ModeAnswers& group : known::suite) {
    for (size_t i = 0; i < group.answers.size(); ++i) {
      if (!suite_vector_passes(group, i)) return 0;
    }
  }
  return 1;
}

int GOSTH_test() {
  // Each message takes another route: 32 single bytes, 50 bytes at once, the one-shot function,
  // 10000 updates of one letter, and one empty update.
  return hash_bytewise_gives(known::hash_of_32) && hash_repeated_gives(known::hash_of_50, 1) &&
         one_shot_hash_gives(known::hash_of_alphabet) &&
         hash_repeated_gives(known::hash_repeated_10000_times, 10000) &&
         hash_repeated_gives(known::hash_of_nothing_with_zero_block, 1);
}

}  // namespace tarnwell
