// Token paths come from the caller's settings and from Java: split them and read the object id out.
#include <string>

#include "frame/base/memory.h"
#include "fuzz.h"
#include "keystore/token/path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const std::string path(reinterpret_cast<const char*>(data), size);  // A C string ends at its first zero.

  static_cast<void>(tarnwell::pkcs11_path_split(path.c_str()));
  std::string prefix;
  const tarnwell::Owned<char> id{tarnwell::pkcs11_get_obj_id(path.c_str(), &prefix)};
  const tarnwell::Owned<char> whole{tarnwell::pkcs11_get_obj_id(path.c_str(), nullptr)};
  return 0;
}
