#include "frame/encoding/printout.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace tarnwell {

std::string formatted(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);

  std::string text(std::max(length, 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string spaces(int count) { return std::string(std::max(count, 0), ' '); }

std::string hex_lines(ByteView bytes, size_t per_line, int indent) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % per_line == 0) text += '\n' + spaces(indent);
    text += formatted("%02x%s", bytes[i], i + 1 < bytes.size() ? ":" : "");
  }
  return text + '\n';
}

bool write_text(BIO* stream, std::string_view text) {
  if (stream == nullptr || text.size() > INT_MAX) return false;
  if (text.empty()) return true;
  const LibcryptoErrorScope scope;
  return ::BIO_write(stream, text.data(), static_cast<int>(text.size())) == std::ssize(text);
}

}  // namespace tarnwell
