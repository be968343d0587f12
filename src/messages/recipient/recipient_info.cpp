/*
 * Reads and writes the recipient records of an envelope: key transport as a SEQUENCE, key
 * agreement under a [1] tag in a current and a legacy form, and the pseudo form carried inside an
 * encrypted key. The decoders read the outer element, fill a fresh record from its contents, and
 * finish in `deliver`, so a failure before that leaves `*in` and the caller's record alone. The
 * encoders assemble `Der` pieces, where an empty piece means failure and ends as a returned 0. The
 * `variant` noted while decoding selects the tagging when the record is written again.
 */
#include "messages/recipient/recipient_info.h"

#include <new>
#include <utility>
#include <vector>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/asn1/numbers.h"
#include "frame/asn1/values.h"

namespace tarnwell {
namespace {

// With the constructed bit set, number 0 is the byte A0 and number 1 is A1.
constexpr Tag context_tag(int number) { return {number, true, TagClass::context}; }

/// The next element when it is a [number], of either constructed bit: old writers left some primitive.
std::optional<BerElement> read_context(BerReader& members, int number) {
  // Only looks ahead, so a mismatch leaves `members` where it was and the caller can report that
  // position.
  const auto header = read_ber_header(members.rest());
  if (!header || header->tag.tag_class != TagClass::context || header->tag.number != number)
    return std::nullopt;
  return members.read();
}

// The same test as in read_context, without consuming the element; it ignores the constructed bit
// too.
bool next_is_context(const BerReader& members, int number) {
  const auto header = read_ber_header(members.rest());
  return header && header->tag.tag_class == TagClass::context && header->tag.number == number;
}

/// The contents of the one SEQUENCE that fills `contents`, if it does.
std::optional<ByteView> lone_sequence(ByteView contents) {
  // This tells EXPLICIT from IMPLICIT tagging. Under an EXPLICIT tag one SEQUENCE (30) fills the
  // contents. An IMPLICIT key agreement starts with its version INTEGER (02), and an IMPLICIT
  // originator key has a BIT STRING after its algorithm SEQUENCE, so neither passes.
  BerReader reader{contents};
  const auto sequence = reader.read(tag::sequence);
  if (!sequence || !reader.at_end()) return std::nullopt;
  return sequence->contents;
}

// The members are raw pointers, so they are swapped: `read` leaves with the old ones and its
// destructor disposes of them. The `borrowed` flag must travel with its pointers, or the
// destructor would free borrowed members or leak owned ones.
void take_members(PKCS7_RECIP_ENC_KEY& target, PKCS7_RECIP_ENC_KEY& read) noexcept {
  std::swap(target.recipient, read.recipient);
  std::swap(target.enc_key, read.enc_key);
  std::swap(target.borrowed, read.borrowed);
}

// For records whose members own themselves, assignment releases the old values.
template <class T>
void take_members(T& target, T& read) noexcept {
  target = std::move(read);
}

/// The end of every decoder: `*in` moves past `element`, and the record read goes where `slot` says.
template <class T>
T* deliver(T** slot, Owned<T> read, const uint8_t** in, const BerElement& element) {
  *in = element.encoding.data() + element.encoding.size();
  // Without a slot the caller gets the new record. An empty slot receives it as well. A filled
  // slot keeps its record, whose members are replaced, so pointers to that record stay valid.
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  take_members(**slot, *read);
  return *slot;
}

/// The decoders of this file, which share the entry of one function.
class Decoding {
 public:
  // The input is taken once, at the start, so later offsets have a fixed origin. The default
  // function code covers the decoders that name no other.
  Decoding(const uint8_t** in, long length, Asn1Function function = Asn1Function::d2i_PKCS7_RECIP_INFO)
      : input_{reader_at(in, length).rest()}, fail_{function, input_.data()} {}

  ByteView input() const { return input_; }

  std::optional<BerElement> sequence() const { return read_sequence_element(input_, fail_); }

  // Reports where `at` stands, counted from the start of the whole input: after a two-byte header
  // and a version of 02 01 00 the offset is 5.
  Failed operator()(Cause reason, const BerReader& at) const {
    return fail_(reason, at.rest().data() - input_.data());
  }

 private:
  // Must stay declared before `fail_`, whose initializer reads it.
  ByteView input_;
  DecodeFailure fail_;
};

Owned<X509_ALGOR_WRAP> read_algorithm_with_wrap(BerReader& members) {
  // Works on a copy of the reader, so `members` advances only when the whole algorithm is sound.
  BerReader ahead = members;
  auto fields = read_sequence(ahead);
  if (!fields) return nullptr;
  Owned<X509_ALGOR_WRAP> algorithm{X509_ALGOR_WRAP_new()};
  algorithm->algorithm = decode_element(*fields, ::d2i_ASN1_OBJECT);
  algorithm->wrap = decode_element(*fields, ::d2i_X509_ALGOR);
  // Exactly an identifier and a nested algorithm are accepted. NULL or absent parameters make the
  // second read fail, so they are refused here.
  if (!algorithm->algorithm || !algorithm->wrap || !fields->at_end()) return nullptr;
  members = ahead;
  return algorithm;
}

Owned<X509_ALGOR_WRAP> read_plain_algorithm(BerReader& members) {
  const Owned<X509_ALGOR> plain = decode_element(members, ::d2i_X509_ALGOR);
  if (!plain) return nullptr;
  Owned<X509_ALGOR_WRAP> algorithm{X509_ALGOR_WRAP_new()};
  // The pointers are taken out of `plain` and nulled there, otherwise both records would free
  // them. The parameters land in `parameter`, and `wrap` stays empty for key transport.
  algorithm->algorithm.reset(std::exchange(plain->algorithm, nullptr));
  algorithm->parameter.reset(std::exchange(plain->parameter, nullptr));
  return algorithm;
}

Owned<PKCS7_ORIGINATOR> read_originator_fields(ByteView contents) {
  BerReader fields{contents};
  Owned<PKCS7_ORIGINATOR> originator{new PKCS7_ORIGINATOR};
  originator->algorithm = decode_element(fields, ::d2i_X509_ALGOR);
  originator->public_key = decode_element(fields, ::d2i_ASN1_BIT_STRING);
  // Both reads are judged together, and a third element is refused.
  if (!originator->algorithm || !originator->public_key || !fields.at_end()) return nullptr;
  return originator;
}

/// The originator [0] EXPLICIT of a key agreement: empty, or one OriginatorIdentifierOrKey.
bool read_originator_member(BerReader& members, PKCS7_RECIP_INFO& record) {
  // An absent member is no error; the originator just stays null.
  if (!next_is_context(members, 0)) return true;
  const auto member = members.read(context_tag(0));
  if (!member) return false;
  // originator_member writes a missing originator as A0 00, so empty contents must be accepted for
  // such a record to be read back.
  if (member->contents.empty()) return true;
  const uint8_t* next = member->contents.data();
  record.originator.reset(d2i_PKCS7_ORIGINATOR_OR_KEY(nullptr, &next, std::ssize(member->contents)));
  // The inner decoder stops after one element, so this comparison is what refuses bytes behind it.
  return record.originator && next == member->contents.data() + member->contents.size();
}

/// The ukm [1] EXPLICIT OCTET STRING of a key agreement, when there is one.
bool read_ukm_member(BerReader& members, PKCS7_RECIP_INFO& record) {
  if (!next_is_context(members, 1)) return true;
  const auto member = members.read(context_tag(1));
  if (!member) return false;
  // The tag is EXPLICIT, so a complete OCTET STRING, and nothing after it, must lie inside.
  BerReader value{member->contents};
  record.ukm = decode_element(value, ::d2i_ASN1_OCTET_STRING);
  return record.ukm && value.at_end();
}

Stack<PKCS7_RECIP_ENC_KEY>* d2i_encrypted_keys(Stack<PKCS7_RECIP_ENC_KEY>** slot, const uint8_t** in,
                                               long length) {
  return d2i_ASN1_SET_OF_PKCS7_RECIP_ENC_KEY(slot, in, length, d2i_PKCS7_RECIP_ENC_KEY,
                                             PKCS7_RECIP_ENC_KEY_free, tag::sequence);
}

int i2d_encrypted_keys(const Stack<PKCS7_RECIP_ENC_KEY>* keys, uint8_t** out) {
  // The helper is named for a SET but writes a SEQUENCE OF here. The order carries meaning, so the
  // elements must not be sorted as DER asks for a SET.
  return i2d_ASN1_SET_OF_PKCS7_RECIP_ENC_KEY(keys, out, i2d_PKCS7_RECIP_ENC_KEY, tag::sequence,
                                             SetOrder::as_given);
}

/// The members of a KeyAgreeRecipientInfo into `record`; false when they are unsound.
bool read_agreement_fields(ByteView contents, PKCS7_RECIP_INFO& record) {
  // Takes bare contents, so the same code serves the IMPLICIT [1], the SEQUENCE inside an EXPLICIT
  // [1], and the plain SEQUENCE of d2i_PKCS7_KARI.
  BerReader fields{contents};
  // The value of the version is stored without a test; the legacy decryption checks for 3 itself.
  record.version = decode_element(fields, ::d2i_ASN1_INTEGER);
  if (!record.version || !read_originator_member(fields, record) || !read_ukm_member(fields, record))
    return false;
  record.key_enc_algor = read_algorithm_with_wrap(fields);
  if (!record.key_enc_algor) return false;
  // The list may be missing. An element with another tag is not consumed and makes the final end
  // test fail.
  if (fields.next_is(tag::sequence)) {
    record.recipient_encrypted_keys = decode_element(fields, d2i_encrypted_keys);
    if (!record.recipient_encrypted_keys) return false;
  }
  return fields.at_end();
}

/// A new record with none of the members that a decoder fills.
Owned<PKCS7_RECIP_INFO> empty_recipient() {
  // The decoders test members for null to learn how far reading got, so a record from
  // PKCS7_RECIP_INFO_new, with members already set, would not do here.
  Owned<PKCS7_RECIP_INFO> record{new PKCS7_RECIP_INFO};
  return record;
}

Der originator_or_key(const PKCS7_RECIP_INFO& record) {
  const Der key = der_of(i2d_PKCS7_ORIGINATOR, record.originator.get());
  if (key.empty()) return {};
  // Take a key encoded as 30 05 and five bytes of contents. The legacy form puts a tag around it,
  // A1 07 30 05 and the contents, while the others replace the tag, A1 05 and the contents.
  if (record.variant == RecipientVariant::legacy) return der_element(context_tag(1), key);
  return retagged(key, TagClass::context, 1);
}

Der originator_member(const PKCS7_RECIP_INFO& record) {
  // No originator gives the two bytes A0 00, while one that cannot be encoded gives an empty
  // result below, which fails the whole record.
  if (!record.originator) return der_element(context_tag(0), {});
  const Der key = originator_or_key(record);
  return key.empty() ? Der{} : der_element(context_tag(0), key);
}

std::vector<Der> agreement_fields(const PKCS7_RECIP_INFO& record) {
  std::vector<Der> fields{der_of(::i2d_ASN1_INTEGER, record.version.get()), originator_member(record)};
  if (record.ukm)
    fields.push_back(der_element(context_tag(1), der_of(::i2d_ASN1_OCTET_STRING, record.ukm.get())));
  fields.push_back(der_of(i2d_X509_ALGOR_WRAP, record.key_enc_algor.get()));
  // A list without entries is left out altogether, not written as an empty SEQUENCE.
  if (sk_PKCS7_RECIP_ENC_KEY_num(record.recipient_encrypted_keys.get()) > 0) {
    fields.push_back(der_of(i2d_encrypted_keys, record.recipient_encrypted_keys.get()));
  }
  return fields;
}

Der transport_sequence(const PKCS7_RECIP_INFO& record) {
  return der_sequence({der_of(::i2d_ASN1_INTEGER, record.version.get()),
                       der_of(i2d_PKCS7_ISSUER_AND_SERIAL, record.issuer_and_serial.get()),
                       der_of(i2d_X509_ALGOR_WRAP, record.key_enc_algor.get()),
                       der_of(::i2d_ASN1_OCTET_STRING, record.enc_key.get())});
}

/// `der_sequence` spoils itself with an empty member; an empty result is what `emit` writes as 0.
Der checked_sequence(const std::vector<Der>& members) {
  // An optional member that is absent must therefore not be in `members` at all; passed as an
  // empty piece it would fail the record.
  for (const Der& member : members) {
    if (member.empty()) return {};
  }
  return der_sequence(members);
}

}  // namespace

X509_ALGOR_WRAP* X509_ALGOR_WRAP_new() { return new X509_ALGOR_WRAP; }

void X509_ALGOR_WRAP_free(X509_ALGOR_WRAP* record) { delete record; }

int i2d_X509_ALGOR_WRAP(const X509_ALGOR_WRAP* record, uint8_t** out) {
  if (record == nullptr || !record->algorithm) return 0;
  std::vector<Der> members{der_of(::i2d_ASN1_OBJECT, record->algorithm.get())};
  // At most one of the two is written, and `parameter` wins over `wrap`. With neither set, the
  // SEQUENCE holds the identifier alone.
  if (record->parameter) {
    members.push_back(der_of(::i2d_ASN1_TYPE, record->parameter.get()));
  } else if (record->wrap) {
    members.push_back(der_of(::i2d_X509_ALGOR, record->wrap.get()));
  }
  return emit(checked_sequence(members), out);
}

X509_ALGOR_WRAP* d2i_X509_ALGOR_WRAP(X509_ALGOR_WRAP** slot, const uint8_t** in, long length) {
  // Failures are reported under the code of d2i_X509_ALGOR, unlike those of the other decoders
  // here.
  const Decoding failed{in, length, Asn1Function::d2i_X509_ALGOR};
  const auto element = failed.sequence();
  if (!element) return nullptr;
  // read_algorithm_with_wrap reads the SEQUENCE header itself, so it gets the full encoding and
  // not the contents.
  BerReader whole{element->encoding};
  Owned<X509_ALGOR_WRAP> read = read_algorithm_with_wrap(whole);
  if (!read) return failed(Reason::nested_asn1_error, BerReader{element->contents});
  return deliver(slot, std::move(read), in, *element);
}

PKCS7_ORIGINATOR* PKCS7_ORIGINATOR_new() {
  Owned<PKCS7_ORIGINATOR> originator{new PKCS7_ORIGINATOR};
  originator->algorithm.reset(allocated(::X509_ALGOR_new()));
  originator->public_key.reset(allocated(::ASN1_BIT_STRING_new()));
  return originator.release();
}

void PKCS7_ORIGINATOR_free(PKCS7_ORIGINATOR* record) { delete record; }

int i2d_PKCS7_ORIGINATOR(const PKCS7_ORIGINATOR* record, uint8_t** out) {
  if (record == nullptr) return 0;
  return emit(checked_sequence({der_of(::i2d_X509_ALGOR, record->algorithm.get()),
                                der_of(::i2d_ASN1_BIT_STRING, record->public_key.get())}),
              out);
}

PKCS7_ORIGINATOR* d2i_PKCS7_ORIGINATOR(PKCS7_ORIGINATOR** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  const auto element = failed.sequence();
  if (!element) return nullptr;
  Owned<PKCS7_ORIGINATOR> read = read_originator_fields(element->contents);
  if (!read) return failed(Reason::nested_asn1_error, BerReader{element->contents});
  return deliver(slot, std::move(read), in, *element);
}

PKCS7_ORIGINATOR* d2i_PKCS7_ORIGINATOR_OR_KEY(PKCS7_ORIGINATOR** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  BerReader reader{failed.input()};
  const auto element = read_context(reader, 1);
  if (!element) return failed(Reason::bad_asn1_object_header, reader);
  // RFC 5652, 6.2.2: originatorKey [1] IMPLICIT OriginatorPublicKey; older writers tagged it EXPLICIT.
  Owned<PKCS7_ORIGINATOR> read;
  // EXPLICIT tagging is tried first. If the inner fields are bad, the second attempt fails as
  // well, since contents made of one SEQUENCE lack the BIT STRING.
  if (const auto inner = lone_sequence(element->contents)) read = read_originator_fields(*inner);
  if (!read) read = read_originator_fields(element->contents);
  if (!read) return failed(Reason::nested_asn1_error, BerReader{element->contents});
  return deliver(slot, std::move(read), in, *element);
}

PKCS7_RECIP_ENC_KEY::~PKCS7_RECIP_ENC_KEY() {
  // One flag covers both members, so they must be owned together or borrowed together.
  if (borrowed) return;
  PKCS7_ISSUER_AND_SERIAL_free(recipient);
  ::ASN1_OCTET_STRING_free(enc_key);
}

PKCS7_RECIP_ENC_KEY* PKCS7_RECIP_ENC_KEY_new() { return new PKCS7_RECIP_ENC_KEY; }

void PKCS7_RECIP_ENC_KEY_free(PKCS7_RECIP_ENC_KEY* record) { delete record; }

int i2d_PKCS7_RECIP_ENC_KEY(const PKCS7_RECIP_ENC_KEY* record, uint8_t** out) {
  if (record == nullptr) return 0;
  return emit(checked_sequence({der_of(i2d_PKCS7_ISSUER_AND_SERIAL, record->recipient),
                                der_of(::i2d_ASN1_OCTET_STRING, record->enc_key)}),
              out);
}

PKCS7_RECIP_ENC_KEY* d2i_PKCS7_RECIP_ENC_KEY(PKCS7_RECIP_ENC_KEY** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  const auto element = failed.sequence();
  if (!element) return nullptr;
  BerReader fields{element->contents};
  // Both values stay in owning holders until all checks are done, because the record keeps raw
  // pointers.
  Owned<PKCS7_ISSUER_AND_SERIAL> recipient = decode_element(fields, d2i_PKCS7_ISSUER_AND_SERIAL);
  Owned<ASN1_OCTET_STRING> key = decode_element(fields, ::d2i_ASN1_OCTET_STRING);
  if (!recipient || !key) return failed(Reason::nested_asn1_error, fields);
  if (!fields.at_end()) return failed(Reason::asn1_length_mismatch, fields);

  Owned<PKCS7_RECIP_ENC_KEY> read{PKCS7_RECIP_ENC_KEY_new()};
  read->recipient = recipient.release();
  read->enc_key = key.release();
  return deliver(slot, std::move(read), in, *element);
}

PKCS7_RECIP_INFO* PKCS7_RECIP_INFO_new() {
  Owned<PKCS7_RECIP_INFO> record{new PKCS7_RECIP_INFO};
  record->version.reset(allocated(::ASN1_INTEGER_new()));
  // Version 0 makes a new record a key transport; i2d_PKCS7_RECIP_INFO writes the agreement form
  // only for version 3.
  if (::ASN1_INTEGER_set(record->version.get(), 0) != 1) throw std::bad_alloc{};
  record->issuer_and_serial.reset(PKCS7_ISSUER_AND_SERIAL_new());
  record->key_enc_algor.reset(X509_ALGOR_WRAP_new());
  record->enc_key.reset(allocated(::ASN1_OCTET_STRING_new()));
  return record.release();
}

void PKCS7_RECIP_INFO_free(PKCS7_RECIP_INFO* record) { delete record; }

int i2d_PKCS7_RECIP_INFO(const PKCS7_RECIP_INFO* record, uint8_t** out) {
  if (record == nullptr || !record->version) return 0;
  // The version selects the form and `variant` only its tagging. A version other than 0 or 3
  // cannot be written.
  switch (small_integer(record->version.get())) {
    case 0: return emit(transport_sequence(*record), out);
    case 3: {
      const Der agreement = checked_sequence(agreement_fields(*record));
      if (agreement.empty()) return 0;
      // Legacy records get the [1] around the SEQUENCE; for the others the SEQUENCE tag 30 itself
      // becomes A1.
      if (record->variant == RecipientVariant::legacy)
        return emit(der_element(context_tag(1), agreement), out);
      return emit(retagged(agreement, TagClass::context, 1), out);
    }
    default: return 0;
  }
}

PKCS7_RECIP_INFO* d2i_PKCS7_RECIP_INFO(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  BerReader reader{failed.input()};
  // The look-ahead moves only the local reader, so the other decoder starts again from the
  // unchanged `in`.
  if (reader.next_is(tag::sequence)) return d2i_PKCS7_KTRI(slot, in, length);

  const auto element = read_context(reader, 1);
  if (!element) return failed(Reason::expecting_an_asn1_sequence, reader);
  Owned<PKCS7_RECIP_INFO> read = empty_recipient();
  // The tagging found here is kept in `variant`, so encoding the record again reproduces the same
  // outer form.
  const auto legacy = lone_sequence(element->contents);
  read->variant = legacy ? RecipientVariant::legacy : RecipientVariant::current;
  if (!read_agreement_fields(legacy.value_or(element->contents), *read)) {
    return failed(Reason::nested_asn1_error, BerReader{element->contents});
  }
  return deliver(slot, std::move(read), in, *element);
}

PKCS7_RECIP_INFO* d2i_PKCS7_KTRI(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  const auto element = failed.sequence();
  if (!element) return nullptr;
  BerReader fields{element->contents};
  Owned<PKCS7_RECIP_INFO> read = empty_recipient();
  read->version = decode_element(fields, ::d2i_ASN1_INTEGER);
  read->issuer_and_serial = decode_element(fields, d2i_PKCS7_ISSUER_AND_SERIAL);
  // Each of these reads depends on the one before, so a null `enc_key` below stands for a failure
  // of any of the four.
  if (read->version && read->issuer_and_serial) read->key_enc_algor = read_plain_algorithm(fields);
  if (read->key_enc_algor) read->enc_key = decode_element(fields, ::d2i_ASN1_OCTET_STRING);
  if (!read->enc_key) return failed(Reason::nested_asn1_error, fields);
  if (!fields.at_end()) return failed(Reason::asn1_length_mismatch, fields);
  return deliver(slot, std::move(read), in, *element);
}

int i2d_PKCS7_KARI(const PKCS7_RECIP_INFO* record, uint8_t** out) {
  if (record == nullptr) return 0;
  // The outer tag stays a plain SEQUENCE whatever the variant, which here affects only the tag of
  // the originator key. The version is not tested.
  return emit(checked_sequence(agreement_fields(*record)), out);
}

PKCS7_RECIP_INFO* d2i_PKCS7_KARI(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  const auto element = failed.sequence();
  if (!element) return nullptr;
  Owned<PKCS7_RECIP_INFO> read = empty_recipient();
  if (!read_agreement_fields(element->contents, *read)) {
    return failed(Reason::nested_asn1_error, BerReader{element->contents});
  }
  return deliver(slot, std::move(read), in, *element);
}

int i2d_PKCS7_pseudo_KARI(const PKCS7_RECIP_INFO* record, uint8_t** out) {
  if (record == nullptr) return 0;
  // The originator key is IMPLICIT here, whatever the variant.
  const Der key = der_of(i2d_PKCS7_ORIGINATOR, record->originator.get());
  // An empty `key` is fine when there is no originator, and is then written as A0 00; with an
  // originator it means that encoding failed.
  if (record->originator && key.empty()) return 0;
  return emit(
      checked_sequence({der_of(::i2d_ASN1_INTEGER, record->version.get()),
                        der_element(context_tag(0), key.empty() ? key : retagged(key, TagClass::context, 1)),
                        der_of(i2d_X509_ALGOR_WRAP, record->key_enc_algor.get()),
                        der_of(::i2d_ASN1_OCTET_STRING, record->enc_key.get())}),
      out);
}

PKCS7_RECIP_INFO* d2i_PKCS7_pseudo_KARI(PKCS7_RECIP_INFO** slot, const uint8_t** in, long length) {
  const Decoding failed{in, length};
  const auto element = failed.sequence();
  if (!element) return nullptr;
  BerReader fields{element->contents};
  Owned<PKCS7_RECIP_INFO> read = empty_recipient();
  read->version = decode_element(fields, ::d2i_ASN1_INTEGER);
  if (!read->version || !read_originator_member(fields, *read))
    return failed(Reason::nested_asn1_error, fields);
  // This form has no place for a ukm or a list of recipient keys: the algorithm must follow the
  // originator at once, and the encrypted key closes the SEQUENCE.
  read->key_enc_algor = read_algorithm_with_wrap(fields);
  if (read->key_enc_algor) read->enc_key = decode_element(fields, ::d2i_ASN1_OCTET_STRING);
  if (!read->enc_key) return failed(Reason::nested_asn1_error, fields);
  if (!fields.at_end()) return failed(Reason::asn1_length_mismatch, fields);
  // Lets callers tell this form from the others; originator_or_key tags it IMPLICIT, like the
  // current one.
  read->variant = RecipientVariant::pseudo;
  return deliver(slot, std::move(read), in, *element);
}

int i2d_PKCS7_ORIGINATOR_OR_KEY(const PKCS7_RECIP_INFO* record, uint8_t** out) {
  // A record without an originator fails here, whereas i2d_PKCS7_ORIGINATOR_PUBLIC_KEY_CHOICE
  // writes the empty [0] for it.
  if (record == nullptr || !record->originator) return 0;
  return emit(originator_or_key(*record), out);
}

int i2d_PKCS7_ORIGINATOR_PUBLIC_KEY_CHOICE(const PKCS7_RECIP_INFO* record, uint8_t** out) {
  if (record == nullptr) return 0;
  // The result includes the outer [0], which i2d_PKCS7_ORIGINATOR_OR_KEY leaves off.
  return emit(originator_member(*record), out);
}

}  // namespace tarnwell
