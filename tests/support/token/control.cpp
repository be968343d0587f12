/*
 * Carries out a test's orders by changing or reading the one Device under the shared mutex. A
 * method that needs a single expression takes the lock through a temporary, which lasts to the end
 * of that expression; one with several steps names its LockedDevice to hold the lock throughout.
 */
#include "support/token/control.h"

#include <utility>

#include "support/token/device.h"

namespace tarnwell::stand_in {
namespace {

/// The device, under its mutex.
class LockedDevice {
 public:
  Device* operator->() const { return &device(); }
  Device& operator*() const { return device(); }

 private:
  // The mutex is not recursive, so a method that holds one LockedDevice must not make another.
  std::scoped_lock<std::mutex> lock_{mutex};
};

class Control final : public TokenControl {
 public:
  // `initialised` lies outside Device and so survives.
  void reset() override { *LockedDevice{} = Device{}; }

  void remove() override {
    const LockedDevice locked;
    locked->close_all_sessions();
    locked->present = false;
  }

  void insert() override {
    LockedDevice { } -> present = true; }

  void swap() override {
    const LockedDevice locked;
    // Must come before the exchange: closing a session removes its objects from `locked->token`,
    // which would by then be the other token.
    locked->close_all_sessions();
    std::swap(locked->token, locked->spare);
    locked->present = true;
  }

  void withhold(const std::vector<CK_MECHANISM_TYPE>& mechanisms) override {
    LockedDevice { } -> withheld = mechanisms; }
  void set_flags(CK_FLAGS flags) override {
    LockedDevice { } -> flags = flags; }
  void set_max_pin_length(CK_ULONG length) override {
    LockedDevice { } -> max_pin_length = length; }
  void pad_results(size_t extra) override {
    LockedDevice { } -> padding = extra; }

  void fail_call(int nth, CK_RV result, std::string_view function, int times) override {
    // An `nth` of 3 with `times` 2 becomes two good calls and then two failing ones.
    LockedDevice { } -> fault = {nth - 1, times, result, std::string{function}}; }

  bool stop_failing() override {
    // Reads and clears the order under one lock, so no call can come between.
    return std::exchange(LockedDevice {} -> fault, {}).has_struck;
  }

  int calls(std::string_view function) const override {
    const LockedDevice locked;
    int sum = 0;
    for (const auto& [name, count] : locked->calls) {
      if (function.empty() || function == name) sum += count;
    }
    return sum;
  }

  int wrong_pins() const override {
    return LockedDevice { } -> wrong_pins; }
  int open_sessions() const override {
    return static_cast<int>(LockedDevice {} -> sessions.size());
  }
  bool is_logged_in() const override {
    return LockedDevice { } -> user.has_value(); }

  bool is_initialised() const override {
    const std::scoped_lock lock{mutex};
    return initialised;
  }

  std::vector<TokenObject> objects(const TokenObject& pattern) const override {
    const LockedDevice locked;
    std::vector<TokenObject> found;
    for (const StoredObject& stored : locked->token.objects) {
      if (matches(stored.values, pattern)) found.push_back(stored.values);
    }
    return found;
  }

  void store(const TokenObject& object) override {
    TokenObject complete = object;
    // Set before the defaults, which would otherwise put in false.
    complete[CKA_TOKEN] = flag_value(true);
    add_defaults(complete);
    LockedDevice { } -> add_object(CK_INVALID_HANDLE, std::move(complete)); }
};

constinit Control control;

}  // namespace
}  // namespace tarnwell::stand_in

[[gnu::visibility("default")]] tarnwell::TokenControl* tarnwell::gost_token_control() {
  return &stand_in::control;
}
