#include "frame/asn1/parameters.h"

#include <algorithm>

#include "frame/asn1/ber.h"
#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"

namespace tarnwell {
namespace {

std::optional<BerHeader> header_at(const uint8_t* data, long max_length) {
  if (data == nullptr || max_length < 0) return std::nullopt;
  return read_ber_header(bytes_at(data, max_length));
}

/// Hands the next element to one of libcrypto's decoders.
template <class T>
Owned<T> decode_next(BerReader& reader, T* (*d2i)(T**, const uint8_t**, long)) {
  const auto element = reader.read();
  if (!element) return nullptr;
  const LibcryptoErrorScope scope;
  const uint8_t* in = element->encoding.data();
  return Owned<T>{d2i(nullptr, &in, element->encoding.size())};
}

/// Empty unless `type` holds a SEQUENCE.
ByteView sequence_contents(const ASN1_TYPE* type) {
  if (type == nullptr || type->type != V_ASN1_SEQUENCE || type->value.sequence == nullptr) return {};
  const auto sequence = BerReader{bytes_of(*type->value.sequence)}.read(tag::sequence);
  return sequence ? sequence->contents : ByteView{};
}

}  // namespace

int ASN1_next_tag(const uint8_t* data, long max_length) {
  const auto header = header_at(data, max_length);
  return header ? header->tag.number : -1;
}

int d2i_ASN1_NULL(const uint8_t** in, long max_length) {
  const auto header = in == nullptr ? std::nullopt : header_at(*in, max_length);
  if (!header) return 0;
  *in += header->size;
  return header->tag == tag::null && header->length == 0U;
}

int ASN1_TYPE_set_octetstring_oid(ASN1_TYPE* type, const uint8_t* octets, int length, Nid nid) {
  const ByteView oid = oid_of(nid);
  if (type == nullptr || length < 0 || (octets == nullptr && length > 0) || oid.empty()) return 0;

  BerWriter members;
  members.write(tag::octet_string, bytes_at(octets, length)).write(tag::object_identifier, oid);
  Owned<ASN1_STRING> sequence =
      make_asn1_string(V_ASN1_SEQUENCE, BerWriter{}.write(tag::sequence, members.bytes()).bytes());
  ::ASN1_TYPE_set(type, V_ASN1_SEQUENCE, sequence.release());
  return 1;
}

int ASN1_TYPE_get_octetstring_oid(const ASN1_TYPE* type, uint8_t* octets, int max_length, Nid* nid) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_TYPE_get_octetstring_oid};
  BerReader members{sequence_contents(type)};
  const Owned<ASN1_STRING> string = decode_next(members, ::d2i_ASN1_OCTET_STRING);
  const Owned<ASN1_OBJECT> object = decode_next(members, ::d2i_ASN1_OBJECT);
  if (!string || !object || !members.at_end()) return fail(Asn1Reason::data_is_wrong).returning(-1);

  if (octets != nullptr) std::copy_n(string->data, std::clamp(max_length, 0, string->length), octets);
  if (nid != nullptr) *nid = OBJ_obj2nid(object.get());
  return string->length;
}

}  // namespace tarnwell
