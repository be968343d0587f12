// The TSP interface's own start and stop, the thread's errors, and its memory and text services.
#include "tsp/library.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <span>
#include <string>

#include "frame/base/lock.h"
#include "frame/base/memory.h"
#include "frame/diagnostics/dump.h"
#include "frame/diagnostics/version.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/error/report.h"
#include "frame/error/texts.h"
#include "frame/start/start.h"
#include "frame/text/symset.h"
#include "tsp/tsp.h"

namespace tarnwell {
namespace {

/// For the calls that have no function code: lack of memory leaves a last error and no entry.
template <class Result>
Result sheltered(Result on_failure, std::invocable auto&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    ERR_set_last_error(LastError::out_of_memory);
  } catch (...) {
    ERR_set_last_error(LastError::internal);
  }
  return on_failure;
}

Symset character_set_of(int code) {
  switch (code) {
    case TSP_CHARSET_CP1251:
    case TSP_CHARSET_KOI8R:
    case TSP_CHARSET_CP866:
    case TSP_CHARSET_UCS2BE: return Symset{code};
    default: return SYMSET_UTF8;
  }
}

}  // namespace

void ERR_load_TSP_strings() {
  if (!ERR_get_string_table()[number_of(Lib::tsp)].functions.empty()) return;
  ERR_load_strings(Lib::tsp, TspFunction_texts, TspReason_texts);
}

// ---- Start and stop

const char* TSP_GetVersion() {
  // The library's one build time, written once into a fixed area: nothing is allocated.
  static const std::array<char, 128> banner = [] {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(),
                  "Tarnwell time-stamp client %s\nRelease: %s\nCopyright (c) Korvel, JSC\n", TARNWELL_VERSION,
                  TARNLIB_get_lastupdate());
    return text;
  }();
  return banner.data();
}

int TSP_Init() {
  // The card is left to the program: a PSE read starts the generator the client needs.
  return sheltered(0, [] {
    const int verdict = _CADB_init(StartFlag::all & ~StartFlag::CADB_INIT_HARDWARE_RAND);
    ERR_load_TSP_strings();
    return verdict;
  });
}

int TSP_Close() { return CADB_close(); }

// ---- Errors

int TSP_HaveError() { return CADB_have_error(); }

void TSP_ClearError() { ERR_remove_state(); }

int TSP_GetErrorString(char* text, int* length) {
  if (length == nullptr) return 0;
  if (TSP_HaveError() == 0) {
    *length = 0;
    return 1;
  }
  return sheltered(0, [&] {
    // The queue is only read here: a caller who must try again with more room finds it as it was.
    const std::string report = error_report();
    const int room = *length;
    const int needed = static_cast<int>(std::min<size_t>(report.size() + 1, INT32_MAX));
    *length = needed;
    if (text == nullptr) return 1;
    if (room < needed) return 0;
    std::copy_n(report.c_str(), needed, text);
    ERR_remove_state();
    return 1;
  });
}

int TSP_GetLastError() { return static_cast<int>(ERR_get_last_error()); }

int TSP_SetLastError(int code) { return static_cast<int>(ERR_set_last_error(LastError{code})); }

// ---- Services

char* TSP_Dump(const char* label, const void* data, int length) {
  if (data == nullptr) return nullptr;
  if (length < 0) return fail_with(LastError::bad_argument);
  return sheltered(static_cast<char*>(nullptr), [&]() -> char* {
    const Owned<BIO> sink = memory_stream();
    const std::string head = std::to_string(static_cast<long>(CRYPTO_thread_id())) + ": " +
                             (label != nullptr ? label : "") + " (" + std::to_string(length) + "):\n";
    if (::BIO_write(sink.get(), head.data(), static_cast<int>(head.size())) <= 0) return nullptr;
    if (length > 0 && BIO_dump(sink.get(), data, length) <= 0) return nullptr;
    const Owned<BUFFER> dump = buffer_of(*sink);
    return dump->length == 0 ? nullptr : allocate_text(dump->text());
  });
}

void TSP_SetInputEncoding(int character_set) { X509_NAME_set_insymset(character_set_of(character_set)); }

void TSP_SetOutputEncoding(int character_set) { X509_NAME_set_outsymset(character_set_of(character_set)); }

void TSP_Free(void* memory) { CADB_free(memory); }

void TSP_ClearFree(void* memory, int length) {
  // A negative length cannot be wiped: the memory is left as it is rather than freed unwiped.
  if (memory != nullptr && length < 0) {
    ERR_set_last_error(LastError::bad_argument);
    return;
  }
  TARNLIB_mem_clear_free(memory, length);
}

}  // namespace tarnwell
