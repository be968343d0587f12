/*
 * Sets up a fresh SoftHSM token in a scratch directory and answers the library's PIN requests for
 * it. The callback finds its object through one pointer, so only one SoftHsm may live at a time.
 */
#include "support/softhsm.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "keystore/token/login.h"

namespace tarnwell {
namespace {

constexpr char module_file[] = "/usr/lib/softhsm/libsofthsm2.so";

SoftHsm* in_use = nullptr;

// Returns the length copied, at most `size` and without a final zero: "123456" gives 6, or 4 in a
// buffer of 4.
int give_pin(char* buffer, int size, int read_write, void*) {
  ++in_use->pin_requests;
  const std::string pin = read_write == number_of(PinOf::user) ? in_use->pin : SoftHsm::security_officer_pin;
  return static_cast<int>(pin.copy(buffer, size));
}

}  // namespace

SoftHsm::SoftHsm() {
  // Once it is loaded by its path, the library finds it by name. It is never closed.
  if (dlopen(module_file, RTLD_NOW) == nullptr) throw std::runtime_error{dlerror()};

  std::filesystem::create_directory(directory_ / "tokens");
  const std::string settings = "directories.tokendir = " + directory_ / "tokens" + "\nlog.level = ERROR\n";
  // The command below inherits this variable, so it must be set first.
  setenv("SOFTHSM2_CONF", directory_.write("softhsm2.conf", settings).c_str(), 1);
  output_of(std::string{"softhsm2-util --init-token --free --label '"} + label + "' --pin " + user_pin +
            " --so-pin " + security_officer_pin);
  in_use = this;
  PKCS11_set_default_password_callback(give_pin);
}

SoftHsm::~SoftHsm() {
  PKCS11_set_default_password_callback(nullptr);
  // Unloads the module while the token's files still exist; `directory_` goes after this body.
  PKCS11_MODULE_list_free();
  unsetenv("SOFTHSM2_CONF");
}

std::string SoftHsm::tool(const std::string& options, ByteView input) const {
  PKCS11_MODULE_list_free();
  return output_of(
      std::string{"pkcs11-tool --module "} + module_file + " --login --pin " + user_pin + ' ' + options,
      text_of(input));
}

}  // namespace tarnwell
