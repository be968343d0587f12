/*
 * Records errors for the calling thread in a ring of entries and, beside it, in separate slots for
 * the last error, the application's value and the last token error. Pushing writes at the top of
 * the ring and taking reads from the bottom, while checking and peeking walk between the two and
 * change nothing. The last error is partly derived: reading it while entries are queued can store
 * a code. The state is thread-local, so no function here takes a lock, and an error is seen only
 * on the thread that recorded it.
 */
#include "frame/error/state.h"

#include <type_traits>

namespace tarnwell {
namespace {

/// A ring of entries. `bottom` is the slot before the oldest and `top` that of the latest, so one slot is
/// always spare.
struct ErrorState {
  std::array<ErrorEntry, 16> ring{};
  size_t top = 0;
  size_t bottom = 0;
  LastError last_error = LastError::none;
  void* last_app_error = nullptr;
  TokenErrorSource token_error_source = TokenErrorSource::none;
  uint32_t last_token_error = 0;

  bool empty() const { return top == bottom; }
  size_t after(size_t slot) const { return (slot + 1) % ring.size(); }

  void for_each_entry(auto visit) const {
    // The step comes before the visit because `bottom` itself holds no live entry. With bottom 14
    // and top 1, the slots visited are 15, 0 and 1.
    for (size_t slot = bottom; slot != top;) {
      slot = after(slot);
      visit(ring[slot]);
    }
  }
};

// A thread-local with a destructor would keep the C library from unloading us.
static_assert(std::is_trivially_destructible_v<ErrorState>);
constinit thread_local ErrorState state;

}  // namespace

void ERR_put_error(ErrorCode code, const char* file, int line) noexcept {
  state.top = state.after(state.top);
  // After a push, equal indices mean the ring was full, so the oldest entry is given up. The 16th
  // push on a fresh ring moves top from 15 to 0, and bottom then goes to 1, which drops the first
  // entry.
  if (state.empty()) state.bottom = state.after(state.bottom);
  // Assigning the whole entry also blanks `data`, so no detail text of the slot's earlier entry
  // shows through.
  state.ring[state.top] = {code, file, line};
}

void ERR_add_error_data(std::initializer_list<std::string_view> pieces) noexcept {
  if (state.empty()) return;
  auto& data = state.ring[state.top].data;
  size_t used = 0;
  // One byte is held back for the terminator, so `used` stops at 255. With 250 bytes used, a piece
  // of 10 adds 5 and later pieces add none.
  for (const std::string_view piece : pieces) used += piece.copy(&data[used], data.size() - 1 - used);
  data[used] = '\0';
}

std::optional<ErrorEntry> ERR_get_error() noexcept {
  if (state.empty()) return std::nullopt;
  state.bottom = state.after(state.bottom);
  return state.ring[state.bottom];
}

std::vector<ErrorEntry> ERR_peek_errors() {
  std::vector<ErrorEntry> entries;
  state.for_each_entry([&](const ErrorEntry& entry) { entries.push_back(entry); });
  return entries;
}

int ERR_check_error(ErrorCode pattern) noexcept {
  const auto matches = [](auto wanted, auto actual) {
    return wanted == decltype(wanted){} || wanted == actual;
  };
  bool found = false;
  state.for_each_entry([&](const ErrorEntry& entry) {
    // The three fields must match within one entry. A pattern of all zeros matches whatever is
    // queued, so it only asks whether the queue has an entry.
    found |= matches(pattern.lib, entry.code.lib) && matches(pattern.function, entry.code.function) &&
             matches(pattern.reason, entry.code.reason);
  });
  return found;
}

void ERR_clear_error() noexcept {
  state.bottom = state.top;
  state.last_error = LastError::none;
}

void ERR_remove_state() noexcept {
  ERR_clear_error();
  ERR_set_last_app_error(nullptr);
  ERR_set_last_token_error(0, TokenErrorSource::none);
}

void CADB_clear_error() noexcept { ERR_remove_state(); }

int CADB_have_error() noexcept {
  if (!state.empty()) return 1;
  // With nothing queued, a stored last error, application value or token error is dropped here, so
  // a caller that wants them reads them first.
  ERR_remove_state();
  return 0;
}

LastError ERR_set_last_error(LastError code) noexcept { return state.last_error = code; }

LastError ERR_get_last_error() noexcept {
  // The derived code is stored, so it remains after the entries are taken off, until it is set
  // anew or cleared.
  if (state.last_error == LastError::none && !state.empty()) state.last_error = LastError::internal;
  return state.last_error;
}

LastError ERR_set_last_error_soft(LastError code) noexcept {
  // Reading through the getter turns queued entries into `internal` first, which is why a soft
  // code cannot replace it.
  const LastError current = ERR_get_last_error();
  return current != LastError::none ? current : ERR_set_last_error(code);
}

void* ERR_set_last_app_error(void* value) noexcept { return state.last_app_error = value; }

void* ERR_get_last_app_error() noexcept { return state.last_app_error; }

void ERR_set_last_token_error(uint32_t value, TokenErrorSource source) noexcept {
  state.last_token_error = value;
  state.token_error_source = source;
}

void ERR_set_last_token_error_soft(uint32_t value, TokenErrorSource source) noexcept {
  // Only the value decides; the source recorded with it is not looked at.
  if (state.last_token_error == 0) ERR_set_last_token_error(value, source);
}

uint32_t ERR_get_last_token_error() noexcept { return state.last_token_error; }

TokenErrorSource ERR_get_last_error_token_type() noexcept { return state.token_error_source; }

}  // namespace tarnwell
