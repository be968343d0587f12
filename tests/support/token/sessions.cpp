// Sessions, the login that they share, and the PINs.
#include "support/token/functions.h"

namespace tarnwell::stand_in {
namespace {

// Asked before an officer's login, which cannot stand beside a read-only session.
bool has_read_only_session() {
  return std::ranges::any_of(device().sessions, [](const auto& entry) { return !entry.second.read_write; });
}

// The login belongs to the device, so it changes the state of every open session at once. The
// officer's state does not look at read_write, because login and open_session keep read-only
// sessions and the officer apart.
CK_STATE state_of(const Session& session) {
  if (device().user == CKU_SO) return CKS_RW_SO_FUNCTIONS;
  if (device().user == CKU_USER) return session.read_write ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS;
  return session.read_write ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
}

// Gives a reference, through which set_pin also stores the new PIN. The user's PIN may be missing,
// as after init_token, and is then refused before a comparison.
std::string& pin_of(CK_USER_TYPE user) {
  Token& token = device().token;
  if (user == CKU_SO) return token.officer_pin;
  require(token.user_pin.has_value(), CKR_USER_PIN_NOT_INITIALIZED);
  return *token.user_pin;
}

/// On a protected path, no PIN stands for the right one typed on the reader's own keys.
void check_pin(CK_USER_TYPE user, const CK_BYTE* pin, CK_ULONG length) {
  const std::string& right = pin_of(user);
  if (pin == nullptr && length == 0 && (device().flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0) return;
  if (text_of(given(pin, length)) == right) return;
  // Counts real mismatches; a null pointer with a length is refused by `given` one step earlier
  // and is not counted.
  ++device().wrong_pins;
  throw Refusal{CKR_PIN_INCORRECT};
}

std::string acceptable_pin(const CK_BYTE* pin, CK_ULONG length) {
  const CK_ULONG limit = device().max_pin_length;
  // A limit of 0 means that there is no upper one. The length is judged before the pointer is
  // looked at, so a PIN that is both null and too short gets CKR_PIN_LEN_RANGE.
  require(length >= min_pin_length && (limit == 0 || length <= limit), CKR_PIN_LEN_RANGE);
  return std::string{text_of(given(pin, length))};
}

}  // namespace

void open_session(CK_SLOT_ID slot, CK_FLAGS flags, void* /*application*/, CK_NOTIFY /*notify*/,
                  CK_SESSION_HANDLE* handle) {
  device().require_token(slot);
  require((flags & CKF_SERIAL_SESSION) != 0, CKR_SESSION_PARALLEL_NOT_SUPPORTED);
  const bool read_write = (flags & CKF_RW_SESSION) != 0;
  // The other half of the rule in login: while the officer is logged in, new sessions must be
  // read-write.
  require(read_write || device().user != CKU_SO, CKR_SESSION_READ_WRITE_SO_EXISTS);
  given(handle) = new_handle();
  device().sessions[*handle] = {*handle, read_write};
}

void close_session(CK_SESSION_HANDLE handle) { device().close_session(device().session(handle).handle); }

void close_all_sessions(CK_SLOT_ID slot) {
  device().require_token(slot);
  device().close_all_sessions();
}

void get_session_info(CK_SESSION_HANDLE handle, CK_SESSION_INFO* info) {
  const Session& session = device().session(handle);
  // Fields that are not named here become zero.
  given(info) = {.slotID = TokenControl::slot,
                 .state = state_of(session),
                 .flags = CKF_SERIAL_SESSION | (session.read_write ? CKF_RW_SESSION : 0)};
}

void login(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_BYTE* pin, CK_ULONG length) {
  device().session(handle);
  require(user == CKU_SO || user == CKU_USER, CKR_USER_TYPE_INVALID);
  // An absent user equals neither type, so with nobody logged in this passes. With the officer
  // logged in, a user's login passes here too and is refused by the next check.
  require(device().user != user, CKR_USER_ALREADY_LOGGED_IN);
  require(!device().user, CKR_USER_ANOTHER_ALREADY_LOGGED_IN);
  require(user != CKU_SO || !has_read_only_session(), CKR_SESSION_READ_ONLY_EXISTS);
  check_pin(user, pin, length);
  // Set last, so a refused PIN leaves nobody logged in.
  device().user = user;
}

void logout(CK_SESSION_HANDLE handle) {
  device().session(handle);
  require(device().user.has_value(), CKR_USER_NOT_LOGGED_IN);
  device().log_out();
}

void init_token(CK_SLOT_ID slot, CK_BYTE* pin, CK_ULONG length, CK_BYTE* label) {
  device().require_token(slot);
  require(device().sessions.empty(), CKR_SESSION_EXISTS);
  check_pin(CKU_SO, pin, length);
  Token& token = device().token;
  // Reads the full width of the label field, so the caller must supply that many bytes, with no
  // terminator.
  token.label = text_of(given(label, sizeof(CK_TOKEN_INFO::label)));
  // Until init_pin sets a new one, pin_of refuses the user's login. The officer's PIN stays as it
  // was.
  token.user_pin.reset();
  token.objects.clear();
}

void init_pin(CK_SESSION_HANDLE handle, CK_BYTE* pin, CK_ULONG length) {
  // This state is reached through the officer's login alone, so no old user PIN is asked for.
  require(state_of(device().session(handle)) == CKS_RW_SO_FUNCTIONS, CKR_USER_NOT_LOGGED_IN);
  device().token.user_pin = acceptable_pin(pin, length);
}

void set_pin(CK_SESSION_HANDLE handle, CK_BYTE* old_pin, CK_ULONG old_length, CK_BYTE* new_pin,
             CK_ULONG new_length) {
  require(device().session(handle).read_write, CKR_SESSION_READ_ONLY);
  // With nobody logged in, the user's PIN is the one that is changed.
  const CK_USER_TYPE user = device().user.value_or(CKU_USER);
  check_pin(user, old_pin, old_length);
  // The right side is evaluated first, so an unacceptable new PIN leaves the old one in force.
  pin_of(user) = acceptable_pin(new_pin, new_length);
}

}  // namespace tarnwell::stand_in
