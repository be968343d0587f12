// SoftHSM, a real module without GOST mechanisms, and OpenSC's pkcs11-tool as the other party on its token.
// Both are installed for x86-64 alone: tests that use them go in files named *_peer_test.cpp.
#pragma once

#include <string>

#include "frame/base/bytes.h"
#include "support/scratch.h"

namespace tarnwell {

/// A fresh token in a temporary directory, with a default PIN callback that gives `pin`.
///
/// SoftHSM is not sure to notice what another process does while it is loaded, so `tool` unloads it. That
/// ends the login, and no `PKCS11_OBJECT` may be alive then.
class SoftHsm {
 public:
  static constexpr char path[] = R"(pkcs11:\softhsm2)";
  static constexpr char label[] = "Test token";
  static constexpr char user_pin[] = "123456";
  static constexpr char security_officer_pin[] = "87654321";

  SoftHsm();
  ~SoftHsm();
  SoftHsm(const SoftHsm&) = delete;
  SoftHsm& operator=(const SoftHsm&) = delete;

  /// The path of the object with that id.
  static std::string path_of(const std::string& id) { return std::string{path} + '\\' + id; }

  /// What pkcs11-tool prints, logged in with `user_pin`; `input` is the file /dev/stdin. Throws when it
  /// fails.
  std::string tool(const std::string& options, ByteView input = {}) const;

  std::string pin = user_pin;  ///< For the user; the security officer's is always right.
  int pin_requests = 0;

 private:
  ScratchDirectory directory_;
};

}  // namespace tarnwell
