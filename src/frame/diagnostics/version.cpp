/*
 * Returns version and build texts as literals, and the product name converted to the input
 * character set.
 */
#include "frame/diagnostics/version.h"

#include <algorithm>
#include <utility>

#include "frame/text/symset.h"

// The compiler joins these adjacent literals into one; they give the time at which this source was
// compiled.
#define TARNWELL_BUILD_TIME __DATE__ " " __TIME__

namespace tarnwell {

const char* TARNLIB_get_copyright() {
  return "Tarnwell " TARNWELL_VERSION "\nRelease: " TARNWELL_BUILD_TIME "\nCopyright (c) Korvel, JSC\n";
}

const char* TARNLIB_get_lastupdate() { return TARNWELL_BUILD_TIME; }

int TARNLIB_get_subjectSignTool(char* destination, int* length) {
  // СКЗИ "Тарнвелл 3.3", in CP1251.
  constexpr std::string_view sign_tool =
      "\xD1\xCA\xC7\xC8 \"\xD2\xE0\xF0\xED\xE2\xE5\xEB\xEB " TARNWELL_VERSION "\"";
  if (length == nullptr) return 0;
  const Owned<BUFFER> text{ansi2insymset(sign_tool.data(), sign_tool.size())};
  if (!text) return 0;

  // Stores the needed size before any check, so a caller with too little room learns it too: with
  // 10 characters of text and room for 5, the length becomes 11 and the result is 0.
  const int room = std::exchange(*length, text->length + 1);
  if (destination == nullptr) return 1;
  if (room < *length) return 0;
  std::copy_n(text->c_str(), *length, destination);
  return 1;
}

}  // namespace tarnwell
