#include "frame/encoding/copy_out.h"

#include <algorithm>
#include <optional>

#include "frame/asn1/numbers.h"
#include "frame/asn1/values.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/time/asn1_time.h"
#include "frame/time/print.h"

namespace tarnwell {
namespace {

/// The dotted text of an algorithm's OID is cut to this many characters, so that with a zero after it it fits
/// the 256 bytes that callers set aside for it.
constexpr size_t max_dotted_oid = 255;

/// The value of a getter; none when it cannot be made.
using Value = std::optional<SecretBytes>;

Value bytes_in(ByteView bytes) { return SecretBytes(bytes.begin(), bytes.end()); }
Value bytes_in(std::string_view text) { return bytes_in(bytes_of(text)); }

template <class T>
Value der(int (*i2d)(const T*, uint8_t**), const T& object) {
  Der encoding = der_of(i2d, &object);
  if (encoding.empty()) return std::nullopt;
  return encoding;
}

/// What every getter does around making its value: `make(form)` gives it, or none after pushing the entry
/// that says why.
template <class T>
int give(CadbFunction function, const T* object, void* destination, int* length, int form, int forms,
         auto&& make) {
  const Failure fail{Lib::cadb, function};
  if (object == nullptr || length == nullptr || form < 0 || form >= forms) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  const Value value = make(*object, form, fail);
  if (!value) return fail(Lib::cadb);
  return copy_out(*value, destination, length, function);
}

Value time_value(const ASN1_TIME& time, int form, const Failure& fail) {
  if (form == 2) return der(::i2d_ASN1_TIME, time);
  if (form == 1) {
    tm record{};
    if (ASN1_TIME_to_tm(&time, &record) == nullptr) return fail(Reason::internal_error);
    return bytes_in(bytes_at(&record, sizeof record));
  }
  const std::optional<std::string> text = time_text(&time);
  if (!text || text->empty()) return fail(Reason::internal_error);
  return bytes_in(*text);
}

Value algorithm_value(const X509_ALGOR& algorithm, int form, const Failure&) {
  if (form == 2) return der(::i2d_X509_ALGOR, algorithm);
  const ASN1_OBJECT* object = nullptr;
  ::X509_ALGOR_get0(&object, nullptr, nullptr, &algorithm);
  if (form == 0) {
    std::string text = dotted_oid(object);
    text.resize(std::min(text.size(), max_dotted_oid));
    return bytes_in(text);
  }
  return bytes_in(long_name_or(object, "Unknown"));
}

Value name_value(const X509_NAME& name, int form, const Failure&) {
  if (form == 2) return der(::i2d_X509_NAME, name);
  const Owned<BUFFER> text{X509_NAME_buffer_print_ex(&name, form)};
  if (!text) return std::nullopt;
  return bytes_in(text->bytes());
}

Value integer_value(const ASN1_INTEGER& integer, int form, const Failure& fail) {
  if (form == 2) return der(::i2d_ASN1_INTEGER, integer);
  if (form == 0) {
    const LibcryptoErrorScope scope;
    const Owned<BIGNUM> number{::ASN1_INTEGER_to_BN(&integer, nullptr)};
    if (!number) return fail(Lib::bn);
    if (::BN_is_zero(number.get())) return fail(Reason::internal_error);
    SecretBytes magnitude(BN_num_bytes(number.get()));
    ::BN_bn2bin(number.get(), magnitude.data());
    return magnitude;
  }
  if (integer.length == 0) return fail(Reason::internal_error);
  return bytes_in(magnitude_text(&integer, form == 1 ? IntegerForm::upper_pairs : IntegerForm::hex_pairs));
}

}  // namespace

int copy_out(ByteView value, void* destination, int* length, CadbFunction function) {
  if (length == nullptr) return Failure{Lib::cadb, function}(Reason::internal_error);
  if (copy_out_quietly(value, destination, length) == 0) return Failure{Lib::cadb, function}(Lib::cadb);
  return 1;
}

int copy_out_quietly(ByteView value, void* destination, int* length) {
  const bool fits = *length >= std::ssize(value);
  *length = static_cast<int>(value.size());
  if (destination == nullptr) return 1;
  if (!fits) return 0;
  std::ranges::copy(value, static_cast<uint8_t*>(destination));
  return 1;
}

int ASN1_TIME_print_ex(const ASN1_TIME* time, void* destination, int* length, int form) {
  return give(CadbFunction::ASN1_TIME_print_ex, time, destination, length, form, 3, time_value);
}

int X509_ALGOR_print_ex(const X509_ALGOR* algorithm, void* destination, int* length, int form) {
  return give(CadbFunction::X509_ALGOR_print_ex, algorithm, destination, length, form, 3, algorithm_value);
}

int X509_NAME_print_ex(const X509_NAME* name, void* destination, int* length, int form) {
  return give(CadbFunction::X509_NAME_print_ex, name, destination, length, form, 3, name_value);
}

int ASN1_INTEGER_print_ex(const ASN1_INTEGER* integer, void* destination, int* length, int form) {
  return give(CadbFunction::ASN1_INTEGER_print_ex, integer, destination, length, form, 4, integer_value);
}

}  // namespace tarnwell
