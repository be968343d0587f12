/*
 * Creates, frees, writes and reads the time-stamp records in libcrypto's new, free, i2d and d2i
 * style. A writer collects the DER of the members in the order of their ASN.1 type and joins them
 * as one SEQUENCE. A reader opens the outer SEQUENCE, fills a fresh record through the reader in
 * `Members`, and only when everything has been read moves `*in` and hands the record over through
 * `delivered`. A failed read therefore leaves the caller's pointer and record as they were.
 * Records that contain others go through the i2d and d2i functions of those.
 */
#include "tsp/records.h"

#include <algorithm>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "messages/pkcs7/record.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

// X.690, 8.1.2: the identifier octets by which the optional members are told apart.
constexpr uint8_t constructed_bit = 0x20;
constexpr uint8_t boolean_identifier = 0x01;
constexpr uint8_t integer_identifier = 0x02;
constexpr uint8_t bit_string_identifier = 0x03;
constexpr uint8_t oid_identifier = 0x06;
// SEQUENCE is number 0x10 with the constructed bit, so a comparison that ignores this bit lets
// 0x10 pass too.
constexpr uint8_t sequence_identifier = 0x30;
// An IMPLICIT tag keeps the form of the type beneath it: Accuracy's millis and micros are INTEGERs
// and so primitive, 0x80 and 0x81.
constexpr uint8_t context_0_primitive = 0x80;
constexpr uint8_t context_1_primitive = 0x81;
// Stands for different members by record: the extensions of a request, but the tsa of a TSTInfo,
// whose extensions are 0xA1.
constexpr uint8_t context_0_constructed = 0xA0;
constexpr uint8_t context_1_constructed = 0xA1;

constexpr Tag boolean_tag{1};
// GeneralName is a CHOICE and has no single tag that could be replaced, so the tsa is wrapped in a
// header of its own rather than retagged.
constexpr Tag explicit_0_tag{0, true, TagClass::context};
// X.690, 11.1: DER writes TRUE as all ones.
constexpr uint8_t der_true[] = {0xFF};

// RFC 3161, 2.4.2: Accuracy's millis and micros lie in 1..999.
constexpr BN_ULONG most_fraction = 999;

/// Whether the identifier is the next one's; `or_constructed` lets bit 0x20 differ.
enum class Form : bool { exact, or_constructed };

bool next_is(const BerReader& members, uint8_t identifier, Form form = Form::exact) {
  // At the end there is no first octet to look at; an optional member is then simply absent.
  if (members.at_end()) return false;
  const uint8_t next = members.rest().front();
  // Setting the bit on both sides takes it out of the comparison: 0x26 matches the OID's 0x06.
  // Such a member is then given to its decoder to judge, instead of being passed over as absent.
  return (form == Form::or_constructed ? next | constructed_bit : next) ==
         (form == Form::or_constructed ? identifier | constructed_bit : identifier);
}

/// The body of a constructor: `std::bad_alloc` becomes the entry (asn1, function, 33) and null.
template <class Make>
auto constructed(Asn1Function function, Make make) noexcept -> decltype(make()) {
  // The functions that use this are called in the C manner, where no exception may pass. Whatever
  // `make` holds in an `Owned` is released while the exception unwinds; one of another type would
  // end the program, because of the noexcept.
  try {
    return make();
  } catch (const std::bad_alloc&) {
    return Failure{Lib::asn1, function}(Reason::out_of_memory);
  }
}

Owned<ASN1_INTEGER> new_integer(long value) {
  Owned<ASN1_INTEGER> integer{allocated(::ASN1_INTEGER_new())};
  // Throws rather than returning null, so it has to run inside `constructed`, as it does in
  // TIME_STAMP_REQ_new and TST_INFO_new.
  if (::ASN1_INTEGER_set(integer.get(), value) != 1) throw std::bad_alloc{};
  return integer;
}

/// RFC 3161, 2.4.1 and 2.4.2: both versions are v1.
constexpr long version_1 = 1;

MESSAGE_IMPRINT* make_imprint() { return new MESSAGE_IMPRINT; }

PKI_STATUS_INFO* make_status_info() {
  // Held in an `Owned` until the INTEGER is in place, so that a throw in between does not leak the
  // record.
  Owned<PKI_STATUS_INFO> info{new PKI_STATUS_INFO};
  info->status.reset(allocated(::ASN1_INTEGER_new()));
  return info.release();
}

// Encoding.

/// The INTEGER in its shortest form (X.690, 8.3.2), whatever padding its octets carry; empty for null.
Der der_integer_of(const ASN1_INTEGER* integer) {
  if (integer == nullptr) return {};
  const LibcryptoErrorScope scope;
  // The way through a BIGNUM keeps the value and drops the padding: content octets 00 00 05 come
  // back as 05. If either conversion fails, `shortest` is null and there is no encoding.
  const Owned<BIGNUM> value{::ASN1_INTEGER_to_BN(integer, nullptr)};
  const Owned<ASN1_INTEGER> shortest{value ? ::BN_to_ASN1_INTEGER(value.get(), nullptr) : nullptr};
  return der_of(::i2d_ASN1_INTEGER, shortest.get());
}

/// A member of a module of IMPLICIT tags (RFC 3161, appendix C) written as its universal encoding.
Der der_implicit(const Der& universal, int number) { return retagged(universal, TagClass::context, number); }

/// Left out when there are none.
void add_extensions(std::vector<Der>& members, const STACK_OF(X509_EXTENSION) * extensions, int number) {
  // A null stack counts -1, so it is handled like an empty one.
  if (sk_X509_EXTENSION_num(extensions) <= 0) return;
  members.push_back(der_implicit(der_of(::i2d_X509_EXTENSIONS, extensions), number));
}

/// RFC 3161: PKIFreeText ::= SEQUENCE SIZE (1..MAX) OF UTF8String, though an empty list is written as one.
Der der_strings(const STACK_OF(ASN1_UTF8STRING) * strings) {
  std::vector<Der> items;
  // A null stack counts -1, which as an unsigned size would ask for an enormous reserve; hence the
  // maximum with 0.
  items.reserve(std::max(sk_ASN1_UTF8STRING_num(strings), 0));
  for (int index = 0; index < sk_ASN1_UTF8STRING_num(strings); ++index) {
    items.push_back(der_of(::i2d_ASN1_UTF8STRING, sk_ASN1_UTF8STRING_value(strings, index)));
  }
  return der_sequence(items);
}

// Decoding.

/// The outer SEQUENCE at the start of `input`. Its faults have two reasons: an indefinite length that does
/// not end lacks its end-of-contents, and any other header that cannot be read as a SEQUENCE's is bad.
std::optional<BerElement> outer_sequence(ByteView input, const DecodeFailure& fail) {
  // The offset is 0 because the fault lies in the header at the very start. Octets after the
  // SEQUENCE are no fault here; they stay for the caller.
  if (const auto fault = sequence_fault(input)) {
    return fail(
        *fault == Reason::missing_asn1_eos ? Reason::missing_asn1_eos : Reason::bad_asn1_object_header, 0);
  }
  return BerReader{input}.read();
}

/// The next member into `field`, read with `d2i`, which must take all of it.
template <class Field, class T>
bool take(BerReader& members, Field& field, T* (*d2i)(T**, const uint8_t**, long)) {
  // Assigning releases what the field held before, such as the version 1 that a fresh request or
  // TSTInfo starts with.
  field = decode_element(members, d2i);
  return field != nullptr;
}

/// A BOOLEAN as its content octet: a reader of BER takes any non-zero octet as TRUE (X.690, 8.2.2).
bool take_boolean(BerReader& members, int32_t& field) {
  // Reading goes on in a copy, and `members` moves only on success, so a failure is reported at
  // the start of this member. take_implicit and take_tsa work the same way.
  BerReader ahead = members;
  const auto element = ahead.read(boolean_tag);
  // `der_true` has one octet, so a BOOLEAN with none or with two content octets is refused.
  if (!element || element->contents.size() != sizeof der_true) return false;
  // The octet is kept as it is, 0x01 as 1 and 0xFF as 255, so the field has to be compared with 0,
  // never with 1. An explicit FALSE is accepted and gives 0.
  field = element->contents.front();
  members = ahead;
  return true;
}

/// A member of a module of IMPLICIT tags, read as the universal encoding of its type; the input stays as it
/// is.
template <class Field, class T>
bool take_implicit(BerReader& members, Field& field, T* (*d2i)(T**, const uint8_t**, long), int universal) {
  BerReader ahead = members;
  const auto element = ahead.read();
  if (!element) return false;
  // A retagged copy lets the ordinary decoder be used: 81 01 07 with `universal` 2 is read as 02
  // 01 07.
  field = decode_whole(retagged(element->encoding, TagClass::universal, universal), d2i);
  if (field == nullptr) return false;
  members = ahead;
  return true;
}

/// tsa [0] EXPLICIT GeneralName, of either length form: none when it was read, else the reason.
std::optional<Reason> take_tsa(BerReader& members, Owned<GENERAL_NAME>& tsa) {
  const ByteView rest = members.rest();
  const auto header = read_ber_header(rest);
  // An indefinite length has no value and counts as 0 here, so it passes on to the read below. A
  // definite one must fit: A0 05 with 3 octets after it fails, as 5 is more than 3.
  if (!header || header->length.value_or(0) > rest.size() - header->size)
    return Reason::bad_asn1_object_header;
  BerReader ahead = members;
  const auto element = ahead.read();
  if (!element) return Reason::missing_asn1_eos;  // Only an indefinite length can fail here.
  // Only the contents are decoded, since the [0] header is a wrapper around the complete
  // GeneralName.
  tsa = decode_whole(element->contents, ::d2i_GENERAL_NAME);
  if (!tsa) return Reason::nested_asn1_error;
  members = ahead;
  return std::nullopt;
}

Owned<STACK_OF(ASN1_UTF8STRING)> read_strings(ByteView contents) {
  // Empty contents give an empty stack and not null, since null is how a string that cannot be
  // read is reported.
  Owned<STACK_OF(ASN1_UTF8STRING)> strings{allocated(sk_ASN1_UTF8STRING_new_null())};
  for (BerReader items{contents}; !items.at_end();) {
    Owned<ASN1_UTF8STRING> string = decode_element(items, ::d2i_ASN1_UTF8STRING);
    if (!string) return nullptr;
    if (sk_ASN1_UTF8STRING_push(strings.get(), string.get()) == 0) throw std::bad_alloc{};
    // The stack owns the string once the push has succeeded. Released earlier, it would leak on a
    // failed push; not released, it would be freed twice.
    std::ignore = string.release();
  }
  return strings;
}

/// Whether a decoded millis or micros lies above 999; values below 1 pass.
bool too_large(const ASN1_INTEGER* fraction) {
  const LibcryptoErrorScope scope;
  const Owned<BIGNUM> value{::ASN1_INTEGER_to_BN(fraction, nullptr)};
  // BN_get_word ignores the sign, hence the test for negative values, and gives all ones for a
  // number wider than a word, which is above 999 as well. So 1000 is too large and 999 is not; a
  // failed conversion counts as too large.
  return !value || (!::BN_is_negative(value.get()) && ::BN_get_word(value.get()) > most_fraction);
}

/// Whether the INTEGER is 1, compared whole.
bool is_version_1(const ASN1_INTEGER* version) {
  const LibcryptoErrorScope scope;
  const Owned<BIGNUM> value{::ASN1_INTEGER_to_BN(version, nullptr)};
  // A version of many octets is just not 1, and neither is one that cannot be converted.
  return value && ::BN_is_one(value.get());
}

// How a record that the caller passed takes the members of the one read.
void take_members(MESSAGE_IMPRINT& into, MESSAGE_IMPRINT& read) {
  // Imprints and TST_INFOs are released by dropping a reference, so others may hold the record; it
  // stays where it is and takes the members one by one.
  into.hash_algorithm = std::move(read.hash_algorithm);
  into.hashed_message = std::move(read.hashed_message);
  EVP_MD_CTX_cleanup(&into.digest);  // A decoded imprint has nothing to digest with.
}

void take_members(TST_INFO& into, TST_INFO& read) {
  // Each member that d2i_TST_INFO reads has to be listed here; one left out would keep its old
  // value when a record is reused.
  into.version = std::move(read.version);
  into.policy = std::move(read.policy);
  into.message_imprint = std::move(read.message_imprint);
  into.serial_number = std::move(read.serial_number);
  into.gen_time = std::move(read.gen_time);
  into.accuracy = std::move(read.accuracy);
  into.ordering = read.ordering;
  into.nonce = std::move(read.nonce);
  into.tsa = std::move(read.tsa);
  into.extensions = std::move(read.extensions);
}

template <class T>
void take_members(T& into, T& read) {
  // Taken for the records without an overload of their own: here the whole record is assigned.
  into = std::move(read);
}

/// The last step of a decoder, after `*in` has moved: the record at `*slot`, if there is one, takes the
/// members read; otherwise the new record does, and goes to `*slot` unless that is null.
template <class T>
T* delivered(Owned<T> read, T** slot) {
  // Without a slot the caller owns the result through the return value alone. Otherwise the
  // returned pointer is the one in `*slot`, a single record and not a second one to free.
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  // The caller's record keeps its address, so pointers to it stay good; the emptied new one is
  // released on return.
  take_members(**slot, *read);
  return *slot;
}

/// The members of one decoder's SEQUENCE, and its entries, which tell how far into the input the member lies
/// that failed.
class Members {
 public:
  // `input` must be the view in which `sequence` was found, because `failed` subtracts pointers
  // into the two. `fail` is held by reference and has to outlive this object.
  Members(const BerElement& sequence, ByteView input, const DecodeFailure& fail)
      : reader{sequence.contents}, input_{input}, fail_{fail} {}

  // The distance from the start of the input to what is still unread: for 30 06 02 01 01 and so
  // on, a fault after the version is reported at 5.
  Failed failed(Cause reason) const { return fail_(reason, reader.rest().data() - input_.data()); }

  // The decoders read through this object or a reference to it. Reading through a copy without
  // writing it back would leave `failed` reporting an old place.
  BerReader reader;

 private:
  ByteView input_;
  const DecodeFailure& fail_;
};

/// Moves `*in` past the SEQUENCE that was read.
void consumed(const uint8_t** in, const BerElement& sequence) {
  *in = sequence.encoding.data() + sequence.encoding.size();
}

/// PKIStatusInfo is parsed, the ContentInfo of the token too; the token is kept as `i2d_PKCS7` writes it.
std::optional<Reason> take_token(BerReader& members, TIME_STAMP_RESP& response) {
  const Owned<PKCS7> content = decode_element(members, d2i_PKCS7);
  if (!content) return Reason::nested_asn1_error;
  // Writing the parsed content anew means that the stored octets can differ from those received,
  // for instance where these used indefinite lengths.
  const Der der = der_of(i2d_PKCS7, content.get());
  if (der.empty()) return Reason::invalid_parameter;
  // Opened only after the content has been decoded and written, so it covers just the building of
  // the string and not the entries of d2i_PKCS7.
  const LibcryptoErrorScope scope;
  Owned<ASN1_STRING> token{::ASN1_STRING_type_new(V_ASN1_SEQUENCE)};
  if (!token) return Reason::out_of_memory;
  // ASN1_STRING_set copies the octets, so `der` may go at the end of the function.
  if (::ASN1_STRING_set(token.get(), der.data(), static_cast<int>(der.size())) != 1) {
    return Reason::invalid_parameter;
  }
  response.token = std::move(token);
  return std::nullopt;
}

}  // namespace

// MessageImprint.

MESSAGE_IMPRINT* MESSAGE_IMPRINT_new() {
  return constructed(Asn1Function::MESSAGE_IMPRINT_new, make_imprint);
}

// Drops one reference, as TST_INFO_free does, while the other records here are deleted outright.
void MESSAGE_IMPRINT_free(MESSAGE_IMPRINT* imprint) { drop_reference(imprint); }

int i2d_MESSAGE_IMPRINT(const MESSAGE_IMPRINT* imprint, uint8_t** out) {
  if (imprint == nullptr) return 0;
  // An imprint still being made is written with what it has: a member not yet chosen is left out, while one
  // that cannot be written spoils the whole.
  std::vector<Der> members;
  if (imprint->hash_algorithm) members.push_back(der_of(::i2d_X509_ALGOR, imprint->hash_algorithm.get()));
  if (imprint->hashed_message) {
    members.push_back(der_of(::i2d_ASN1_OCTET_STRING, imprint->hashed_message.get()));
  }
  return emit(der_sequence(members), out);
}

MESSAGE_IMPRINT* d2i_MESSAGE_IMPRINT(MESSAGE_IMPRINT** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_MESSAGE_IMPRINT, input.data()};
  Owned<MESSAGE_IMPRINT> read{MESSAGE_IMPRINT_new()};
  // The constructor has already left its own entry; this one is added on top of it and names the
  // decoder.
  if (!read) return fail(Reason::nested_asn1_error, 0);
  const auto sequence = outer_sequence(input, fail);
  if (!sequence) return nullptr;
  Members members{*sequence, input, fail};

  // Both members are required and nothing may follow them, so a third member fails the whole
  // imprint.
  if (!take(members.reader, read->hash_algorithm, ::d2i_X509_ALGOR) ||
      !take(members.reader, read->hashed_message, ::d2i_ASN1_OCTET_STRING) || !members.reader.at_end()) {
    return members.failed(Reason::nested_asn1_error);
  }
  consumed(in, *sequence);
  return delivered(std::move(read), slot);
}

// TimeStampReq.

TIME_STAMP_REQ* TIME_STAMP_REQ_new() {
  return constructed(Asn1Function::TIME_STAMP_REQ_new, [] {
    Owned<TIME_STAMP_REQ> request{new TIME_STAMP_REQ};
    request->version = new_integer(version_1);
    return request.release();
  });
}

void TIME_STAMP_REQ_free(TIME_STAMP_REQ* request) { delete request; }

int i2d_TIME_STAMP_REQ(const TIME_STAMP_REQ* request, uint8_t** out) {
  if (request == nullptr) return 0;
  // Required members go into the list even when null. They are then empty, which spoils the whole,
  // so a request without an imprint is not written at all instead of being written short.
  std::vector<Der> members{der_integer_of(request->version.get()),
                           der_of(i2d_MESSAGE_IMPRINT, request->message_imprint.get())};
  if (request->policy) members.push_back(der_of(::i2d_ASN1_OBJECT, request->policy.get()));
  if (request->nonce) members.push_back(der_integer_of(request->nonce.get()));
  // FALSE is the DEFAULT, and DER leaves out a member that has its default value (X.690, 11.5).
  if (request->cert_req != 0) members.push_back(der_element(boolean_tag, der_true));
  add_extensions(members, request->extensions.get(), 0);
  return emit(der_sequence(members), out);
}

TIME_STAMP_REQ* d2i_TIME_STAMP_REQ(TIME_STAMP_REQ** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_TIME_STAMP_REQ, input.data()};
  Owned<TIME_STAMP_REQ> read{TIME_STAMP_REQ_new()};
  if (!read) return fail(Reason::nested_asn1_error, 0);
  const auto sequence = outer_sequence(input, fail);
  if (!sequence) return nullptr;
  Members members{*sequence, input, fail};
  BerReader& reader = members.reader;

  if (!take(reader, read->version, ::d2i_ASN1_INTEGER)) return members.failed(Reason::nested_asn1_error);
  if (!is_version_1(read->version.get())) {
    // Leaves two entries: the inner one says that the value was not acceptable, the outer one
    // tells how far the reader had come.
    Failure{Lib::asn1, Asn1Function::d2i_TIME_STAMP_REQ}(Reason::invalid_parameter);
    return members.failed(Reason::nested_asn1_error);
  }
  // Each optional member is either not next or must decode, and the chain stops at the first
  // failure. Order counts: with the nonce before the policy, the policy is passed over, the nonce
  // is taken, and the OID left at the end fails `at_end`.
  const bool read_all =
      take(reader, read->message_imprint, d2i_MESSAGE_IMPRINT) &&
      (!next_is(reader, oid_identifier, Form::or_constructed) ||
       take(reader, read->policy, ::d2i_ASN1_OBJECT)) &&
      (!next_is(reader, integer_identifier, Form::or_constructed) ||
       take(reader, read->nonce, ::d2i_ASN1_INTEGER)) &&
      (!next_is(reader, boolean_identifier, Form::or_constructed) || take_boolean(reader, read->cert_req)) &&
      (!next_is(reader, context_0_constructed) ||
       take_implicit(reader, read->extensions, ::d2i_X509_EXTENSIONS, V_ASN1_SEQUENCE)) &&
      reader.at_end();
  if (!read_all) return members.failed(Reason::nested_asn1_error);
  consumed(in, *sequence);
  return delivered(std::move(read), slot);
}

// PKIStatusInfo.

PKI_STATUS_INFO* PKI_STATUS_INFO_new() {
  return constructed(Asn1Function::PKI_STATUS_INFO_new, make_status_info);
}

void PKI_STATUS_INFO_free(PKI_STATUS_INFO* info) { delete info; }

int i2d_PKI_STATUS_INFO(const PKI_STATUS_INFO* info, uint8_t** out) {
  if (info == nullptr) return 0;
  std::vector<Der> members{der_integer_of(info->status.get())};
  // A null list is left out, while an empty one is written as 30 00, which d2i_PKI_STATUS_INFO
  // reads back as an empty list.
  if (info->status_strings) members.push_back(der_strings(info->status_strings.get()));
  if (info->fail_info) members.push_back(der_of(::i2d_ASN1_BIT_STRING, info->fail_info.get()));
  return emit(der_sequence(members), out);
}

PKI_STATUS_INFO* d2i_PKI_STATUS_INFO(PKI_STATUS_INFO** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_PKI_STATUS_INFO, input.data()};
  Owned<PKI_STATUS_INFO> read{PKI_STATUS_INFO_new()};
  if (!read) return fail(Reason::nested_asn1_error, 0);
  const auto sequence = outer_sequence(input, fail);
  if (!sequence) return nullptr;
  Members members{*sequence, input, fail};
  BerReader& reader = members.reader;

  if (!take(reader, read->status, ::d2i_ASN1_INTEGER)) return members.failed(Reason::nested_asn1_error);
  if (next_is(reader, sequence_identifier)) {
    // The list is read from a copy, and the reader moves only when every string has been decoded,
    // so a bad string is reported at the start of the list.
    BerReader ahead = reader;
    const auto strings = ahead.read();
    read->status_strings = strings ? read_strings(strings->contents) : nullptr;
    if (!read->status_strings) return members.failed(Reason::nested_asn1_error);
    reader = ahead;
  }
  const bool read_all = (!next_is(reader, bit_string_identifier, Form::or_constructed) ||
                         take(reader, read->fail_info, ::d2i_ASN1_BIT_STRING)) &&
                        reader.at_end();
  if (!read_all) return members.failed(Reason::nested_asn1_error);
  consumed(in, *sequence);
  return delivered(std::move(read), slot);
}

// TimeStampResp.

TIME_STAMP_RESP* TIME_STAMP_RESP_new() {
  return constructed(Asn1Function::TIME_STAMP_RESP_new, [] {
    Owned<TIME_STAMP_RESP> response{new TIME_STAMP_RESP};
    // Calls the helper and not PKI_STATUS_INFO_new, so a lack of memory reaches the `constructed`
    // around this and leaves one entry, under this function's name.
    response->status.reset(make_status_info());
    return response.release();
  });
}

void TIME_STAMP_RESP_free(TIME_STAMP_RESP* response) { delete response; }

int i2d_TIME_STAMP_RESP(const TIME_STAMP_RESP* response, uint8_t** out) {
  if (response == nullptr) return 0;
  std::vector<Der> members{der_of(i2d_PKI_STATUS_INFO, response->status.get())};
  // A token without octets counts as absent. Otherwise its octets are a complete SEQUENCE, header
  // included, and go in as they are.
  if (response->token && response->token->length > 0) {
    const ByteView token = bytes_of(*response->token);
    members.emplace_back(token.begin(), token.end());
  }
  return emit(der_sequence(members), out);
}

TIME_STAMP_RESP* d2i_TIME_STAMP_RESP(TIME_STAMP_RESP** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_TIME_STAMP_RESP, input.data()};
  Owned<TIME_STAMP_RESP> read{TIME_STAMP_RESP_new()};
  if (!read) return fail(Reason::nested_asn1_error, 0);
  const auto sequence = outer_sequence(input, fail);
  if (!sequence) return nullptr;
  Members members{*sequence, input, fail};
  BerReader& reader = members.reader;

  if (!take(reader, read->status, d2i_PKI_STATUS_INFO)) return members.failed(Reason::nested_asn1_error);
  if (next_is(reader, sequence_identifier, Form::or_constructed)) {
    // The reason is passed on, so an unreadable ContentInfo, one that cannot be written again and
    // a lack of memory can be told apart.
    if (const auto reason = take_token(reader, *read)) return members.failed(*reason);
  }
  if (!reader.at_end()) return members.failed(Reason::nested_asn1_error);
  consumed(in, *sequence);
  return delivered(std::move(read), slot);
}

// Accuracy.

ACCURACY* ACCURACY_new() {
  return constructed(Asn1Function::ACCURACY_new, [] { return new ACCURACY; });
}

void ACCURACY_free(ACCURACY* accuracy) { delete accuracy; }

int i2d_ACCURACY(const ACCURACY* accuracy, uint8_t** out) {
  if (accuracy == nullptr) return 0;
  std::vector<Der> members;
  if (accuracy->seconds) members.push_back(der_integer_of(accuracy->seconds.get()));
  // The tag number alone tells millis from micros. Seconds 1 and millis 500 give 30 07 02 01 01 80
  // 02 01 F4.
  if (accuracy->millis) members.push_back(der_implicit(der_integer_of(accuracy->millis.get()), 0));
  if (accuracy->micros) members.push_back(der_implicit(der_integer_of(accuracy->micros.get()), 1));
  return emit(der_sequence(members), out);
}

ACCURACY* d2i_ACCURACY(ACCURACY** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_ACCURACY, input.data()};
  Owned<ACCURACY> read{ACCURACY_new()};
  if (!read) return fail(Reason::nested_asn1_error, 0);
  const auto sequence = outer_sequence(input, fail);
  if (!sequence) return nullptr;
  Members members{*sequence, input, fail};
  BerReader& reader = members.reader;

  const bool read_all =
      (!next_is(reader, integer_identifier) || take(reader, read->seconds, ::d2i_ASN1_INTEGER)) &&
      (!next_is(reader, context_0_primitive) ||
       take_implicit(reader, read->millis, ::d2i_ASN1_INTEGER, V_ASN1_INTEGER)) &&
      (!next_is(reader, context_1_primitive) ||
       take_implicit(reader, read->micros, ::d2i_ASN1_INTEGER, V_ASN1_INTEGER)) &&
      reader.at_end();
  if (!read_all) return members.failed(Reason::nested_asn1_error);
  // Checked after the last member has been read, so the offset reported is the end of the contents
  // and not the place of the part that is too large.
  if ((read->millis && too_large(read->millis.get())) || (read->micros && too_large(read->micros.get()))) {
    return members.failed(Reason::nested_asn1_error);
  }
  consumed(in, *sequence);
  return delivered(std::move(read), slot);
}

// TSTInfo.

TST_INFO* TST_INFO_new() {
  return constructed(Asn1Function::TST_INFO_new, [] {
    Owned<TST_INFO> info{new TST_INFO};
    info->version = new_integer(version_1);
    return info.release();
  });
}

void TST_INFO_free(TST_INFO* info) { drop_reference(info); }

int i2d_TST_INFO(const TST_INFO* info, uint8_t** out) {
  if (info == nullptr) return 0;
  // These five are required; as in a request, one that is null spoils the whole instead of being
  // left out.
  std::vector<Der> members{der_integer_of(info->version.get()), der_of(::i2d_ASN1_OBJECT, info->policy.get()),
                           der_of(i2d_MESSAGE_IMPRINT, info->message_imprint.get()),
                           der_integer_of(info->serial_number.get()),
                           der_of(::i2d_ASN1_GENERALIZEDTIME, info->gen_time.get())};
  if (info->accuracy) members.push_back(der_of(i2d_ACCURACY, info->accuracy.get()));
  if (info->ordering != 0) members.push_back(der_element(boolean_tag, der_true));
  if (info->nonce) members.push_back(der_integer_of(info->nonce.get()));
  if (info->tsa) {
    const Der name = der_of(::i2d_GENERAL_NAME, info->tsa.get());
    // A name that cannot be written is passed on as empty, which spoils the whole. Wrapped, it
    // would become A0 00, a member that looks complete but holds no name.
    members.push_back(name.empty() ? Der{} : der_element(explicit_0_tag, name));
  }
  // Number 1, because 0 belongs to the tsa in this record.
  add_extensions(members, info->extensions.get(), 1);
  return emit(der_sequence(members), out);
}

TST_INFO* d2i_TST_INFO(TST_INFO** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_TST_INFO, input.data()};
  Owned<TST_INFO> read{TST_INFO_new()};
  if (!read) return fail(Reason::nested_asn1_error, 0);
  const auto sequence = outer_sequence(input, fail);
  if (!sequence) return nullptr;
  Members members{*sequence, input, fail};
  BerReader& reader = members.reader;

  // The required members come first, so a SEQUENCE after the time can only be the accuracy. The
  // chain ends before the tsa because take_tsa gives reasons of its own, while a failure in here
  // is reported as a nested error.
  const bool read_head =
      take(reader, read->version, ::d2i_ASN1_INTEGER) && take(reader, read->policy, ::d2i_ASN1_OBJECT) &&
      take(reader, read->message_imprint, d2i_MESSAGE_IMPRINT) &&
      take(reader, read->serial_number, ::d2i_ASN1_INTEGER) &&
      take(reader, read->gen_time, ::d2i_ASN1_GENERALIZEDTIME) &&
      (!next_is(reader, sequence_identifier, Form::or_constructed) ||
       take(reader, read->accuracy, d2i_ACCURACY)) &&
      (!next_is(reader, boolean_identifier, Form::or_constructed) || take_boolean(reader, read->ordering)) &&
      (!next_is(reader, integer_identifier, Form::or_constructed) ||
       take(reader, read->nonce, ::d2i_ASN1_INTEGER));
  if (!read_head) return members.failed(Reason::nested_asn1_error);
  // Compared exactly, as for the extensions: a primitive 0x80 is not taken as a tsa and is left
  // over for `at_end` to refuse.
  if (next_is(reader, context_0_constructed)) {
    if (const auto reason = take_tsa(reader, read->tsa)) return members.failed(*reason);
  }
  const bool read_all = (!next_is(reader, context_1_constructed) ||
                         take_implicit(reader, read->extensions, ::d2i_X509_EXTENSIONS, V_ASN1_SEQUENCE)) &&
                        reader.at_end();
  if (!read_all) return members.failed(Reason::nested_asn1_error);
  consumed(in, *sequence);
  return delivered(std::move(read), slot);
}

}  // namespace tarnwell
