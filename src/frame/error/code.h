// The vocabulary of errors: libraries, the reasons they share, last-error codes, and how a library
// declares codes of its own.
#pragma once

#include <cstdint>
#include <span>

#include "frame/base/flags.h"

namespace tarnwell {

/// The area of the code that reports an error. As a reason it means "a function of that library failed".
enum class Lib : uint8_t {
  any = 0,
  unknown = 1,
  sys = 2,
  bn = 3,
  rsa = 4,
  dh = 5,
  evp = 6,
  buf = 7,
  obj = 8,
  pem = 9,
  dsa = 10,
  x509 = 11,
  asn1 = 13,
  conf = 14,
  crypto = 15,
  ssl = 20,
  proxy = 31,
  bio = 32,
  pkcs7 = 33,
  x509v3 = 34,
  pkcs12 = 35,
  r3410 = 65,
  cadb = 66,
  sarvel = 67,
  pelvar = 68,
  rand = 69,
  etoken = 70,
  form = 71,
  goste = 72,
  gosth = 73,
  pse = 74,
  ecgost = 75,
  shamir = 76,
  crmf = 77,
  gosts = 78,
  kvcp = 79,
  tsp = 80,
  pkcs11 = 81,
  holtr = 83,
  rutoken = 84,
  brisel = 85,
  android = 86,
  keychain = 87,
  stribog = 88,
  tarn = 89,
  kuz = 90,
  gostr3413 = 91,
  magma = 92,
  quenta = 93,
  tc26alg = 94,
};

/// The coarse verdict on a failed call, kept beside the queue. It has no text.
enum class LastError : int32_t {
  none = 0,
  bad_argument = 1,
  file_io = 2,
  unwrap_or_mac = 3,
  no_generator = 4,
  pse_file_io = 5,
  generator_failed = 6,
  signature_mismatch = 7,
  unsupported = 9,
  gost28147 = 10,
  out_of_memory = 11,
  internal = 12,
  unknown_parameter_set = 13,
  key_agreement = 14,  ///< Or key generation.
  verification = 15,
  signing = 16,
  key_mismatch = 19,
  decoding = 20,
  gathering_cancelled = 22,
  read = 23,
  write = 24,
  source_missing = 25,
  container_key_missing = 52,
  container_certificate_missing = 53,
  output_too_small = 90,
  illegal_state = 91,
};

/// One entry's library, function and reason. Packed, they take bits 24-31, 12-23 and 0-11.
struct ErrorCode {
  Lib lib = Lib::any;
  uint16_t function = 0;
  uint16_t reason = 0;

  constexpr uint32_t packed() const {
    return uint32_t{number_of(lib)} << 24 | (function & 0xFFFU) << 12 | (reason & 0xFFFU);
  }
  bool operator==(const ErrorCode&) const = default;
};

struct ErrorText {
  uint16_t code;
  const char* text;  ///< Null for a code that prints as its number.
};

/// A function code or a reason of one library: an enumeration made by `TARNWELL_ERROR_CODES`.
template <class Code>
concept ErrorCodeTable = requires(Code code) {
  std::span<const ErrorText>{texts_of(code)};
};

/// Makes the enumeration `Name`, and the texts that `texts_of(Name{})` gives, from one list, so that the
/// two cannot drift apart. The list is a macro of rows:
///
///     X(100, BUFFER_new)                       the text is the name
///     X(101, file_not_found, "file not found")
///     X(102, BUFFER_cat, nullptr)              no text: prints as func(102) or reason(102)
#define TARNWELL_ERROR_CODES(Name, LIST)                                       \
  enum class Name : uint16_t { LIST(TARNWELL_ERROR_ENUMERATOR) };              \
  inline constexpr ErrorText Name##_texts[] = {LIST(TARNWELL_ERROR_TEXT)};     \
  constexpr std::span<const ErrorText> texts_of(Name) { return Name##_texts; } \
  static_assert(ErrorCodeTable<Name>)

#define TARNWELL_ERROR_ENUMERATOR(code, ...) TARNWELL_ERROR_FIRST(__VA_ARGS__, ) = code,
#define TARNWELL_ERROR_TEXT(code, ...) {code, TARNWELL_ERROR_SECOND(__VA_ARGS__, #__VA_ARGS__, )},
#define TARNWELL_ERROR_FIRST(first, ...) first
#define TARNWELL_ERROR_SECOND(first, second, ...) second

#define TARNWELL_SHARED_REASONS(X)                                            \
  X(4, nested_asn1_error, "nested asn1 error")                                \
  X(5, bad_asn1_object_header, "bad asn1 object header")                      \
  X(6, bad_get_asn1_object_call, "bad get asn1 object call")                  \
  X(7, expecting_an_asn1_sequence, "expecting an asn1 sequence")              \
  X(8, asn1_length_mismatch, "asn1 length mismatch")                          \
  X(9, missing_asn1_eos, "missing asn1 eos")                                  \
  X(10, check_ram_failure, "check RAM failure")                               \
  X(11, self_test_failure, "self-testing error")                              \
  X(12, internal_error, "internal error")                                     \
  X(13, invalid_parameter, "invalid parameter")                               \
  X(14, illegal_state, "illegal state")                                       \
  X(15, unsupported_operation, "unsupported operation")                       \
  X(16, unknown_algorithm, "unknown or unsupported algorithm")                \
  X(17, invalid_parameter_type, "invalid parameter type")                     \
  X(18, invalid_mac, "invalid MAC")                                           \
  X(19, generator_not_initialized, "random number generator not initialized") \
  X(33, out_of_memory, "memory alloc failure")                                \
  X(34, should_not_be_called, "called a function you should not call")        \
  X(35, null_parameter, "passed a null parameter")

/// The reasons that every library may give. Where a `Lib` has the same number, these texts print.
TARNWELL_ERROR_CODES(Reason, TARNWELL_SHARED_REASONS);

}  // namespace tarnwell
