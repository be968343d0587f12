// The TARN interface's own start and stop, the thread's errors, and a few library services.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "api/handle.h"
#include "api/tarn.h"
#include "frame/base/lock.h"
#include "frame/base/memory.h"
#include "frame/diagnostics/dump.h"
#include "frame/diagnostics/memory_hooks.h"
#include "frame/diagnostics/version.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/report.h"
#include "frame/file/content.h"
#include "frame/start/start.h"
#include "frame/text/symset.h"
#include "gost/selftest/suites.h"
#include "keystore/random/entropy.h"
#include "keystore/token/object.h"

namespace tarnwell {
namespace {

// The optional entropy plug-in, in the form of `GatheringRoutine`.
constexpr const char* plug_in_name = "quelm";
// The symbol looked up in the plug-in. It must be exported under this exact name, since dlsym
// finds C names and knows nothing of the type behind them.
constexpr const char* plug_in_routine = "entropy_gathering_cb";

// Serialises start and stop. It lives as long as the process, so that no destructor runs while another
// thread may still be inside the library at exit; it is none of the global locks, which a start makes.
std::mutex& start_mutex() {
  // C++ runs this initialisation once even when two threads make the first call together, so both
  // get the same mutex.
  static auto* const mutex = new std::mutex;
  return *mutex;
}

// Guarded by the start mutex.
bool started = false;
// The handle from dlopen, or null while no plug-in is loaded. It is set even when the library
// lacks the routine, so that unload_plug_in still closes it.
void* plug_in = nullptr;

// A missing plug-in is no error: dlopen gives null, the routine stays null and the start goes on.
void load_plug_in() {
  // Makes "libquelm.so". As the name has no slash, dlopen looks for it along the system's library
  // search path.
  const std::string file_name = std::string{"lib"} + plug_in_name + ".so";
  // RTLD_NOW resolves the plug-in's functions at once, so one that cannot be resolved makes dlopen
  // fail here, not a later call into the plug-in.
  plug_in = dlopen(file_name.c_str(), RTLD_NOW);
  void* const routine = plug_in != nullptr ? dlsym(plug_in, plug_in_routine) : nullptr;
  // Null keeps the built-in routine.
  RAND_set_entropy_gathering_cb(reinterpret_cast<GatheringRoutine>(routine));
}

void unload_plug_in() {
  if (plug_in == nullptr) return;
  // The routine is withdrawn before dlclose, which may unmap its code. In the other order the
  // library would still hold an address that is gone.
  RAND_set_entropy_gathering_cb(nullptr);
  dlclose(plug_in);
  plug_in = nullptr;
}

// What the program gave, kept for it alone: the library allocates with the process's allocator.
struct MemoryFunctions {
  // The C library's functions stand until a setter replaces them, so a getter called before any
  // setter yields these.
  void* (*allocate)(size_t) = std::malloc;
  void* (*reallocate)(void*, size_t) = std::realloc;
  void (*release)(void*) = std::free;
  void* (*allocate_locked)(size_t) = std::malloc;
  void (*release_locked)(void*) = std::free;
};
MemoryFunctions memory_functions;  // Guarded by Lock::debug_malloc.

int set_character_set(TarnFunction function, void (*setter)(Symset), int character_set) {
  const Failure fail = tarn_failure(function);
  // A number outside the three cases reaches no setter, so the character set chosen before stays
  // in force.
  switch (character_set) {
    case TARN_CHARSET_CP1251:
    case TARN_CHARSET_CP866:
    case TARN_CHARSET_UTF8: setter(Symset{character_set}); return 1;
    default: return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
}

/// For the operations that have no function code: lack of memory leaves a last error and no entry.
int without_entry(std::invocable auto&& body) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail_with(LastError::out_of_memory);
  } catch (...) {
    return fail_with(LastError::internal);
  }
}

}  // namespace

// ---- Errors

int TARN_ErrorCheck() {
  const GlobalLock lock{Lock::err};
  return CADB_have_error();
}

void TARN_ErrorClear() {
  // The error entries, the last error and the last token error are kept apart, so each needs its
  // own reset.
  ERR_remove_state();
  ERR_set_last_error(LastError::none);
  ERR_set_last_token_error(0, TokenErrorSource::none);
}

char* TARN_ErrorGetString() {
  const GlobalLock lock{Lock::err};
  return CADB_get_error_string();
}

int TARN_GetLastError() { return static_cast<int>(ERR_get_last_error()); }

int TARN_SetLastError(int code) {
  // The number is not checked against the known errors: the program may store a value of its own
  // and read it back with TARN_GetLastError.
  ERR_set_last_error(LastError{code});
  return code;
}

unsigned long TARN_GetLastTokenError() { return ERR_get_last_token_error(); }

// A PKCS #11 return value (CK_RV) fits 32 bits on both architectures.
void TARN_SetLastTokenError(unsigned long value) {
  // Only the low 32 bits are kept, and the source is reset to none, because the value comes from
  // the program and not from a token call.
  ERR_set_last_token_error(static_cast<uint32_t>(value), TokenErrorSource::none);
}

// ---- Library services

const char* TARN_GetVersion() { return TARNLIB_get_copyright(); }

char* TARN_Dump(const char* title, const void* bytes, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_Dump);
  if (bytes == nullptr) return fail(Reason::null_parameter).with(LastError::bad_argument);
  if (length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);

  return guarded(fail, static_cast<char*>(nullptr), [&]() -> char* {
    const Owned<BIO> sink = memory_stream();
    // Thread 7, title "key" and 16 bytes give "7: key (16):" and a line break. A null title counts
    // as an empty one.
    const std::string head = std::to_string(static_cast<long>(CRYPTO_thread_id())) + ": " +
                             (title != nullptr ? title : "") + " (" + std::to_string(length) + "):\n";
    // With length 0 the dump is skipped and the heading alone is the result; a dump that wrote
    // nothing would otherwise count as a failure.
    if (::BIO_write(sink.get(), head.data(), static_cast<int>(head.size())) <= 0 ||
        (length > 0 && BIO_dump(sink.get(), bytes, length) <= 0)) {
      return fail(Reason::internal_error);
    }
    const Owned<BUFFER> text = buffer_of(*sink);
    return text->length == 0 ? nullptr : allocate_text(text->text());
  });
}

int TARN_SetInputEncoding(int character_set) {
  return set_character_set(TarnFunction::TARN_SetInputEncoding, X509_NAME_set_insymset, character_set);
}

int TARN_SetOutputEncoding(int character_set) {
  return set_character_set(TarnFunction::TARN_SetOutputEncoding, X509_NAME_set_outsymset, character_set);
}

void TARN_Free(void* memory) { CADB_free(memory); }

void TARN_TokenSetPasswordCallback(TARN_PASSWORD_CALLBACK callback) {
  CADB_set_token_passwd_callback(callback);
}

int TARN_FileErase(const char* path) {
  return guarded(Failure{Lib::cadb, CadbFunction::CADB_erase_file}, 0, [&] { return CADB_erase_file(path); });
}

int TARN_SelfTest() {
  // The environment check runs only when the tests have passed. The result is 1 when both succeed,
  // else 0.
  return without_entry([] { return TARNLIB_test_all() != 0 && TARNLIB_check_environment() != 0; });
}

void TARN_set_mem_functions(void* (*allocate)(size_t), void* (*reallocate)(void*, size_t),
                            void (*release)(void*)) {
  // The three functions change together or not at all, as a block from one allocator must not
  // reach another's release. A null among them leaves the earlier set in place.
  if (allocate == nullptr || reallocate == nullptr || release == nullptr) return;
  const GlobalLock lock{Lock::debug_malloc};
  memory_functions.allocate = allocate;
  memory_functions.reallocate = reallocate;
  memory_functions.release = release;
}

void TARN_get_mem_functions(void* (**allocate)(size_t), void* (**reallocate)(void*, size_t),
                            void (**release)(void*)) {
  const GlobalLock lock{Lock::debug_malloc};
  // Each destination is optional. One lock spans the three reads, so they cannot mix two calls of
  // the setter.
  if (allocate != nullptr) *allocate = memory_functions.allocate;
  if (reallocate != nullptr) *reallocate = memory_functions.reallocate;
  if (release != nullptr) *release = memory_functions.release;
}

void TARN_set_locked_mem_functions(void* (*allocate)(size_t), void (*release)(void*)) {
  // The locked pair is kept apart from the ordinary three and has no reallocate, so setting one
  // group leaves the other alone.
  if (allocate == nullptr || release == nullptr) return;
  const GlobalLock lock{Lock::debug_malloc};
  memory_functions.allocate_locked = allocate;
  memory_functions.release_locked = release;
}

void TARN_get_locked_mem_functions(void* (**allocate)(size_t), void (**release)(void*)) {
  const GlobalLock lock{Lock::debug_malloc};
  if (allocate != nullptr) *allocate = memory_functions.allocate_locked;
  if (release != nullptr) *release = memory_functions.release_locked;
}

void TARN_set_memove_functions(void* (*move)(void*, const void*, size_t),
                               void* (*copy)(void*, const void*, size_t), void* (*set)(void*, int, size_t)) {
  CRYPTO_set_memove_functions(move, copy, set);
}

// ---- Start and stop

int TARN_Init() {
  const std::scoped_lock lock{start_mutex()};
  // Starts are not counted: after two calls of TARN_Init a single TARN_Close stops the library.
  if (started) return 1;
  return without_entry([] {
    CADB_init();
    load_plug_in();
    // Set last, so that an exception from the steps before leaves it false and the next call tries
    // the start again.
    started = true;
    return 1;
  });
}

int TARN_Close() {
  const std::scoped_lock lock{start_mutex()};
  if (started) {
    // Stops in the reverse order of the start: the plug-in's routine is withdrawn while the
    // library is still up.
    unload_plug_in();
    CADB_close();
    started = false;
  }
  // Closing a library that was not started also gives 1.
  return started ? 0 : 1;
}

int TARN_Inited() {
  const std::scoped_lock lock{start_mutex()};
  return started ? 1 : 0;
}

}  // namespace tarnwell
