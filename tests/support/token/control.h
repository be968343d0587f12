// The controls of the stand-in for a GOST token, a PKCS #11 module that keeps everything in memory.
//
// The module has two slots. The first is always empty and the second holds the token, and neither has its
// position for its id. Once loaded, the module stays for the life of the process, and so does the token.
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "frame/base/bytes.h"
#include "keystore/token/cryptoki.h"

namespace tarnwell {

/// An object, as the values of its attributes.
using TokenObject = std::map<CK_ATTRIBUTE_TYPE, Bytes>;

inline Bytes text_value(std::string_view text) { return {text.begin(), text.end()}; }
inline Bytes flag_value(bool flag) { return {static_cast<CK_BBOOL>(flag)}; }
inline Bytes number_value(CK_ULONG number) {
  const ByteView bytes = bytes_at(&number, sizeof number);
  return {bytes.begin(), bytes.end()};
}

/// Any thread may use the controls at any time.
class TokenControl {
 public:
  static constexpr char module_name[] = "gosttoken";
  static constexpr CK_SLOT_ID empty_slot = 7;
  static constexpr CK_SLOT_ID slot = 42;
  static constexpr char slot_description[] = "Stand-in reader";

  // A new token.
  static constexpr char label[] = "Stand-in token";
  static constexpr char serial_number[] = "0001";  ///< The spare's is "0002".
  static constexpr char user_pin[] = "12345678";
  static constexpr char officer_pin[] = "87654321";
  static constexpr CK_FLAGS usual_flags = CKF_RNG | CKF_LOGIN_REQUIRED;
  static constexpr CK_ULONG usual_max_pin_length = 32;

  /// Inserts a new token, and undoes and forgets all the rest. An initialised module stays so.
  virtual void reset() = 0;

  /// Ends every session, and the login with them. The objects stay on the token.
  virtual void remove() = 0;
  virtual void insert() = 0;
  /// Removes the token and inserts the spare one, which starts as new. Another swap brings the first back.
  virtual void swap() = 0;

  /// The token has every mechanism but these.
  virtual void withhold(const std::vector<CK_MECHANISM_TYPE>& mechanisms) = 0;
  /// The token obeys `CKF_RNG`, `CKF_LOGIN_REQUIRED` and `CKF_PROTECTED_AUTHENTICATION_PATH`.
  virtual void set_flags(CK_FLAGS flags) = 0;
  /// What the token reports as `ulMaxPinLen`.
  virtual void set_max_pin_length(CK_ULONG length) = 0;
  /// Signatures and digests come with this many bytes too many.
  virtual void pad_results(size_t extra) = 0;

  /// The nth call from now on, counted from 1, answers `result`, and so do the next `times - 1`. With a name,
  /// such as "C_Sign", only that function's calls count. This replaces an earlier order.
  ///
  /// Such a call has no effect, unless it ends something: a search, signature, digest or session ends all the
  /// same, since a caller could do nothing about it.
  virtual void fail_call(int nth, CK_RV result = CKR_DEVICE_ERROR, std::string_view function = {},
                         int times = 1) = 0;
  /// Cancels that order, and tells whether it has made a call fail.
  virtual bool stop_failing() = 0;

  /// Calls since the reset, failed ones too: of one function, or of all. `calls("C_Login")` counts logins.
  virtual int calls(std::string_view function = {}) const = 0;
  virtual int wrong_pins() const = 0;
  virtual int open_sessions() const = 0;
  virtual bool is_logged_in() const = 0;
  virtual bool is_initialised() const = 0;

  /// The objects that have all these values, oldest first, with nothing hidden. Session objects are among
  /// them.
  virtual std::vector<TokenObject> objects(const TokenObject& pattern = {}) const = 0;
  /// Puts an object on the token, unchecked and without a session. What it lacks takes its default, but for
  /// `CKA_TOKEN`, which is true.
  virtual void store(const TokenObject& object) = 0;

 protected:
  ~TokenControl() = default;
};

/// What the module exports besides `C_GetFunctionList`.
extern "C" TokenControl* gost_token_control();

}  // namespace tarnwell
