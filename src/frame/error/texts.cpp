/*
 * Turns error codes into readable lines from a table with one slot for each library. Loading fills
 * the slots: names and shared reasons come from the constant tables here, while function and
 * reason texts are passed in by callers. Formatting looks a code up in its library's slot, then
 * among the shared reasons, and falls back to the bare number. The table is shared by all threads,
 * so each access holds Lock::err_hash. Names and texts are set separately, so the two kinds of
 * loading may run in either order.
 */
#include "frame/error/texts.h"

#include <algorithm>
#include <cstdio>

#include "frame/base/lock.h"

namespace tarnwell {
namespace {

struct LibraryName {
  Lib lib;
  const char* name;
  // When null, the reason has no text and prints as its number.
  const char* as_reason = nullptr;  ///< The text of the reason "a function of this library failed".
};

// A null name makes the library print as lib(N), though its entry can still supply a reason text.
constexpr LibraryName library_names[] = {
    {Lib::unknown, "unknown library"},
    {Lib::sys, "system library", "system lib"},
    {Lib::bn, "bignum routines", "BN lib"},
    {Lib::rsa, "rsa routines"},
    {Lib::dh, "Diffie-Hellman routines"},
    {Lib::evp, "digital envelope routines"},
    {Lib::buf, "memory buffer routines"},
    {Lib::obj, "object identifier routines"},
    {Lib::pem, "PEM routines"},
    {Lib::dsa, "dsa routines"},
    {Lib::x509, "x509 certificate routines"},
    {Lib::asn1, "asn1 encoding routines"},
    {Lib::conf, "configuation file routines"},
    {Lib::crypto, "common libcrypto routines"},
    {Lib::ssl, "SSL routines", "SSL lib"},
    {Lib::proxy, nullptr, "PROXY lib"},
    {Lib::bio, "BIO routines", "BIO lib"},
    {Lib::pkcs7, "PKCS7 routines"},
    {Lib::x509v3, "X509 V3 routines"},
    {Lib::pkcs12, "PKCS12 routines"},
    {Lib::r3410, "R3410 routines", "R3410 lib"},
    {Lib::cadb, "CADB routines", "CADB lib"},
    {Lib::sarvel, "Sarvel routines"},
    {Lib::pelvar, "Pelvar routines"},
    {Lib::rand, "RAND routines", "RAND lib"},
    {Lib::etoken, "ETOKEN routines", "ETOKEN lib"},
    {Lib::form, "FORM routines"},
    {Lib::goste, "GOSTE routines", "GOSTE lib"},
    {Lib::gosth, "GOSTH routines", "GOSTH lib"},
    {Lib::pse, "PSE routines", "PSE lib"},
    {Lib::ecgost, "ECGOST routines", "ECGOST lib"},
    {Lib::shamir, "SHAMIR routines", "SHAMIR lib"},
    {Lib::crmf, "CRMF routines"},
    {Lib::gosts, "GOSTS routines", "GOSTS lib"},
    {Lib::kvcp, "KVCP routines"},
    {Lib::tsp, "TSP routines"},
    {Lib::pkcs11, "PKCS11 routines"},
    {Lib::holtr, "HOLTR routines", "HOLTR lib"},
    {Lib::rutoken, "RUTOKEN routines"},
    {Lib::brisel, nullptr, "BRISEL lib"},
    {Lib::android, nullptr, "ANDROID lib"},
    {Lib::keychain, "KEYCHAIN routines"},
    {Lib::stribog, "STRIBOG routines", "STRIBOG lib"},
    {Lib::tarn, "TARN routines", "TARN lib"},
    {Lib::kuz, "KUZ routines", "KUZ lib"},
    {Lib::gostr3413, "GOSTR3413 routines", "GOSTR3413 lib"},
    {Lib::magma, "MAGMA routines", "MAGMA lib"},
    {Lib::tc26alg, "TC26ALG routines"},
};

// Built at compile time, so the spans stored in the table point at static data. The general
// reasons come first, followed by one reason for each library, whose code is the library's own
// number.
constexpr auto shared_reasons = [] {
  std::array<ErrorText, std::size(Reason_texts) + std::size(library_names)> texts{};
  const auto rest = std::ranges::copy(Reason_texts, texts.begin()).out;
  std::ranges::transform(library_names, rest, [](const LibraryName& library) {
    // The null texts are kept, so the array is exactly as long as its two sources together.
    return ErrorText{number_of(library.lib), library.as_reason};
  });
  return texts;
}();

// Guarded by Lock::err_hash. It only points at static texts, so a thread may still print during exit.
constinit ErrorStringTable table{};

const char* find_text(std::span<const ErrorText> texts, uint16_t code) {
  // The first match wins, so where a code appears twice in `shared_reasons`, the general reason
  // hides the library's. An entry with a null text gives the same result as no entry.
  const auto found = std::ranges::find(texts, code, &ErrorText::code);
  return found == texts.end() ? nullptr : found->text;
}

std::string text_or_number(const char* text, const char* kind, unsigned number) {
  // A null text with kind "func" and number 7 gives func(7).
  return text != nullptr ? text : kind + ('(' + std::to_string(number) + ')');
}

}  // namespace

void ERR_load_strings(Lib lib, std::span<const ErrorText> functions, std::span<const ErrorText> reasons) {
  const GlobalLock lock{Lock::err_hash};
  // This replaces what was loaded for the library and does not add to it; leaving out `reasons`
  // empties them. The name is left alone.
  table[number_of(lib)].functions = functions;
  table[number_of(lib)].reasons = reasons;
}

void ERR_load_ERR_strings() {
  const GlobalLock lock{Lock::err_hash};
  for (const LibraryName& library : library_names) table[number_of(library.lib)].name = library.name;
  // This takes Lock::err_hash again while it is held here, so the lock has to be one that a thread
  // can take twice.
  ERR_load_strings(Lib::any, {}, shared_reasons);
}

void ERR_free_strings() {
  const GlobalLock lock{Lock::err_hash};
  // Names go as well, so codes print as numbers until the texts are loaded again.
  table = {};
}

ErrorStringTable ERR_get_string_table() {
  const GlobalLock lock{Lock::err_hash};
  // The copy is made under the lock, but its pointers and spans still lead to the callers' static
  // tables.
  return table;
}

std::string ERR_error_string(ErrorCode code) {
  const GlobalLock lock{Lock::err_hash};
  const LibraryTexts& library = table[number_of(code.lib)];
  const char* reason = find_text(library.reasons, code.reason);
  // The library's own text comes first because the same reason number can mean something else in
  // another library.
  if (reason == nullptr) reason = find_text(table[number_of(Lib::any)].reasons, code.reason);

  // The sample text sizes the buffer: 6 characters, 8 hexadecimal digits, a colon and the
  // terminator make 16 bytes.
  char prefix[sizeof "error:01234567:"];
  std::snprintf(prefix, sizeof prefix, "error:%08X:", code.packed());
  return prefix + text_or_number(library.name, "lib", number_of(code.lib)) + ':' +
         text_or_number(find_text(library.functions, code.function), "func", code.function) + ':' +
         text_or_number(reason, "reason", code.reason);
}

}  // namespace tarnwell
