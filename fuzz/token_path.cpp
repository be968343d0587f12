// Token paths come from the caller's settings and from Java: split them and read the object id out, then
// build file names from them and route the queries that never reach a token module.
#include <array>
#include <string>

#include "frame/base/memory.h"
#include "frame/file/path.h"
#include "frame/file/status.h"
#include "fuzz.h"
#include "keystore/token/path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const std::string path(reinterpret_cast<const char*>(data), size);  // A C string ends at its first zero.

  static_cast<void>(tarnwell::pkcs11_path_split(path.c_str()));
  std::string prefix;
  const tarnwell::Owned<char> id{tarnwell::pkcs11_get_obj_id(path.c_str(), &prefix)};
  const tarnwell::Owned<char> whole{tarnwell::pkcs11_get_obj_id(path.c_str(), nullptr)};

  if (const auto normal = tarnwell::normalised_path(path.c_str())) {
    static_cast<void>(tarnwell::directory_of(*normal));
  }
  std::array<char, tarnwell::file_name_size> name{};
  tarnwell::CADB_make_fname(name.data(), path.c_str(), path.c_str(), path.c_str());
  tarnwell::CADB_make_fname(name.data(), nullptr, nullptr, path.c_str());
  // Each of these looks at the local file system alone, whatever the path says.
  static_cast<void>(tarnwell::CADB_is_token(path.c_str()) + tarnwell::CADB_is_link(path.c_str()) +
                    tarnwell::CADB_is_file(path.c_str()) + tarnwell::CADB_is_dir(path.c_str()) +
                    tarnwell::CADB_file_size(path.c_str()));
  return 0;
}
