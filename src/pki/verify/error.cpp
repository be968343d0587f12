/*
 * Turns verification codes into texts and error records, the ignore mask being applied once, as
 * each record is made.
 */
#include "pki/verify/error.h"

namespace tarnwell {
namespace {

constexpr ErrorText verify_texts[] = {TARNWELL_VERIFY_CODES(TARNWELL_ERROR_TEXT)};

}  // namespace

const char* X509_verify_cert_error_string(long code) { return code_text<verify_texts>(code); }

bool is_ignored(int code, int ignore_mask) {
  // Unsigned arithmetic keeps the shift within 0 to 31 even for a negative code: -1 tests bit 31.
  return code != 0 && (static_cast<unsigned>(ignore_mask) >> (static_cast<unsigned>(code) % 32) & 1) != 0;
}

bool add_verify_error(Owned<Stack<X509_VERIFY_ERROR>>& errors, int code, int ignore_mask,
                      const char* (*text_of)(long)) {
  Owned<X509_VERIFY_ERROR> error{X509_VERIFY_ERROR_new()};
  error->code = code;
  error->text = make_buffer(bytes_of(std::string_view{text_of(code)}));
  error->ignored = is_ignored(code, ignore_mask) ? 1 : 0;
  // Read before the move below, which leaves `error` null.
  const bool counts = error->ignored == 0;
  if (!errors) errors.reset(sk_X509_VERIFY_ERROR_new_null());
  errors->adopt(std::move(error));
  return counts;
}

}  // namespace tarnwell
