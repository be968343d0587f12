/*
 * Prints bytes in hexadecimal as a single line, as source text for an array, or as a table with a
 * character column. Each entry point passes its bytes through dumped_bytes, which turns null or a
 * negative length into an empty view, so the loops behind it need no checks. The table is built in
 * memory by dump_lines and then written in one call to a file or a BIO.
 */
#include "frame/diagnostics/dump.h"

#include <algorithm>
#include <string>

#include "frame/base/bytes.h"
#include "frame/base/lock.h"

namespace tarnwell {
namespace {

constexpr int standard_width = 16;

ByteView dumped_bytes(const void* bytes, int length) {
  return bytes == nullptr || length < 0 ? ByteView{} : bytes_at(bytes, length);
}

const char* or_empty(const char* text) { return text == nullptr ? "" : text; }

// The digits argument is a minimum: hex(0x12345, 4) gives all five digits. The buffer has room for
// the eight that a 32-bit value can need.
std::string hex(unsigned value, int digits) {
  char text[sizeof "01234567"];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string dump_line(ByteView bytes, size_t width) {
  std::string line;
  // Runs to the full width, not to the end of the bytes: three spaces stand for each missing byte,
  // which keeps the character column aligned on a short last line.
  for (size_t i = 0; i < width; ++i) {
    line += i < bytes.size() ? hex(bytes[i], 2) + (i == 7 ? '-' : ' ') : "   ";
  }
  line += "  ";
  // Control and non-ASCII bytes become dots, so a newline in the data cannot break the table.
  for (const uint8_t byte : bytes) line += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
  return line + '\n';
}

std::string dump_lines(ByteView bytes, size_t width, int indent) {
  std::string lines;
  // The width must be above 0, or the offset would never advance. With width 16, 20 bytes give a
  // line at 0000 and one of four bytes at 0010.
  for (size_t offset = 0; offset < bytes.size(); offset += width) {
    // A negative indent gives neither an offset nor spaces.
    lines += indent == 0 ? hex(offset, 4) + " - " : std::string(std::max(indent, 0), ' ');
    lines += dump_line(bytes.subspan(offset, std::min(width, bytes.size() - offset)), width);
  }
  return lines;
}

void display_array(const std::string& opening, const char* cast, ByteView bytes) {
  if (bytes.empty()) return;
  std::fputs(opening.c_str(), stdout);
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::printf("%s%s0x%02x,", i % 8 == 0 ? "\n\t" : "", cast, bytes[i]);
  }
  std::fputs("\n};\n", stdout);
  std::fflush(stdout);
}

}  // namespace

void TARNLIB_display(const char* title, const void* bytes, int length) {
  const GlobalLock lock{Lock::debug_malloc};
  // The length is printed as the caller gave it, even when no bytes follow.
  std::printf("%li: %s (%i): ", static_cast<long>(CRYPTO_thread_id()), or_empty(title), length);
  for (const uint8_t byte : dumped_bytes(bytes, length)) std::printf("%02x", byte);
  std::putchar('\n');
  std::fflush(stdout);
}

void TARNLIB_display_c(const char* name, const void* bytes, int length) {
  display_array(std::string{"unsigned char "} + or_empty(name) + '[' + std::to_string(length) + "] = {", "",
                dumped_bytes(bytes, length));
}

void TARNLIB_display_byte(const char* name, const void* bytes, int length) {
  display_array(std::string{"byte[] "} + or_empty(name) + "= {", "(byte)", dumped_bytes(bytes, length));
}

void TARNLIB_dump_fp(std::FILE* file, const char* title, const void* bytes, int length) {
  if (bytes == nullptr) return;
  if (file == nullptr) file = stdout;
  // Formatting comes before the lock, which is then held for the output alone.
  const std::string lines = dump_lines(dumped_bytes(bytes, length), standard_width, 0);

  const GlobalLock lock{Lock::debug_malloc};
  std::fprintf(file, "%s (%i):\n%s", or_empty(title), length, lines.c_str());
  std::fflush(file);
}

void TARNLIB_dump(const char* title, const void* bytes, int length) {
  TARNLIB_dump_fp(stdout, title, bytes, length);
}

int BIO_dump_ex(BIO* stream, const void* bytes, int length, int width, int indent) {
  if (width <= 0) return 0;
  const std::string lines = dump_lines(dumped_bytes(bytes, length), width, indent);
  const LibcryptoErrorScope libcrypto_errors;
  // Starting at 0 gives a defined result if the write fails before it stores a count.
  size_t written = 0;
  ::BIO_write_ex(stream, lines.data(), lines.size(), &written);
  return static_cast<int>(written);
}

int BIO_dump(BIO* stream, const void* bytes, int length) {
  return BIO_dump_ex(stream, bytes, length, standard_width, 0);
}

}  // namespace tarnwell
