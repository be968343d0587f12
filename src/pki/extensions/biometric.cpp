/*
 * Reads and writes biometricInfo records member by member, builds them from caller data and prints
 * them. Each record keeps its type value in a union, and `type` tells which pointer is live, so
 * the old value has to be freed while `type` still describes it. The builders finish their new
 * members before they replace old ones, so an error or exception leaves the record as it was.
 * BIOMETRIC_DATA_push then hands a finished record to the list that the list codec and the printer
 * work on.
 */
#include "pki/extensions/biometric.h"

#include <utility>
#include <vector>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/base/memory.h"
#include "frame/error/codes/x509v3.h"
#include "frame/object/registry.h"
#include "gost/evp/digest.h"
#include "gost/evp/names.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/simple.h"
#include "pki/extensions/slots.h"
#include "pki/extensions/value_list.h"

namespace tarnwell {
namespace {

// Picks the free function by `type`, so it has to run before `type` changes. Both pointers share
// storage, so clearing one clears the other. `type` itself stays, which leaves a record that
// cannot be written until it gets a new value.
void free_type_value(BIOMETRIC_DATA& value) {
  if (value.type == BiometricType::predefined) ::ASN1_INTEGER_free(value.typeValue.predefined);
  if (value.type == BiometricType::object_id) ::ASN1_OBJECT_free(value.typeValue.oid);
  value.typeValue.predefined = nullptr;
}

// std::swap cannot take the whole record, whose copying is deleted. A member added to
// BIOMETRIC_DATA must be added here too, or decoding into an existing record would lose it.
void swap_members(BIOMETRIC_DATA& a, BIOMETRIC_DATA& b) {
  std::swap(a.type, b.type);
  std::swap(a.typeValue, b.typeValue);
  std::swap(a.hashAlgorithm, b.hashAlgorithm);
  std::swap(a.hash, b.hash);
  std::swap(a.sourceDataUri, b.sourceDataUri);
}

Der type_value_der(const BIOMETRIC_DATA& value) {
  switch (value.type) {
    // The picture type gives 02 01 00. A type outside the two cases reaches the empty result
    // below, which i2d_BIOMETRIC_DATA counts as a failure.
    case BiometricType::predefined: return der_of(::i2d_ASN1_INTEGER, value.typeValue.predefined);
    case BiometricType::object_id: return der_of(::i2d_ASN1_OBJECT, value.typeValue.oid);
  }
  return {};
}

}  // namespace

BIOMETRIC_DATA::~BIOMETRIC_DATA() {
  free_type_value(*this);
  ::X509_ALGOR_free(hashAlgorithm);
  ::ASN1_OCTET_STRING_free(hash);
  ::ASN1_IA5STRING_free(sourceDataUri);
}

BIOMETRIC_DATA* BIOMETRIC_DATA_new() {
  Owned<BIOMETRIC_DATA> value{new BIOMETRIC_DATA};
  value->hashAlgorithm = allocated(::X509_ALGOR_new());
  value->hash = allocated(::ASN1_OCTET_STRING_new());
  return value.release();
}

void BIOMETRIC_DATA_free(BIOMETRIC_DATA* value) { delete value; }

int i2d_BIOMETRIC_DATA(const BIOMETRIC_DATA* value, uint8_t** out) {
  if (value == nullptr) return 0;
  // An empty member spoils the whole: a type of neither kind has no encoding, and no member may be missing.
  std::vector<Der> members{type_value_der(*value), der_of(::i2d_X509_ALGOR, value->hashAlgorithm),
                           der_of(::i2d_ASN1_OCTET_STRING, value->hash)};
  if (value->sourceDataUri != nullptr) members.push_back(der_of(::i2d_ASN1_IA5STRING, value->sourceDataUri));
  return emit(der_sequence(members), out);
}

BIOMETRIC_DATA* d2i_BIOMETRIC_DATA(BIOMETRIC_DATA** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_BIOMETRIC_DATA, input.data()};
  const auto element = read_sequence_element(input, fail);
  if (!element) return nullptr;
  BerReader members{element->contents};
  // `members` is a view into `input`, so the difference is the offset at which reading stands: 2
  // for the first member after a two-byte SEQUENCE header.
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  // Plain `new` leaves the algorithm and the hash null, so the decoded ones can be stored without
  // first freeing the empty ones of BIOMETRIC_DATA_new. An early return frees what has been read
  // so far.
  Owned<BIOMETRIC_DATA> read{new BIOMETRIC_DATA};
  // The number itself is not limited here: 5 is read, kept and later printed as "Undefined type".
  if (members.next_is(tag::integer)) {
    read->typeValue.predefined = decode_element(members, ::d2i_ASN1_INTEGER).release();
    if (read->typeValue.predefined == nullptr) return failed(Reason::nested_asn1_error);
  } else {
    // A first member other than an INTEGER is tried as an OID, so a wrong tag fails in libcrypto's
    // decoder. The type is set first so that it matches the pointer stored next.
    read->type = BiometricType::object_id;
    read->typeValue.oid = decode_element(members, ::d2i_ASN1_OBJECT).release();
    if (read->typeValue.oid == nullptr) return failed(Reason::nested_asn1_error);
  }
  read->hashAlgorithm = decode_element(members, ::d2i_X509_ALGOR).release();
  if (read->hashAlgorithm == nullptr) return failed(Reason::nested_asn1_error);
  read->hash = decode_element(members, ::d2i_ASN1_OCTET_STRING).release();
  if (read->hash == nullptr) return failed(Reason::nested_asn1_error);
  if (!members.at_end()) {
    read->sourceDataUri = decode_element(members, ::d2i_ASN1_IA5STRING).release();
    if (read->sourceDataUri == nullptr) return failed(Reason::nested_asn1_error);
  }
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = element->encoding.data() + element->encoding.size();
  // The input pointer has moved only now, after the last check. For an existing record the members
  // are swapped, so its address stays valid and its old members are freed with `read`.
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  swap_members(**slot, *read);
  return *slot;
}

BIOMETRIC_INFO* BIOMETRIC_INFO_new() { return sk_BIOMETRIC_DATA_new_null(); }

void BIOMETRIC_INFO_free(BIOMETRIC_INFO* list) { sk_BIOMETRIC_DATA_pop_free(list, BIOMETRIC_DATA_free); }

int i2d_BIOMETRIC_INFO(const BIOMETRIC_INFO* list, uint8_t** out) {
  // The entries form a SEQUENCE OF, so their order is kept; DER sorts the elements of a SET OF
  // only.
  return i2d_ASN1_SET_OF_BIOMETRIC_DATA(list, out, i2d_BIOMETRIC_DATA, tag::sequence, SetOrder::as_given);
}

BIOMETRIC_INFO* d2i_BIOMETRIC_INFO(BIOMETRIC_INFO** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET_OF_BIOMETRIC_DATA(slot, in, length, d2i_BIOMETRIC_DATA, BIOMETRIC_DATA_free,
                                        tag::sequence);
}

int BIOMETRIC_DATA_set_predefined_type(BIOMETRIC_DATA* value, PredefinedBiometricType predefined) {
  if (value == nullptr) {
    return Failure{Lib::x509v3, X509V3Function::BIOMETRIC_DATA_set_predefined_type}(Reason::internal_error);
  }
  Owned<ASN1_INTEGER> number{allocated(::ASN1_INTEGER_new())};
  if (::ASN1_INTEGER_set(number.get(), number_of(predefined)) == 0) throw std::bad_alloc{};
  // Must come before the new type is stored: otherwise an old OID would be passed to
  // ASN1_INTEGER_free.
  free_type_value(*value);
  value->type = BiometricType::predefined;
  value->typeValue.predefined = number.release();
  return 1;
}

int BIOMETRIC_DATA_set_data_id(BIOMETRIC_DATA* value, const char* dotted) {
  const Failure fail{Lib::x509v3, X509V3Function::BIOMETRIC_DATA_set_data_id};
  if (value == nullptr || dotted == nullptr) return fail(Reason::internal_error);
  Owned<ASN1_OBJECT> object;
  {
    const LibcryptoErrorScope scope;
    object.reset(::OBJ_txt2obj(dotted, 1));  // Numbers only: no name is looked up.
  }
  if (!object) return fail(Reason::internal_error);
  free_type_value(*value);
  value->type = BiometricType::object_id;
  value->typeValue.oid = object.release();
  return 1;
}

int BIOMETRIC_DATA_set_uri(BIOMETRIC_DATA* value, const char* uri) {
  const Failure fail{Lib::x509v3, X509V3Function::BIOMETRIC_DATA_set_uri};
  if (value == nullptr || uri == nullptr) return fail(Reason::internal_error);
  Owned<ASN1_STRING> text{allocated(::ASN1_IA5STRING_new())};
  // -1 makes libcrypto measure the text up to its NUL. An empty text gives a URI that is present
  // but empty, and i2d_BIOMETRIC_DATA still writes it because it tests only the pointer.
  if (::ASN1_STRING_set(text.get(), uri, -1) == 0) throw std::bad_alloc{};
  ::ASN1_IA5STRING_free(std::exchange(value->sourceDataUri, text.release()));
  return 1;
}

int BIOMETRIC_DATA_set_data(BIOMETRIC_DATA* value, Nid digest, const void* data, int length) {
  const Failure fail{Lib::x509v3, X509V3Function::BIOMETRIC_DATA_set_data};
  if (value == nullptr || (data == nullptr && length != 0) || length < 0) return fail(Reason::internal_error);
  // The digest is looked up twice: as an algorithm to compute with and as an OID to write. An
  // object without OID bytes has length 0 and is refused, since the identifier could not name the
  // algorithm.
  const char* name = OBJ_nid2sn(digest);
  const EVP_MD* algorithm = name != nullptr ? EVP_get_digestbyname(name) : nullptr;
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(digest);
  if (algorithm == nullptr || !object || ::OBJ_length(object.get()) == 0) return fail(Reason::internal_error);

  uint8_t hash[EVP_MAX_MD_SIZE];
  int hash_length = 0;
  if (EVP_Digest(data, length, hash, &hash_length, algorithm) == 0) return fail(Reason::internal_error);
  Owned<X509_ALGOR> identifier{allocated(::X509_ALGOR_new())};
  // On success the identifier takes over the object, so the release may come only afterwards;
  // until then a throw leaves the object to its owner. V_ASN1_NULL writes the parameters as 05 00
  // instead of omitting them.
  if (::X509_ALGOR_set0(identifier.get(), object.get(), V_ASN1_NULL, nullptr) == 0) throw std::bad_alloc{};
  static_cast<void>(object.release());  // The identifier holds it now.
  Owned<ASN1_STRING> octets{allocated(::ASN1_OCTET_STRING_new())};
  if (::ASN1_OCTET_STRING_set(octets.get(), hash, hash_length) == 0) throw std::bad_alloc{};

  ::X509_ALGOR_free(std::exchange(value->hashAlgorithm, identifier.release()));
  ::ASN1_OCTET_STRING_free(std::exchange(value->hash, octets.release()));
  return 1;
}

int BIOMETRIC_DATA_push(BIOMETRIC_INFO* list, BIOMETRIC_DATA** value) {
  if (list == nullptr || value == nullptr || *value == nullptr) {
    return Failure{Lib::x509v3, X509V3Function::BIOMETRIC_DATA_push}(Reason::internal_error);
  }
  // `*value` is cleared before `adopt` runs, so the caller and the list do not both hold the
  // record.
  list->adopt(Owned<BIOMETRIC_DATA>{std::exchange(*value, nullptr)});
  return 1;
}

namespace {

std::string type_text(const BIOMETRIC_DATA& value) {
  if (value.type == BiometricType::object_id) return object_text(value.typeValue.oid);
  if (value.type != BiometricType::predefined || value.typeValue.predefined == nullptr)
    return "Undefined type";
  // -1 is no predefined type and stays in place when the conversion fails, so a number too large
  // for 64 bits reaches the default case.
  int64_t predefined = -1;
  {
    // A number beyond 64 bits is no type of RFC 3739 either; libcrypto reports it on its queue.
    const LibcryptoErrorScope scope;
    ::ASN1_INTEGER_get_int64(&predefined, value.typeValue.predefined);
  }
  switch (predefined) {
    case number_of(PredefinedBiometricType::picture): return "Picture";
    case number_of(PredefinedBiometricType::handwritten_signature): return "Handwritten Signature";
    default: return "Undefined type";
  }
}

}  // namespace

int i2r_bio_info(const X509V3_EXT_METHOD*, const BIOMETRIC_INFO* list, BIO* out, int indent) {
  const int count = sk_BIOMETRIC_DATA_num(list);
  for (int index = 0; index < count; ++index) {
    const BIOMETRIC_DATA& value = *sk_BIOMETRIC_DATA_value(list, index);
    if (count > 1) write_indented(out, indent, "[" + std::to_string(index + 1) + "]\n");
    write_indented(out, indent, "Biometric Data:\n");
    write_indented(out, indent + 2, "Type: " + type_text(value) + '\n');
    write_indented(out, indent + 2,
                   "Hash Algorithm: " + algorithm_text(value.hashAlgorithm, "Unknown") + '\n');
    write_indented(out, indent + 2, "Data Hash:\n");
    write_indented(out, indent + 4, hex_pairs(value.hash) + '\n');
    if (value.sourceDataUri != nullptr) {
      // The URI is taken by its length, so a zero byte inside it does not cut it short.
      const ByteView uri = bytes_of(*value.sourceDataUri);
      write_indented(out, indent + 2, "Source Data URI:\n");
      write_indented(out, indent + 4,
                     std::string{reinterpret_cast<const char*>(uri.data()), uri.size()} + '\n');
    }
  }
  return 1;
}

constinit const X509V3_EXT_METHOD v3_bio_info =
    printed_method<BIOMETRIC_INFO, BIOMETRIC_INFO_new, BIOMETRIC_INFO_free, d2i_BIOMETRIC_INFO,
                   i2d_BIOMETRIC_INFO, i2r_bio_info>(Nid::biometric_info, ExtFlag::multiline);

}  // namespace tarnwell
