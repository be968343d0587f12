// All that the stand-in remembers: the token, the sessions with it, and what the controls have ordered.
#pragma once

#include <deque>
#include <list>
#include <mutex>
#include <string>

#include "support/token/attributes.h"
#include "support/token/refusal.h"

namespace tarnwell::stand_in {

inline constexpr CK_ULONG min_pin_length = 1;

struct StoredObject {
  CK_OBJECT_HANDLE handle;
  CK_SESSION_HANDLE owner;  ///< `CK_INVALID_HANDLE` in a token object.
  TokenObject values;
};

struct Token {
  std::string serial_number;
  std::string label = TokenControl::label;
  std::string officer_pin = TokenControl::officer_pin;
  std::optional<std::string> user_pin = TokenControl::user_pin;
  std::list<StoredObject> objects;
};

struct Signing {
  CK_MECHANISM_TYPE mechanism;
  CK_OBJECT_HANDLE key;
};

struct Session {
  CK_SESSION_HANDLE handle;
  bool read_write;

  // The operations that are active.
  std::optional<std::deque<CK_OBJECT_HANDLE>> search;  ///< What it has yet to give out.
  std::optional<CK_MECHANISM_TYPE> digesting;
  std::optional<Signing> signing;
};

struct Fault {
  int good_calls = 0;  ///< Before the failing ones.
  int failing_calls = 0;
  CK_RV result = CKR_OK;
  std::string function;
  bool has_struck = false;
};

/// What a reset makes new.
struct Device {
  Token token{.serial_number = TokenControl::serial_number};
  Token spare{.serial_number = "0002"};
  bool present = true;
  std::map<CK_SESSION_HANDLE, Session> sessions;
  std::optional<CK_USER_TYPE> user;  ///< Who is logged in, to all the sessions at once.

  std::vector<CK_MECHANISM_TYPE> withheld;
  CK_FLAGS flags = TokenControl::usual_flags;
  CK_ULONG max_pin_length = TokenControl::usual_max_pin_length;
  size_t padding = 0;
  Fault fault;

  std::map<std::string, int, std::less<>> calls;
  int wrong_pins = 0;

  /// Counts the call, and gives what the controls have ordered it to fail with, or `CKR_OK`.
  CK_RV begin_call(std::string_view function);

  /// Refuses every slot but one with the token in it.
  void require_token(CK_SLOT_ID slot) const;

  std::vector<CK_MECHANISM_TYPE> mechanisms() const;

  Session& session(CK_SESSION_HANDLE handle);
  void close_session(CK_SESSION_HANDLE handle);
  void close_all_sessions();
  void log_out();

  bool is_visible(const TokenObject& object) const;
  /// Refuses with `otherwise` what is not there or is hidden.
  TokenObject& object(CK_OBJECT_HANDLE handle, CK_RV otherwise = CKR_OBJECT_HANDLE_INVALID);
  /// Refuses unless the session may make, change and destroy such an object.
  void require_write_access(const Session& session, const TokenObject& object) const;
  CK_OBJECT_HANDLE add_object(CK_SESSION_HANDLE session, TokenObject object);
};

// The entry points and the controls hold this mutex, which guards everything else here.
extern std::mutex mutex;
extern bool initialised;

/// It is never destroyed: threads may go on calling while the process exits.
Device& device();

/// No handle is ever given out twice, so a stale one cannot come to mean something else.
CK_ULONG new_handle();

}  // namespace tarnwell::stand_in
