#include "support/scratch.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarnwell {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = std::filesystem::temp_directory_path() / "tarnwell-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error{"cannot make " + pattern};
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::write(std::string_view name, std::string_view content) const {
  std::string path = *this / name;
  if (!(std::ofstream{path, std::ios::binary} << content << std::flush)) {
    throw std::runtime_error{"cannot write " + path};
  }
  return path;
}

std::string content_of(const std::string& path) {
  std::ifstream file{path, std::ios::binary};
  if (!file) throw std::runtime_error{"cannot read " + path};
  return {std::istreambuf_iterator<char>{file}, {}};
}

std::string output_of(const std::string& command, std::string_view input) {
  const ScratchDirectory scratch;
  const std::string redirected =
      "(" + command + ") <" + scratch.write("in", input) + " >" + scratch / "out" + " 2>" + scratch / "err";
  if (std::system(redirected.c_str()) != 0) {
    throw std::runtime_error{command + " failed: " + content_of(scratch / "err")};
  }
  return content_of(scratch / "out");
}

}  // namespace tarnwell
