/*
 * Sets, reads, encodes and decodes the fields of a `TST_INFO`; each public call checks its
 * arguments before it touches the record or an output. Setters turn plain C values into owned
 * ASN.1 objects, and the getters that print a value make it whole before they copy it out. An
 * absent policy, serial number or time fails in its getter with an illegal state, whereas an
 * absent nonce or name gives length 0. Encoding insists on the imprint only, so the caller has to
 * see to the other required fields first. Errors go through the `Failure` made at the top of each
 * call, whose result is the 0 or null returned.
 */
#include "tsp/content.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "frame/asn1/values.h"
#include "frame/encoding/copy_out.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "ossl/number.h"
#include "pki/extensions/simple.h"
#include "tsp/imprint.h"
#include "tsp/integer.h"

namespace tarnwell {
namespace {

/// RFC 3161, 2.4.2: millis and micros are INTEGER (1..999).
constexpr int sub_second_end = 1000;

/// DER encodes TRUE as 0xFF (X.690, 11.1).
constexpr int32_t der_true = 0xFF;

/// The whole value that a getter of frame/encoding/copy_out.h gives in `form`; none where it fails.
template <class T>
std::optional<Bytes> printed(int (*print)(const T*, void*, int*, int), const T* value, int form) {
  // The first call has no destination and only asks for the size; the second fills a buffer of
  // just that size. An empty value skips the second call, since `data()` of an empty buffer may be
  // null and would ask for the size again.
  int size = 0;
  if (print(value, nullptr, &size, form) == 0) return std::nullopt;
  Bytes bytes(size);
  if (size > 0 && print(value, bytes.data(), &size, form) == 0) return std::nullopt;
  return bytes;
}

// Callers store the result without testing it, so a failure has to surface in `allocated` or
// `completed` and not as a null field.
Owned<ASN1_INTEGER> small_integer(int value) {
  Owned<ASN1_INTEGER> integer{allocated(::ASN1_INTEGER_new())};
  completed(::ASN1_INTEGER_set(integer.get(), value));
  return integer;
}

}  // namespace

int TST_INFO_set_policy(TST_INFO* info, const char* policy, int length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_policy};
  if (info == nullptr || policy == nullptr) return fail(TspReason::missing_parameter);
  // Dropped before the new text is read, so an unreadable policy does not leave the old one
  // standing. Null arguments are refused earlier and do leave it.
  info->policy.reset();
  // `OBJ_txt2obj` needs a terminating zero, which a text given by its length may lack; the string
  // supplies it.
  const std::string text{text_of(bytes_or_text_at(policy, length))};
  info->policy = OBJ_txt2obj(text.c_str());
  if (!info->policy) return fail(Lib::obj);
  return 1;
}

int TST_INFO_set_message_imprint(TST_INFO* info, MESSAGE_IMPRINT* imprint) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_message_imprint};
  if (info == nullptr || imprint == nullptr) return fail(TspReason::missing_parameter);
  // Shared and not copied: a later change made through the caller's pointer shows in this content
  // too.
  info->message_imprint = share(imprint);
  return 1;
}

int TST_INFO_set_serial_number(TST_INFO* info, const void* bytes, int length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_serial_number};
  // Length 0 is let through here, while the nonce setter demands an octet.
  if (info == nullptr || bytes == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // Read without a sign: the single byte 80 is 128 here, but as a nonce it would be -128.
  const Owned<BIGNUM> number = number_from_be(bytes_at(bytes, length));
  const LibcryptoErrorScope scope;
  Owned<ASN1_INTEGER> serial{::BN_to_ASN1_INTEGER(number.get(), nullptr)};
  if (!serial) return fail(Lib::bn);
  info->serial_number = std::move(serial);
  return 1;
}

int TST_INFO_set_gen_time(TST_INFO* info, const char* time) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_gen_time};
  if (info == nullptr) return fail(TspReason::missing_parameter);
  // The time is built aside and moved in at the end, so a refused text leaves the former time in
  // place.
  Owned<ASN1_GENERALIZEDTIME> made{allocated(::ASN1_GENERALIZEDTIME_new())};
  if (time == nullptr) {
    tm now{};
    const bool set = get_gmtm(&now) != nullptr && set_generalized_time(*made, now);
    if (!set) return fail(Reason::invalid_parameter);
  } else {
    // libcrypto's check of the syntax, and ours, which the getters read with: fractions of a second and
    // offsets from UTC pass both (X.680, 46).
    const LibcryptoErrorScope scope;
    // Filled only to prove that the text can be read back; its value is not used.
    tm read{};
    const bool set = ::ASN1_GENERALIZEDTIME_set_string(made.get(), time) == 1;
    if (!set || ASN1_TIME_to_tm(made.get(), &read) == nullptr) return fail(Reason::invalid_parameter);
  }
  info->gen_time = std::move(made);
  return 1;
}

int TST_INFO_set_accuracy(TST_INFO* info, int seconds, int millis, int micros) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_accuracy};
  if (info == nullptr) return fail(TspReason::missing_parameter);
  // The former accuracy is gone from here on, even if a later value is refused: seconds 1 with
  // millis 1000 returns 0 and leaves an accuracy of 1 second. Zero and negative values are
  // skipped, so 0, 0, 0 stores an accuracy with no fields.
  info->accuracy.reset(ACCURACY_new());
  if (!info->accuracy) return fail(Reason::out_of_memory);
  ACCURACY& accuracy = *info->accuracy;
  if (seconds > 0) accuracy.seconds = small_integer(seconds);
  if (millis > 0) {
    if (millis >= sub_second_end) return fail(TspReason::invalid_parameter);
    accuracy.millis = small_integer(millis);
  }
  if (micros > 0) {
    if (micros >= sub_second_end) return fail(TspReason::invalid_parameter);
    accuracy.micros = small_integer(micros);
  }
  return 1;
}

int TST_INFO_set_ordering(TST_INFO* info, int flag) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_ordering};
  if (info == nullptr) return fail(TspReason::missing_parameter);
  // Any nonzero flag is stored as the one value DER allows for TRUE, so 1 and 7 encode alike.
  info->ordering = flag != 0 ? der_true : 0;
  return 1;
}

int TST_INFO_set_nonce(TST_INFO* info, const void* octets, int length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_nonce};
  // X.690, 8.3.1: an INTEGER has at least one content octet.
  if (info == nullptr || octets == nullptr || length < 1) return fail(TspReason::missing_parameter);
  info->nonce = integer_from_octets(bytes_at(octets, length));
  return 1;
}

int TST_INFO_set_tsa(TST_INFO* info, const X509_NAME* name) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_set_tsa};
  if (info == nullptr || name == nullptr) return fail(TspReason::missing_parameter);
  // The set0 call below hands the duplicated name over to `tsa`, which then frees both; the name
  // must not be freed separately.
  Owned<GENERAL_NAME> tsa{allocated(::GENERAL_NAME_new())};
  ::GENERAL_NAME_set0_value(tsa.get(), GEN_DIRNAME, allocated(::X509_NAME_dup(name)));
  info->tsa = std::move(tsa);
  return 1;
}

int TST_INFO_encode(const TST_INFO* info, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_encode};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (!info->message_imprint) return fail(TspReason::illegal_state);
  const Der der = der_of(i2d_TST_INFO, info);
  // Even an empty SEQUENCE takes two octets, so no bytes can only mean that the encoding failed.
  if (der.empty()) return fail(Lib::asn1);
  return copy_out_quietly(der, destination, length);
}

TST_INFO* TST_INFO_decode(const void* der, int length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_decode};
  if (der == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // The decoder advances the pointer it is given, hence a local one.
  const auto* in = static_cast<const uint8_t*>(der);
  TST_INFO* info = d2i_TST_INFO(nullptr, &in, length);
  if (info == nullptr) return fail(Lib::asn1);
  return info;
}

int TST_INFO_get_version(const TST_INFO* info, int* version) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_version};
  if (info == nullptr || version == nullptr) return fail(TspReason::missing_parameter);
  if (!info->version) return fail(TspReason::illegal_state);
  // A decoded content keeps any version; one that an int cannot hold is not read as another.
  const std::optional<int> value = int_value(info->version.get());
  // The output is written only after this test, so a version such as 2 to the power of 40 fails
  // and leaves the caller's int untouched.
  if (!value) return fail(Lib::asn1);
  *version = *value;
  return 1;
}

int TST_INFO_get_policy(const TST_INFO* info, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_policy};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (!info->policy) return fail(TspReason::illegal_state);
  const std::string dotted = dotted_oid(info->policy.get());
  if (dotted.empty()) return fail(Lib::obj);
  return copy_out_quietly(bytes_of(dotted), destination, length);
}

int TST_INFO_get_message_imprint(const TST_INFO* info, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_message_imprint};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (!info->message_imprint) return fail(TspReason::illegal_state);
  if (MESSAGE_IMPRINT_encode(info->message_imprint.get(), destination, length) == 0) return fail(Lib::tsp);
  return 1;
}

int TST_INFO_get_serial_number(const TST_INFO* info, void* destination, int* length, int form) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_serial_number};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (!info->serial_number) return fail(TspReason::illegal_state);
  // With the whole value in hand, a too small area is met by the quiet copy below and not by the
  // printer.
  const std::optional<Bytes> value = printed(ASN1_INTEGER_print_ex, info->serial_number.get(), form);
  if (!value) return fail(Lib::cadb);
  return copy_out_quietly(*value, destination, length);
}

int TST_INFO_get_gen_time(const TST_INFO* info, void* destination, int* length, int form) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_gen_time};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (!info->gen_time) return fail(TspReason::illegal_state);
  const std::optional<Bytes> value = printed<ASN1_TIME>(ASN1_TIME_print_ex, info->gen_time.get(), form);
  if (!value) return fail(Lib::cadb);
  return copy_out_quietly(*value, destination, length);
}

int TST_INFO_get_accuracy(const TST_INFO* info, int* seconds, int* millis, int* micros) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_accuracy};
  if (info == nullptr || seconds == nullptr || millis == nullptr || micros == nullptr) {
    return fail(TspReason::missing_parameter);
  }
  *seconds = *millis = *micros = 0;
  // The accuracy is optional (RFC 3161, 2.4.2): its absence is told, yet the zeros are an answer.
  if (!info->accuracy) {
    // Only the entry is wanted; the 0 that `fail` gives is dropped on purpose.
    fail(TspReason::illegal_state);
    return 1;
  }
  const ACCURACY& accuracy = *info->accuracy;
  for (const auto& [field, out] :
       {std::pair{accuracy.seconds.get(), seconds}, std::pair{accuracy.millis.get(), millis},
        std::pair{accuracy.micros.get(), micros}}) {
    // An absent field keeps the zero written above.
    if (field == nullptr) continue;
    const std::optional<int> value = int_value(field);
    // Outputs already read stay set: with seconds 1 and millis too large for an int, the call
    // returns 0 and leaves 1 in `seconds`.
    if (!value) return fail(Lib::asn1);
    *out = *value;
  }
  return 1;
}

int TST_INFO_get_ordering(const TST_INFO* info, int* flag) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_ordering};
  if (info == nullptr || flag == nullptr) return fail(TspReason::missing_parameter);
  *flag = info->ordering != 0 ? 1 : 0;
  return 1;
}

int TST_INFO_get_nonce(const TST_INFO* info, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_nonce};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  // A missing nonce is no error, as the field is optional; the null goes to `integer_octets`
  // untested.
  return copy_out_quietly(integer_octets(info->nonce.get()), destination, length);
}

int TST_INFO_get_tsa(const TST_INFO* info, void* destination, int* length, int form) {
  const Failure fail{Lib::tsp, TspFunction::TST_INFO_get_tsa};
  if (info == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (!info->tsa) return copy_out_quietly({}, destination, length);
  int type = 0;
  const auto* name = static_cast<const X509_NAME*>(::GENERAL_NAME_get0_value(info->tsa.get(), &type));
  // The cast above holds only for a directory name, so `name` must not be used before this test.
  // It is borrowed from `tsa` and not freed.
  if (type != GEN_DIRNAME) return fail(TspReason::unsupported_name_type);
  // The two texts come in the output character set already (frame/text/name_print.h): converting them
  // again would garble every letter beyond ASCII. The DER is given as it is.
  const std::optional<Bytes> value = printed(X509_NAME_print_ex, name, form);
  if (!value) return fail(Lib::x509);
  return copy_out_quietly(*value, destination, length);
}

}  // namespace tarnwell
