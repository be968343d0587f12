/*
 * Sets and lists the values that limit what a certificate's key may do and when. The setters check
 * their arguments and build the new parts first, and touch the caller's record only once nothing
 * more can fail, so a refused call leaves it unchanged. The i2v functions collect pairs in a list
 * object that cleans up after an exception, while the usage period is written straight to a
 * stream.
 */
#include "pki/extensions/usage.h"

#include <new>
#include <optional>
#include <utility>

#include "frame/asn1/numbers.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/time/calendar.h"
#include "frame/time/print.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/simple.h"
#include "pki/extensions/value_list.h"

namespace tarnwell {
namespace {

/// X.690, 11.1: DER writes TRUE as FF.
constexpr int der_true = 0xFF;

/// A GeneralizedTime of the time; none for a time that is no date.
std::optional<Owned<ASN1_STRING>> generalized_time(const tm* time) {
  // There are two kinds of nothing here: a time that was not given yields a present but null
  // owner, which leaves that end alone, while an impossible date yields no value at all, which
  // fails the call.
  if (time == nullptr) return Owned<ASN1_STRING>{};
  Owned<ASN1_STRING> value{allocated(::ASN1_GENERALIZEDTIME_new())};
  if (!set_generalized_time(*value, *time)) return std::nullopt;
  return value;
}

}  // namespace

int BASIC_CONSTRAINTS_set(BASIC_CONSTRAINTS* constraints, int ca, int path_length) {
  const Failure fail{Lib::x509v3, X509V3Function::BASIC_CONSTRAINTS_set};
  if (constraints == nullptr) return fail(Lib::x509);
  // The path length is not looked at on this branch: a `ca` of 0 with a length of 3 ignores the 3.
  if (ca == 0) {
    constraints->ca = 0;
    return 1;
  }
  // A null limit means no constraint. A length of -1 keeps it null, so the exchange below removes
  // an earlier limit, whereas 0 makes an INTEGER of value zero, which is a limit in its own right.
  Owned<ASN1_INTEGER> limit;
  if (path_length >= 0) {
    limit.reset(allocated(::ASN1_INTEGER_new()));
    if (::ASN1_INTEGER_set(limit.get(), path_length) == 0) return fail(Lib::x509);
  }
  constraints->ca = der_true;
  ::ASN1_INTEGER_free(std::exchange(constraints->pathlen, limit.release()));
  return 1;
}

STACK_OF(CONF_VALUE) * i2v_BASIC_CONSTRAINTS(const X509V3_EXT_METHOD* /*method*/,
                                             const BASIC_CONSTRAINTS* value, STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  if (value != nullptr) {
    values.add("CA", value->ca != 0 ? "TRUE" : "FALSE");
    // This does not depend on the CA flag, because a record that was turned back to CA FALSE may
    // still carry its limit.
    if (value->pathlen != nullptr) values.add("pathlen", integer_text(value->pathlen, IntegerForm::decimal));
  }
  return values.release();
}

int PKEY_USAGE_PERIOD_set(PKEY_USAGE_PERIOD* period, const tm* not_before, const tm* not_after) {
  if (period == nullptr || (not_before == nullptr && not_after == nullptr)) return 0;
  if (not_before != nullptr && not_after != nullptr && tm_comp(not_before, not_after) >= 0) return 0;
  auto before = generalized_time(not_before);
  auto after = generalized_time(not_after);
  // Both times must have converted before either is stored, or a bad notAfter would leave a new
  // notBefore behind.
  if (!before || !after) return 0;
  // The inner pointer is null when the argument was not given. Otherwise the period takes the new
  // time and the displaced one is freed.
  if (*before) ::ASN1_GENERALIZEDTIME_free(std::exchange(period->notBefore, before->release()));
  if (*after) ::ASN1_GENERALIZEDTIME_free(std::exchange(period->notAfter, after->release()));
  return 1;
}

int i2r_PKEY_USAGE_PERIOD(const X509V3_EXT_METHOD* /*method*/, const PKEY_USAGE_PERIOD* value, BIO* out,
                          int indent) {
  if (value == nullptr || out == nullptr) return 0;
  // A period with neither time prints as the indent alone and still counts as success.
  write_indented(out, indent, "");
  if (value->notBefore != nullptr) {
    write_text(out, "Not Before: ");
    ASN1_GENERALIZEDTIME_print_ex(out, value->notBefore);
    if (value->notAfter != nullptr) write_text(out, ", ");
  }
  if (value->notAfter != nullptr) {
    write_text(out, "Not After: ");
    ASN1_GENERALIZEDTIME_print_ex(out, value->notAfter);
  }
  return 1;
}

int EXTENDED_KEY_USAGE_add(EXTENDED_KEY_USAGE* purposes, const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (purposes == nullptr || text == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<ASN1_OBJECT> purpose = OBJ_txt2obj(text);
  if (!purpose) {
    // An unknown purpose adds two entries with the same reason, first under this function and then
    // under V3EXT_value_set; a null argument adds only the latter.
    Failure{Lib::x509v3, X509V3Function::EXTENDED_KEY_USAGE_add}(X509V3Reason::extension_setting_error);
    return fail(X509V3Reason::extension_setting_error);
  }
  ASN1_OBJECT* const appended = purpose.release();
  // The stack owns the object only after a successful push, and `purpose` has already let go of
  // it, so a failure has to free it by hand.
  if (sk_ASN1_OBJECT_push(purposes, appended) == 0) {
    ::ASN1_OBJECT_free(appended);
    throw std::bad_alloc{};
  }
  return 1;
}

STACK_OF(CONF_VALUE) * i2v_ext_ku(const X509V3_EXT_METHOD* /*method*/, const EXTENDED_KEY_USAGE* purposes,
                                  STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  // A null stack counts as -1, so the result is a list with nothing added.
  for (int i = 0; i < sk_ASN1_OBJECT_num(purposes); ++i) {
    values.add(nullptr, object_text(sk_ASN1_OBJECT_value(purposes, i)));
  }
  return values.release();
}

}  // namespace tarnwell
