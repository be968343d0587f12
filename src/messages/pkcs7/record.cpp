/*
 * Turns a ContentInfo into a record that holds one variant of content, and back again. Decoding
 * reads the type, lets it choose the decoder for the element inside [0], and changes the caller's
 * record only once the whole element is accepted. Two thread-local variables steer it: the nesting
 * count bounds recursion and tells the outermost record from embedded ones, and the lent buffer
 * lets strings point into the input, in which case the record holds a share of that buffer.
 * Encoding measures first and then writes, in indefinite-length form unless a flag asks for DER.
 * The ASN.1 item near the end lets templates embed such a record through the same two functions.
 */
#include "messages/pkcs7/record.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/object/registry.h"

namespace tarnwell {
namespace {

// RFC 5652, 3: ContentInfo ::= SEQUENCE { contentType ContentType, content [0] EXPLICIT ANY DEFINED BY
// contentType OPTIONAL }
constexpr Tag explicit_content{0, true, TagClass::context};
constexpr uint8_t sequence_octet = 0x30;
constexpr uint8_t content_octet = 0xA0;
constexpr uint8_t octet_string_octet = 0x04;
constexpr uint8_t indefinite_octet = 0x80;  // X.690, 8.1.3.6
// Two zero octets close an element of indefinite length.
constexpr size_t end_of_contents_size = 2;

/// How deep ContentInfos nest inside one another; signedData and digestedData hold one each.
constexpr int max_nesting = 32;

/// The calls of `d2i_PKCS7` under way on this thread. An int has no destructor to run at exit.
thread_local int nesting = 0;

/// The input lent to this thread's decoding, or null; a pointer has no destructor either.
thread_local const std::shared_ptr<const BUFFER>* lent = nullptr;

// The pointers may belong to unrelated allocations, for which the built-in comparison gives no
// reliable order; std::less_equal does. Empty bytes count as outside, so they are copied and never
// tie a record to the buffer.
bool lies_in_lent(ByteView bytes) {
  if (lent == nullptr || !*lent || bytes.empty()) return false;
  const ByteView input = (*lent)->bytes();
  return std::less_equal{}(input.data(), bytes.data()) &&
         std::less_equal{}(bytes.data() + bytes.size(), input.data() + input.size());
}

/// A string of the bytes where they lie in the lent input. The engine frees no data of a string marked
/// ASN1_STRING_FLAG_NDEF, and nothing here writes to a decoded string's bytes or resizes them.
Owned<ASN1_OCTET_STRING> borrowed(ByteView bytes) {
  Owned<ASN1_OCTET_STRING> string{allocated(::ASN1_OCTET_STRING_new())};
  ::ASN1_STRING_set0(string.get(), const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  // Set once the bytes are in place; from here on, freeing the string leaves the lent buffer
  // alone, and is_borrowed recognises the string by this flag.
  string->flags |= ASN1_STRING_FLAG_NDEF;
  return string;
}

bool is_borrowed(const ASN1_OCTET_STRING* string) {
  return string != nullptr && (string->flags & ASN1_STRING_FLAG_NDEF) != 0;
}

// Counts one call of d2i_PKCS7 for as long as it lives, so the count is right again after an early
// return or an exception. The outermost call sees 1.
class Nesting {
 public:
  Nesting() noexcept { ++nesting; }
  ~Nesting() { --nesting; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

  // The call's own level is already counted, so the 32nd level still passes and the 33rd is
  // refused.
  bool too_deep() const noexcept { return nesting > max_nesting; }
  bool outermost() const noexcept { return nesting == 1; }
};

/// The size of a DER header of one identifier octet (X.690, 8.1.3).
size_t header_size(size_t length) {
  // One octet holds lengths up to 127; above that, a count octet is followed by the length in as
  // few octets as it needs. A length of 300 (0x012C) takes two turns of the loop and gives 4.
  if (length < 0x80) return 2;
  size_t size = 2;
  for (; length > 0; length >>= 8) ++size;
  return size;
}

// Must write exactly as many octets as header_size reports, since buffers are measured with that.
// For length 300 the count is 2, so the octets after the identifier are 82 01 2C.
void write_header(uint8_t*& out, uint8_t identifier, size_t length) {
  *out++ = identifier;
  if (length < 0x80) {
    *out++ = static_cast<uint8_t>(length);
    return;
  }
  const int count = static_cast<int>(header_size(length) - 2);
  *out++ = static_cast<uint8_t>(0x80 | count);
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(length >> shift);
}

void write_bytes(uint8_t*& out, ByteView bytes) {
  if (!bytes.empty()) out = std::copy(bytes.begin(), bytes.end(), out);
}

/// X.690, 8.7.3: the segments of a constructed OCTET STRING, themselves of either form. Returns their total
/// size and, with `out`, copies them there; none when a segment is not an OCTET STRING.
std::optional<size_t> gather_segments(ByteView contents, uint8_t* out, int depth) {
  // The input decides how deeply constructed segments nest, so the depth is bounded to keep the
  // recursion from exhausting the stack.
  if (depth > BerReader::max_depth) return std::nullopt;
  size_t total = 0;
  for (BerReader segments{contents}; !segments.at_end();) {
    const auto segment = segments.read();
    if (!segment || segment->tag.number != V_ASN1_OCTET_STRING ||
        segment->tag.tag_class != TagClass::universal) {
      return std::nullopt;
    }
    std::optional<size_t> size = segment->contents.size();
    if (segment->tag.constructed) {
      // While measuring, `out` stays null on the way down, because adding an offset to a null
      // pointer is undefined. While copying, segments of 3 and 5 bytes land at offsets 0 and 3,
      // for a total of 8.
      size = gather_segments(segment->contents, out == nullptr ? nullptr : out + total, depth + 1);
    } else if (out != nullptr) {
      std::ranges::copy(segment->contents, out + total);
    }
    // Compared by subtraction so that the sum cannot overflow: `total` never exceeds INT_MAX, and
    // the result therefore fits the int length of an ASN1_STRING.
    if (!size || *size > INT_MAX - total) return std::nullopt;
    total += *size;
  }
  return total;
}

Owned<ASN1_OCTET_STRING> string_of(ByteView bytes) {
  Owned<ASN1_OCTET_STRING> string{allocated(::ASN1_OCTET_STRING_new())};
  if (::ASN1_STRING_set(string.get(), bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::bad_alloc{};
  return string;
}

/// The bytes of an OCTET STRING element as one string: a primitive one borrowed from the lent input or
/// copied, a constructed one measured, then copied once.
Owned<ASN1_OCTET_STRING> read_octets(const BerElement& element) {
  if (!element.tag.constructed) {
    return lies_in_lent(element.contents) ? borrowed(element.contents) : string_of(element.contents);
  }
  // The first pass checks every segment and measures; the second walks the same bytes again, so
  // its result needs no check.
  const auto size = gather_segments(element.contents, nullptr, 1);
  if (!size) return nullptr;
  Owned<ASN1_OCTET_STRING> string{allocated(::ASN1_OCTET_STRING_new())};
  // With a null source, ASN1_STRING_set allocates the room and sets the length without copying
  // anything, leaving the bytes for the second pass to fill.
  if (::ASN1_STRING_set(string.get(), nullptr, static_cast<int>(*size)) != 1) throw std::bad_alloc{};
  gather_segments(element.contents, string->data, 1);
  return string;
}

// A range test, so it depends on how the identifiers are numbered: libcrypto gives signedData
// through encryptedData the numbers 22 to 26, with plain data at 21 just outside. Signed and
// digested types therefore count too.
bool is_enveloping_type(Nid nid) { return nid >= Nid::pkcs7_signed && nid <= Nid::pkcs7_encrypted; }

/// Where the encryptedContent of an envelopedData, signedAndEnvelopedData or encryptedData lies in its
/// encoding when it is primitive: in the EncryptedContentInfo, the one SEQUENCE among the members (RFC 5652,
/// 6.1 and 8; RFC 2315, 11.1), after its type and algorithm, under [0] IMPLICIT.
std::optional<ByteView> encrypted_content_in(ByteView encoding) {
  BerReader whole{encoding};
  const auto record = whole.read();
  if (!record) return std::nullopt;
  for (BerReader members{record->contents}; !members.at_end();) {
    const auto member = members.read();
    if (!member) return std::nullopt;
    // Passes over the version and the SETs of recipients, algorithms or signers that may stand
    // around the EncryptedContentInfo.
    if (member->tag.tag_class != TagClass::universal || member->tag.number != V_ASN1_SEQUENCE) continue;
    BerReader info{member->contents};
    if (!info.read() || !info.read()) return std::nullopt;
    const auto encrypted = info.read();
    // A constructed string lies in the input in pieces with headers between them, so no single
    // range could be borrowed; the engine's joined copy stays in use.
    if (!encrypted || encrypted->tag.constructed || encrypted->tag.tag_class != TagClass::context ||
        encrypted->tag.number != 0) {
      return std::nullopt;
    }
    return encrypted->contents;
  }
  return std::nullopt;
}

/// The engine copied the encrypted content out of the input; where the input is lent, the string borrows
/// the bytes instead and the copy goes.
void borrow_encrypted(PKCS7_ENC_CONTENT* content, ByteView encoding) {
  ASN1_OCTET_STRING* string = content == nullptr ? nullptr : content->enc_data;
  // ASN1_STRING_set0 frees the data it replaces, so a string that already borrows must not reach
  // it: that would free memory inside the lent buffer.
  if (string == nullptr || is_borrowed(string)) return;
  const auto bytes = encrypted_content_in(encoding);
  // The comparison ensures that the swap changes only where the bytes live, never what they are.
  // If the range found differs from what the engine decoded, the copy is kept.
  if (!bytes || !lies_in_lent(*bytes) || !std::ranges::equal(*bytes, bytes_of(*string))) return;
  ::ASN1_STRING_set0(string, const_cast<uint8_t*>(bytes->data()), static_cast<int>(bytes->size()));
  string->flags |= ASN1_STRING_FLAG_NDEF;
}

/// The encrypted content of the three enciphered kinds, or null.
PKCS7_ENC_CONTENT* encrypted_content_of(const Pkcs7Content& content) {
  if (const auto* enveloped = std::get_if<Owned<PKCS7_ENVELOPE>>(&content)) return (*enveloped)->enc_data;
  if (const auto* both = std::get_if<Owned<PKCS7_SIGN_ENVELOPE>>(&content)) return (*both)->enc_data;
  if (const auto* encrypted = std::get_if<Owned<PKCS7_ENCRYPT>>(&content)) return (*encrypted)->enc_data;
  return nullptr;
}

// Tells d2i_PKCS7 whether the record needs a share of the lent buffer. Bare content is not
// examined, because decoding always copies it.
bool borrows(const Pkcs7Content& content) {
  if (const auto* octets = std::get_if<OctetContent>(&content)) return is_borrowed(octets->octets.get());
  const PKCS7_ENC_CONTENT* encrypted = encrypted_content_of(content);
  return encrypted != nullptr && is_borrowed(encrypted->enc_data);
}

/// The content of a ContentInfo of type `nid`, read from the element inside its [0], or none after the entry.
std::optional<Pkcs7Content> read_content(Nid nid, const BerElement& element, bool outermost, bool& raw,
                                         const DecodeFailure& fail, size_t offset) {
  // Tested before the type is considered, because an embedded record may carry an OCTET STRING
  // under any type, even one that the switch below would refuse.
  if (element.tag.number == V_ASN1_OCTET_STRING && element.tag.tag_class == TagClass::universal) {
    // RFC 5652, 5.2: eContent is an OCTET STRING whatever its type; at the top, the type names the record.
    if (outermost && is_enveloping_type(nid)) return fail(Asn1Reason::bad_pkcs7_content, offset);
    Owned<ASN1_OCTET_STRING> octets = read_octets(element);
    if (!octets) return fail(Reason::nested_asn1_error, offset);
    // Remembers that the octets stand under a type other than plain data, as a TSTInfo inside a
    // signedData does; d2i_PKCS7 turns this into CmsFlag::raw_content.
    raw = nid != Nid::pkcs7_data;
    return OctetContent{std::move(octets)};
  }

  Pkcs7Content content;
  switch (nid) {
    case Nid::pkcs7_signed: content = decode_whole(element.encoding, d2i_PKCS7_SIGNED); break;
    case Nid::pkcs7_enveloped: content = decode_whole(element.encoding, d2i_PKCS7_ENVELOPE); break;
    case Nid::pkcs7_signed_and_enveloped:
      content = decode_whole(element.encoding, d2i_PKCS7_SIGN_ENVELOPE);
      break;
    case Nid::pkcs7_digested: content = decode_whole(element.encoding, d2i_PKCS7_DIGEST); break;
    case Nid::pkcs7_encrypted: content = decode_whole(element.encoding, d2i_PKCS7_ENCRYPT); break;
    // RFC 5272, 3.2.1: PKIData and ResponseBody are embedded bare.
    case Nid::pki_data:
    // Keeps the whole element, header included, whereas OctetContent holds only the bytes inside
    // its header. content_writing relies on this difference.
    case Nid::response_body: return BareContent{string_of(element.encoding)};
    case Nid::pkcs7_data:
    // These two types are valid only as an OCTET STRING, which was handled above, so any other
    // element under them is an error.
    case Nid::tst_info: return fail(Reason::nested_asn1_error, offset);
    default: return fail(Asn1Reason::bad_pkcs7_type, offset);
  }
  // After a failed decoder the variant still holds an owning pointer of the chosen kind, but a
  // null one, so failure shows in the pointer and not in which alternative is active.
  const bool read = std::visit(
      [](const auto& held) {
        if constexpr (requires { held.get(); }) return held != nullptr;
        return false;
      },
      content);
  if (!read) return fail(Reason::nested_asn1_error, offset);
  borrow_encrypted(encrypted_content_of(content), element.encoding);
  return content;
}

/// Whether a signedData's encapsulated content is absent (RFC 5652, 5.2: a detached signature).
bool without_content(const Pkcs7Content& content) {
  const auto* signed_data = std::get_if<Owned<PKCS7_SIGNED>>(&content);
  return signed_data != nullptr && std::holds_alternative<std::monostate>((*signed_data)->contents->content);
}

/// libcrypto's "UNDEF" object, 0.0 (X.690, 8.19), names a record of no type.
constexpr uint8_t undefined_oid[] = {0x00};

Der type_der(const PKCS7& record) {
  const ASN1_OBJECT* type = PKCS7_written_type(&record);
  // An object without bytes has no encoding of its own, so the element 06 01 00 is written in its
  // place.
  if (type == nullptr || ::OBJ_length(type) == 0) return der_element(tag::object_identifier, undefined_oid);
  return der_of(::i2d_ASN1_OBJECT, type);
}

// Overloads that map a content type to its encoder, so that the generic visitor in content_writing
// can name it. Only the pointer's type matters; its value is not read.
constexpr auto encoder_of(const PKCS7_SIGNED*) { return i2d_PKCS7_SIGNED; }
constexpr auto encoder_of(const PKCS7_ENVELOPE*) { return i2d_PKCS7_ENVELOPE; }
constexpr auto encoder_of(const PKCS7_SIGN_ENVELOPE*) { return i2d_PKCS7_SIGN_ENVELOPE; }
constexpr auto encoder_of(const PKCS7_DIGEST*) { return i2d_PKCS7_DIGEST; }
constexpr auto encoder_of(const PKCS7_ENCRYPT*) { return i2d_PKCS7_ENCRYPT; }

/// What goes inside [0], as its length and a writer; none for no content, and a length of 0 for what
/// cannot be written.
struct ContentWriting {
  size_t length = 0;
  // The writer holds views and pointers into the record, not copies, so the record must stay
  // unchanged between measuring and writing.
  std::function<void(uint8_t*&)> write;
};

std::optional<ContentWriting> content_writing(const PKCS7& record) {
  return std::visit(
      [](const auto& held) -> std::optional<ContentWriting> {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<Held, OctetContent>) {
          if (!held.octets) return std::nullopt;
          const ByteView bytes = bytes_of(*held.octets);
          // Empty octets still measure 2, for 04 00, and are written as present content.
          return ContentWriting{header_size(bytes.size()) + bytes.size(), [bytes](uint8_t*& out) {
                                  write_header(out, octet_string_octet, bytes.size());
                                  write_bytes(out, bytes);
                                }};
        } else if constexpr (std::is_same_v<Held, BareContent>) {
          if (!held.der) return std::nullopt;
          const ByteView bytes = bytes_of(*held.der);
          // Bare content already includes its header, so nothing is added. When empty it measures
          // 0, which makes i2d_PKCS7 return 0.
          return ContentWriting{bytes.size(), [bytes](uint8_t*& out) { write_bytes(out, bytes); }};
        } else {
          const auto* content = held.get();
          const int length = encoder_of(content)(content, nullptr);
          // A negative length from the encoder becomes 0, the mark for content that cannot be
          // written, instead of wrapping to a huge size_t.
          return ContentWriting{static_cast<size_t>(std::max(length, 0)),
                                [content](uint8_t*& out) { encoder_of(content)(content, &out); }};
        }
      },
      record.content);
}

}  // namespace

Owned<ASN1_OCTET_STRING> PKCS7_borrowed_string(PKCS7& record, std::shared_ptr<const BUFFER> lender,
                                               ByteView bytes) {
  // A record can keep only one buffer alive, so bytes from a second one are copied, as are empty
  // ones. Otherwise the bytes must lie in the lender's buffer, whose share the record takes before
  // the string is made.
  if (bytes.empty() || (record.lender && record.lender != lender)) return string_of(bytes);
  record.lender = std::move(lender);
  return borrowed(bytes);
}

// Publishes the address of its own member, so the object must stay where it is while decoding
// runs. The earlier pointer is saved so that scopes can nest on one thread, the inner one hiding
// the outer until it ends.
LentInput::LentInput(std::shared_ptr<const BUFFER> input) noexcept
    : input_{std::move(input)}, earlier_{std::exchange(lent, &input_)} {}

LentInput::~LentInput() { lent = earlier_; }

PKCS7* PKCS7_new() {
  Owned<PKCS7> record{new PKCS7};
  record->type = OBJ_nid2obj(Nid::undef);
  return record.release();
}

void PKCS7_free(PKCS7* record) { drop_reference(record); }

void PKCS7_content_free(PKCS7* record) {
  if (record == nullptr) return;
  // The content goes before the lender, since its strings may point into the lender's buffer.
  record->content = std::monostate{};
  record->lender.reset();
}

PKCS7* d2i_PKCS7(PKCS7** slot, const uint8_t** in, long length) {
  const Nesting nested;
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_PKCS7, input.data()};
  if (nested.too_deep()) return fail(Reason::nested_asn1_error, 0);
  const auto info = read_sequence_element(input, fail);
  if (!info) return nullptr;
  BerReader members{info->contents};
  // Evaluated at the moment of failure, so each error carries the reader's current distance from
  // the start of the input.
  const auto offset = [&] { return static_cast<size_t>(members.rest().data() - input.data()); };

  Owned<ASN1_OBJECT> type = decode_element(members, ::d2i_ASN1_OBJECT);
  if (!type) return fail(Reason::nested_asn1_error, offset());
  const Nid nid = OBJ_obj2nid(type.get());

  Pkcs7Content content;
  bool raw = false;
  if (!members.at_end()) {
    if (!members.next_is(explicit_content)) return fail(Asn1Reason::bad_pkcs7_content, offset());
    const auto wrapper = members.read();
    if (!wrapper) return fail(element_fault(members.rest()), offset());
    BerReader inside{wrapper->contents};
    const auto element = inside.read();
    if (!element) return fail(element_fault(inside.rest()), offset());
    auto read = read_content(nid, *element, nested.outermost(), raw, fail, offset());
    if (!read) return nullptr;
    // [0] holds exactly one element; anything after it is refused.
    if (!inside.at_end()) return fail(Reason::asn1_length_mismatch, offset());
    // Content may be missing from an embedded record, as in a detached signature, or from an
    // outermost record of plain data, but not from an outermost one of the signed to encrypted
    // types.
    content = std::move(*read);
  } else if (nested.outermost() && is_enveloping_type(nid)) {
    return fail(Asn1Reason::bad_pkcs7_content, offset());
  }
  if (!members.at_end()) return fail(Reason::asn1_length_mismatch, offset());

  // Fills the caller's record if there is one and makes a new one otherwise. All parsing and this
  // allocation come before the first change, so a failure up to here leaves the caller's record as
  // it was.
  Owned<PKCS7> made{slot != nullptr && *slot != nullptr ? nullptr : PKCS7_new()};
  PKCS7* record = made ? made.get() : *slot;
  record->detached = std::holds_alternative<std::monostate>(content) || without_content(content) ? 1 : 0;
  record->type = std::move(type);
  record->content = std::move(content);
  record->second_type.reset();
  // Set or cleared explicitly, because a reused record may carry the bit from its former content;
  // its other flags are kept.
  record->flags = raw ? record->flags | CmsFlag::raw_content : record->flags & ~CmsFlag::raw_content;
  // Assigned after the content, so that the old content is gone before the buffer it may have
  // borrowed from is released. Borrowed strings arise only while input is lent, so `lent` is not
  // null here. An embedded record takes its own share in its own call.
  record->lender = borrows(record->content) ? *lent : nullptr;

  *in = info->encoding.data() + info->encoding.size();
  // The slot and the return value then name the same record, which is owned once, not twice.
  if (slot != nullptr && *slot == nullptr) *slot = made.get();
  return made ? made.release() : record;
}

int i2d_PKCS7(const PKCS7* record, uint8_t** out) {
  if (record == nullptr) return 0;
  const Der type = type_der(*record);
  const auto content = content_writing(*record);
  // Missing content is fine and leaves out [0]; content that is present but measures 0 could not
  // be encoded, and nothing is written.
  if (type.empty() || (content && content->length == 0)) return 0;

  // The form is chosen by the record's own type, even when a second type is what gets written as
  // contentType.
  const Nid nid = PKCS7_type_nid(record);
  const bool der =
      (nid == Nid::pkcs7_signed && record->detached != 0 && has(record->flags, CmsFlag::detached_der)) ||
      (nid == Nid::pkcs7_enveloped && has(record->flags, CmsFlag::enveloped_der));
  // Plain data holding 3 bytes, for example: the OCTET STRING takes 5, its [0] wrapper 2 + 5 + 2 =
  // 9, the type 11, so `inner` is 20 and the total 2 + 20 + 2 = 24. The sums must match what
  // `open` and `close` write below.
  const size_t wrapped = !content ? 0
                         : der    ? header_size(content->length) + content->length
                                  : 2 + content->length + end_of_contents_size;
  const size_t inner = type.size() + wrapped;
  const size_t total = der ? header_size(inner) + inner : 2 + inner + end_of_contents_size;
  if (total > INT_MAX) return 0;
  // A null `out` asks only for the size, with which the caller can provide the buffer for a second
  // call.
  if (out == nullptr) return static_cast<int>(total);

  uint8_t* next = *out;
  const auto open = [&](uint8_t identifier, size_t length) {
    if (der) {
      write_header(next, identifier, length);
    } else {
      *next++ = identifier;
      *next++ = indefinite_octet;
    }
  };
  const auto close = [&] {
    // Only the indefinite form needs an end marker; in DER the header already gave the length.
    if (!der) next = std::fill_n(next, end_of_contents_size, 0);
  };
  open(sequence_octet, inner);
  write_bytes(next, type);
  if (content) {
    open(content_octet, content->length);
    content->write(next);
    close();
  }
  close();
  *out = next;
  return static_cast<int>(total);
}

namespace {

int content_info_create(ASN1_VALUE** value, const ASN1_ITEM*) {
  // libcrypto calls these hooks from C code, through which no exception may pass, so a failure is
  // turned into a return value.
  try {
    *value = reinterpret_cast<ASN1_VALUE*>(PKCS7_new());
    return 1;
  } catch (...) {
    return 0;
  }
}

void content_info_destroy(ASN1_VALUE** value, const ASN1_ITEM*) {
  // Empties the field as it takes the record out, so the engine is not left with a pointer to a
  // released record.
  PKCS7_free(reinterpret_cast<PKCS7*>(std::exchange(*value, nullptr)));
}

void content_info_clear(ASN1_VALUE** value, const ASN1_ITEM*) { *value = nullptr; }

int content_info_read(ASN1_VALUE** value, const uint8_t* element, int length, int, char*,
                      const ASN1_ITEM* item) {
  try {
    const uint8_t* next = element;
    // Decodes into a new record, not the one in the field, so a failure leaves the old value
    // intact. If a d2i_PKCS7 is already under way, this call counts as nested and the rules for
    // embedded content apply.
    Owned<PKCS7> read{d2i_PKCS7(nullptr, &next, length)};
    // The engine passes exactly one element, so a decoder that stops short of its end has not
    // understood it.
    if (!read || next != element + length) return 0;
    content_info_destroy(value, item);
    *value = reinterpret_cast<ASN1_VALUE*>(read.release());
    return 1;
  } catch (...) {
    return 0;
  }
}

/// A length that no SEQUENCE around it can hold makes that fail, as frame/asn1/implicit.cpp explains.
int content_info_write(const ASN1_VALUE** value, uint8_t* out, int*, const ASN1_ITEM*) {
  try {
    const auto* record = reinterpret_cast<const PKCS7*>(*value);
    // The encoder advances a local pointer, because the engine moves its own by the length
    // returned.
    uint8_t* next = out;
    const int length = i2d_PKCS7(record, out == nullptr ? nullptr : &next);
    return length > 0 ? length : INT_MAX;
  } catch (...) {
    return INT_MAX;
  }
}

constexpr ASN1_PRIMITIVE_FUNCS content_info_functions{.app_data = nullptr,
                                                      .flags = 0,
                                                      .prim_new = content_info_create,
                                                      .prim_free = content_info_destroy,
                                                      .prim_clear = content_info_clear,
                                                      .prim_c2i = content_info_read,
                                                      .prim_i2c = content_info_write,
                                                      .prim_print = nullptr};

}  // namespace

// The engine hands the whole element to an item of type V_ASN1_OTHER, and writes nothing of its own for it.
// clang-format off
ASN1_ITEM_start(PKCS7_CONTENT_INFO) ASN1_ITYPE_PRIMITIVE, V_ASN1_OTHER, nullptr, 0, &content_info_functions, 0,
    "PKCS7_CONTENT_INFO" ASN1_ITEM_end(PKCS7_CONTENT_INFO)
    // clang-format on

    Nid PKCS7_type_nid(const PKCS7* record) {
  return record == nullptr ? Nid::undef : OBJ_obj2nid(record->type.get());
}

const ASN1_OBJECT* PKCS7_written_type(const PKCS7* record) {
  if (record == nullptr) return nullptr;
  // The second type, when set, replaces the first in the encoding only; PKCS7_type_nid goes on
  // reporting the first.
  return record->second_type ? record->second_type.get() : record->type.get();
}

int PKCS7_set_type(PKCS7* record, Nid type) {
  // The lookup and the allocations below come before the first assignment, so an unknown type or a
  // failed allocation leaves the record unchanged.
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(type);
  if (record == nullptr || !object) return 0;
  Pkcs7Content content;
  switch (type) {
    case Nid::pkcs7_data:
    // The content is present though empty, so a record written at this point contains 04 00 inside
    // its [0].
    case Nid::tst_info: content = OctetContent{string_of({})}; break;
    case Nid::pki_data:
    case Nid::response_body: content = BareContent{string_of({})}; break;
    case Nid::pkcs7_signed: content = Owned<PKCS7_SIGNED>{PKCS7_SIGNED_new()}; break;
    case Nid::pkcs7_enveloped: content = Owned<PKCS7_ENVELOPE>{PKCS7_ENVELOPE_new()}; break;
    case Nid::pkcs7_signed_and_enveloped:
      content = Owned<PKCS7_SIGN_ENVELOPE>{PKCS7_SIGN_ENVELOPE_new()};
      break;
    case Nid::pkcs7_digested: content = Owned<PKCS7_DIGEST>{PKCS7_DIGEST_new()}; break;
    case Nid::pkcs7_encrypted: content = Owned<PKCS7_ENCRYPT>{PKCS7_ENCRYPT_new()}; break;
    // Other known types are accepted and leave the record without content.
    default: break;
  }
  record->type = std::move(object);
  record->second_type.reset();
  // Old content is replaced before its lender is dropped, since its strings may point into that
  // buffer.
  record->content = std::move(content);
  record->lender.reset();
  record->detached = 0;
  return 1;
}

namespace {

// Goes by the content actually held, not by the type the record names, so any other kind gives
// null. The pointer still belongs to the record and ends with its content.
template <class T>
T* held(const PKCS7* record) {
  if (record == nullptr) return nullptr;
  const auto* content = std::get_if<Owned<T>>(&record->content);
  return content == nullptr ? nullptr : content->get();
}

}  // namespace

PKCS7_SIGNED* PKCS7_get0_signed(const PKCS7* record) { return held<PKCS7_SIGNED>(record); }
PKCS7_ENVELOPE* PKCS7_get0_enveloped(const PKCS7* record) { return held<PKCS7_ENVELOPE>(record); }
PKCS7_SIGN_ENVELOPE* PKCS7_get0_signed_and_enveloped(const PKCS7* record) {
  return held<PKCS7_SIGN_ENVELOPE>(record);
}
PKCS7_DIGEST* PKCS7_get0_digested(const PKCS7* record) { return held<PKCS7_DIGEST>(record); }
PKCS7_ENCRYPT* PKCS7_get0_encrypted(const PKCS7* record) { return held<PKCS7_ENCRYPT>(record); }

ASN1_OCTET_STRING* PKCS7_get0_octets(const PKCS7* record) {
  if (record == nullptr) return nullptr;
  // Serves both string-like kinds: the bytes inside the header for octets, the complete element
  // for bare content.
  if (const auto* octets = std::get_if<OctetContent>(&record->content)) return octets->octets.get();
  if (const auto* bare = std::get_if<BareContent>(&record->content)) return bare->der.get();
  return nullptr;
}

// The view is valid only while the record keeps this content. An empty view does not tell missing
// content from empty content; PKCS7_get0_octets does, by returning null.
ByteView PKCS7_content_bytes(const PKCS7* record) {
  const ASN1_OCTET_STRING* octets = PKCS7_get0_octets(record);
  return octets == nullptr ? ByteView{} : bytes_of(*octets);
}

}  // namespace tarnwell
