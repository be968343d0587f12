/*
 * Finds, adds and replaces the attributes of a PKCS #7 signer, and on top of that stores and reads
 * signing-certificate references, time stamps, countersignatures and a text comment. Adding a
 * value to a signer goes through add_to_signer, which takes ownership before checking anything,
 * and add_attribute, which replaces or appends. Reading goes through find_attribute and value_of;
 * the resulting AttributeValue either points into the signer's list or owns joined values, so both
 * list and view must outlive the use of its bytes. Signed attributes are covered by the signature,
 * so they have to be in place before signing.
 */
#include "messages/pkcs7/attributes.h"

#include <algorithm>
#include <utility>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/text/string_type.h"
#include "gost/evp/digest.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_digests.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {
namespace {

// Compares the encoded identifiers byte by byte, so the match does not depend on a number being
// assigned to the attribute's object. The cast is there because the getter takes a non-const
// pointer.
bool names(const X509_ATTRIBUTE* attribute, ByteView oid) {
  const ASN1_OBJECT* object = ::X509_ATTRIBUTE_get0_object(const_cast<X509_ATTRIBUTE*>(attribute));
  return object != nullptr &&
         std::ranges::equal(bytes_at(::OBJ_get0_data(object), ::OBJ_length(object)), oid);
}

/// The index of the first attribute of `nid` from `start` on, or -1.
int find_attribute(const STACK_OF(X509_ATTRIBUTE) * list, Nid nid, int start) {
  // A Nid without an encoding must not match, as an empty one would equal any attribute whose
  // object is empty.
  const ByteView oid = oid_of(nid);
  if (oid.empty()) return -1;
  // A null list counts as -1 in libcrypto, so it is searched like an empty one.
  for (int index = std::max(start, 0); index < sk_X509_ATTRIBUTE_num(list); ++index) {
    if (names(sk_X509_ATTRIBUTE_value(list, index), oid)) return index;
  }
  return -1;
}

/// The lookup's value of one attribute: several values are joined into a SEQUENCE that only the view holds.
AttributeValue value_of(X509_ATTRIBUTE* attribute) {
  const int count = ::X509_ATTRIBUTE_count(attribute);
  if (count <= 0) return {};
  // A single value is not copied: the view points into the attribute and is valid as long as that
  // is.
  if (count == 1) return AttributeValue{::X509_ATTRIBUTE_get0_type(attribute, 0)};
  Bytes joined;
  for (int index = 0; index < count; ++index) {
    const Der value = der_of(::i2d_ASN1_TYPE, ::X509_ATTRIBUTE_get0_type(attribute, index));
    // One value that cannot be encoded makes the whole result empty, so a partial join is never
    // returned.
    if (value.empty()) return {};
    joined.insert(joined.end(), value.begin(), value.end());
  }
  Owned<ASN1_TYPE> sequence{allocated(::ASN1_TYPE_new())};
  ::ASN1_TYPE_set(sequence.get(), V_ASN1_SEQUENCE, make_asn1_string(V_ASN1_SEQUENCE, joined).release());
  return AttributeValue{std::move(sequence)};
}

/// Takes `value` of the universal type `type`, so that it is freed whatever becomes of it.
Owned<ASN1_TYPE> take_value(int type, void* value) {
  Owned<ASN1_TYPE> held{::ASN1_TYPE_new()};
  if (!held) {
    // Each type needs its own way of freeing: an identifier is not an ASN1_STRING, and BOOLEAN and
    // NULL have no allocation behind the pointer.
    if (type == V_ASN1_OBJECT) {
      ::ASN1_OBJECT_free(static_cast<ASN1_OBJECT*>(value));
    } else if (type != V_ASN1_BOOLEAN && type != V_ASN1_NULL) {
      ::ASN1_STRING_free(static_cast<ASN1_STRING*>(value));
    }
    throw std::bad_alloc{};
  }
  ::ASN1_TYPE_set(held.get(), type, value);
  return held;
}

/// A new attribute holding a copy of `value`: libcrypto lets an attribute take a value only by copying it.
Owned<X509_ATTRIBUTE> make_attribute(const ASN1_OBJECT* object, const ASN1_TYPE& value) {
  const int type = ::ASN1_TYPE_get(&value);
  // ASN1_TYPE_set1 reads a BOOLEAN from whether the pointer is null, and wants none for NULL.
  const void* data = value.value.ptr;
  if (type == V_ASN1_NULL) data = nullptr;
  // `&value` is just a pointer that is not null, to mean true; it is not read.
  if (type == V_ASN1_BOOLEAN) data = value.value.boolean != 0 ? &value : nullptr;
  const LibcryptoErrorScope scope;
  // The length -1 makes libcrypto read `data` as a typed value to copy; another length would mean
  // raw bytes.
  return Owned<X509_ATTRIBUTE>{allocated(::X509_ATTRIBUTE_create_by_OBJ(nullptr, object, type, data, -1))};
}

void push_attribute(STACK_OF(X509_ATTRIBUTE) * list, Owned<X509_ATTRIBUTE> attribute) {
  // The list takes the bare pointer on success alone, so after a failed push the attribute has to
  // be freed by hand.
  X509_ATTRIBUTE* taken = attribute.release();
  if (sk_X509_ATTRIBUTE_push(list, taken) <= 0) {
    ::X509_ATTRIBUTE_free(taken);
    throw std::bad_alloc{};
  }
}

int add_attribute(STACK_OF(X509_ATTRIBUTE) * *list, Nid nid, Owned<ASN1_TYPE> value, bool several) {
  const Owned<ASN1_OBJECT> object = OBJ_nid2obj(nid);
  if (list == nullptr || !object || ::OBJ_length(object.get()) == 0) return 0;
  // Made before the list is created or changed, so running out of memory here leaves the list as
  // it was.
  Owned<X509_ATTRIBUTE> attribute = make_attribute(object.get(), *value);
  if (*list == nullptr) *list = allocated(sk_X509_ATTRIBUTE_new_null());
  // RFC 5652, 11: contentType, messageDigest and signingTime are single; the new value takes the old place.
  const int at = several ? -1 : find_attribute(*list, nid, 0);
  if (at >= 0) {
    // `old` takes the attribute being replaced and frees it at the end of the block, when its slot
    // already holds the new one. A list of three still has three, in the same order.
    const Owned<X509_ATTRIBUTE> old{sk_X509_ATTRIBUTE_value(*list, at)};
    sk_X509_ATTRIBUTE_set(*list, at, attribute.release());
    return 1;
  }
  push_attribute(*list, std::move(attribute));
  return 1;
}

enum class Which : bool { signed_list, unsigned_list };

int add_to_signer(PKCS7_SIGNER_INFO* signer, Which which, Nid nid, int type, void* value, bool several) {
  // First of all, so that a call refused below frees the value too and the caller does not have
  // to.
  Owned<ASN1_TYPE> held = take_value(type, value);
  // Checked before the list is taken, which forgets the bytes it was read with.
  if (signer == nullptr || oid_of(nid).empty()) return 0;
  STACK_OF(X509_ATTRIBUTE)* list = which == Which::signed_list
                                       ? PKCS7_SIGNER_INFO_signed_attributes_to_change(signer)
                                       : PKCS7_SIGNER_INFO_unsigned_attributes_to_change(signer);
  // Just the local pointer is passed by address, so the list taken above must exist for the
  // addition to reach the signer.
  return add_attribute(&list, nid, std::move(held), several);
}

int set_signer_list(STACK_OF(X509_ATTRIBUTE) * target, const STACK_OF(X509_ATTRIBUTE) * source) {
  // All copies are made before the target is emptied: a failed copy leaves the target untouched,
  // and a source that is the target itself still works.
  std::vector<Owned<X509_ATTRIBUTE>> copies;
  {
    const LibcryptoErrorScope scope;
    // A null source runs no round, so the target ends up empty.
    for (int index = 0; index < sk_X509_ATTRIBUTE_num(source); ++index) {
      copies.emplace_back(allocated(::X509_ATTRIBUTE_dup(sk_X509_ATTRIBUTE_value(source, index))));
    }
  }
  while (sk_X509_ATTRIBUTE_num(target) > 0) ::X509_ATTRIBUTE_free(sk_X509_ATTRIBUTE_pop(target));
  for (Owned<X509_ATTRIBUTE>& copy : copies) push_attribute(target, std::move(copy));
  return 1;
}

/// `der` if it is one whole SEQUENCE, as a value to be written unchanged; null otherwise.
Owned<ASN1_STRING> sequence_value(const uint8_t* der, int length) {
  if (der == nullptr || length <= 0) return nullptr;
  const ByteView bytes = bytes_at(der, length);
  BerReader reader{bytes};
  // The outer element has to fill the input: 30 03 02 01 05 passes, and the same with one more
  // byte after it does not. What is inside is not decoded here.
  if (!reader.read(tag::sequence) || !reader.at_end()) return nullptr;
  return make_asn1_string(V_ASN1_SEQUENCE, bytes);
}

BUFFER* buffer_of_sequence(const AttributeValue& value) {
  const ByteView der = value.sequence_der();
  return der.empty() ? nullptr : make_buffer(der).release();
}

void set_algorithm(X509_ALGOR* algorithm, Nid nid, int parameter_type) {
  completed(::X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid).release(), parameter_type, nullptr));
}

/// RFC 5035, 3: hashAlgorithm DEFAULT {algorithm id-sha256}, which DER leaves out (X.690, 11.5).
bool is_default_hash(const X509_ALGOR* algorithm) {
  const ASN1_OBJECT* object = nullptr;
  int parameter_type = V_ASN1_UNDEF;
  ::X509_ALGOR_get0(&object, &parameter_type, nullptr, algorithm);
  // SHA-256 with a NULL parameter is not the default, since its encoding differs, and is written
  // out in full.
  return OBJ_obj2nid(object) == Nid::sha256 && parameter_type == V_ASN1_UNDEF;
}

Nid algorithm_nid(const X509_ALGOR* algorithm) {
  const ASN1_OBJECT* object = nullptr;
  ::X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  return OBJ_obj2nid(object);
}

}  // namespace

// An empty view gives -1, which is no real type's number, so callers can compare the type without
// testing for null first.
int AttributeValue::type() const { return value_ == nullptr ? -1 : ::ASN1_TYPE_get(value_); }

ByteView AttributeValue::sequence_der() const {
  if (type() != V_ASN1_SEQUENCE || value_->value.sequence == nullptr) return {};
  return bytes_of(*value_->value.sequence);
}

int X509_ATTRIBUTE_add(STACK_OF(X509_ATTRIBUTE) * *list, Nid nid, int type, void* value, int several) {
  // `value` is taken over even when the result is 0. Zero for `several` replaces the first
  // attribute of this Nid, if there is one.
  return add_attribute(list, nid, take_value(type, value), several != 0);
}

int PKCS7_add_signed_attribute(PKCS7_SIGNER_INFO* signer, Nid nid, int type, void* value) {
  return add_to_signer(signer, Which::signed_list, nid, type, value, false);
}

int PKCS7_add_attribute(PKCS7_SIGNER_INFO* signer, Nid nid, int type, void* value) {
  return add_to_signer(signer, Which::unsigned_list, nid, type, value, false);
}

// Appends even when the Nid is already there, where PKCS7_add_attribute would replace the old
// value.
int PKCS7_add_attribute_mult(PKCS7_SIGNER_INFO* signer, Nid nid, int type, void* value) {
  return add_to_signer(signer, Which::unsigned_list, nid, type, value, true);
}

int PKCS7_set_signed_attributes(PKCS7_SIGNER_INFO* signer, const STACK_OF(X509_ATTRIBUTE) * list) {
  if (signer == nullptr) return 0;
  return set_signer_list(PKCS7_SIGNER_INFO_signed_attributes_to_change(signer), list);
}

int PKCS7_set_attributes(PKCS7_SIGNER_INFO* signer, const STACK_OF(X509_ATTRIBUTE) * list) {
  if (signer == nullptr) return 0;
  return set_signer_list(PKCS7_SIGNER_INFO_unsigned_attributes_to_change(signer), list);
}

AttributeValue X509_ATTRIBUTE_get(const STACK_OF(X509_ATTRIBUTE) * list, Nid nid) {
  const int index = find_attribute(list, nid, 0);
  return index < 0 ? AttributeValue{} : value_of(sk_X509_ATTRIBUTE_value(list, index));
}

AttributeValue PKCS7_get_signed_attribute(const PKCS7_SIGNER_INFO* signer, Nid nid) {
  return X509_ATTRIBUTE_get(PKCS7_SIGNER_INFO_get0_signed_attributes(signer), nid);
}

AttributeValue PKCS7_get_attribute(const PKCS7_SIGNER_INFO* signer, Nid nid) {
  return X509_ATTRIBUTE_get(PKCS7_SIGNER_INFO_get0_unsigned_attributes(signer), nid);
}

std::vector<AttributeValue> PKCS7_get_attributes(const PKCS7_SIGNER_INFO* signer, Nid nid) {
  const STACK_OF(X509_ATTRIBUTE)* list = PKCS7_SIGNER_INFO_get0_unsigned_attributes(signer);
  std::vector<AttributeValue> values;
  for (int index = find_attribute(list, nid, 0); index >= 0; index = find_attribute(list, nid, index + 1)) {
    AttributeValue value = value_of(sk_X509_ATTRIBUTE_value(list, index));
    // An attribute whose values cannot be read ends the search, and those before it are still
    // returned.
    if (!value) break;
    values.push_back(std::move(value));
  }
  return values;
}

// Three outcomes: a null pointer when there is no such attribute, nothing at all when it is there
// but is not a single identifier, and otherwise the identifier, which belongs to the list.
std::optional<const ASN1_OBJECT*> PKCS7_content_type_from_attributes(const STACK_OF(X509_ATTRIBUTE) * list) {
  const int index = find_attribute(list, Nid::content_type, 0);
  if (index < 0) return nullptr;
  const AttributeValue value = value_of(sk_X509_ATTRIBUTE_value(list, index));
  if (value.type() != V_ASN1_OBJECT) return std::nullopt;
  // Outlives the local view: a joined value has the type SEQUENCE, so an identifier lies in the
  // attribute itself.
  return value->value.object;
}

const ASN1_OCTET_STRING* PKCS7_digest_from_attributes(const STACK_OF(X509_ATTRIBUTE) * list) {
  const AttributeValue value = X509_ATTRIBUTE_get(list, Nid::message_digest);
  // As above, an OCTET STRING comes from a single value and points into the list. A missing
  // attribute and one of another type both give null.
  return value.type() == V_ASN1_OCTET_STRING ? value->value.octet_string : nullptr;
}

BUFFER* X509_get_digest(const X509* certificate, const EVP_MD* digest) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::X509_get_digest};
  if (certificate == nullptr || digest == nullptr) return fail(Reason::internal_error);
  const Der der = der_of(i2d_X509, certificate);
  if (der.empty()) return fail(Reason::internal_error);
  Owned<BUFFER> hash = make_buffer(static_cast<size_t>(digest->md_size));
  if (EVP_Digest(der.data(), der.size(), hash->data, nullptr, digest) != 1)
    return fail(Reason::internal_error);
  return hash.release();
}

int PKCS7_add_signing_cert(PKCS7_SIGNER_INFO* signer, const X509* certificate) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_signing_cert};
  if (signer == nullptr || certificate == nullptr || signer->digest_alg == nullptr) {
    return fail(Reason::internal_error);
  }
  Owned<ESS_CERT_ID> id{ESS_CERT_ID_new()};
  const Nid signer_digest = algorithm_nid(signer->digest_alg);
  const EVP_MD* digest = nullptr;
  // CryptoPro GOST R 34.11-94 has no place in RFC 5035's identifiers as its peers read them: SHA-1 stands in.
  if (signer_digest == Nid::gost3411_94) {
    digest = EVP_sha1();
    id->hashAlgorithm = allocated(::X509_ALGOR_new());
    set_algorithm(id->hashAlgorithm, Nid::sha1, V_ASN1_NULL);
  } else {
    const char* short_name = OBJ_nid2sn(signer_digest);
    digest =
        signer_digest == Nid::undef || short_name == nullptr ? nullptr : EVP_get_digestbyname(short_name);
    if (digest == nullptr) return fail(Reason::internal_error);
    // For SHA-256 without parameters the field is left as ESS_CERT_ID_new made it; another digest
    // is named with a copy of the signer's algorithm.
    if (!is_default_hash(signer->digest_alg)) {
      const LibcryptoErrorScope scope;
      id->hashAlgorithm = allocated(::X509_ALGOR_dup(signer->digest_alg));
    }
  }

  const Owned<BUFFER> hash{X509_get_digest(certificate, digest)};
  if (!hash) return fail(Reason::internal_error);
  // Our Streebog records give the hash reversed; RFC 5035 and its GOST peers hold it in the standard order.
  if (signer_digest == Nid::gost3411_2012_256 || signer_digest == Nid::gost3411_2012_512) {
    std::ranges::reverse(hash->mutable_bytes());
  }
  completed(::ASN1_OCTET_STRING_set(id->certHash, hash->data, hash->length));

  // RFC 5035, 3: IssuerSerial names the issuer as a directoryName.
  id->issuerSerial = ISSUER_SERIAL_new();
  if (GENERAL_NAMES_copy_dn(id->issuerSerial->issuer, certificate, CertificateName::issuer) != 1) {
    return fail(Reason::internal_error);
  }
  const ASN1_INTEGER* serial = X509_get_serialNumber(certificate);
  if (serial == nullptr) return fail(Reason::internal_error);
  ::ASN1_INTEGER_free(std::exchange(id->issuerSerial->serialNumber, allocated(::ASN1_INTEGER_dup(serial))));

  SIGNING_CERT signing_certificate;
  signing_certificate.certs->adopt(std::move(id));
  const Der der = der_of(i2d_SIGNING_CERT, &signing_certificate);
  if (der.empty()) return fail(Reason::internal_error);
  Owned<ASN1_STRING> value = make_asn1_string(V_ASN1_SEQUENCE, der);
  // A signer has one such attribute: a second call replaces the first reference. `value` is
  // released because the callee owns it whatever the outcome.
  if (PKCS7_add_signed_attribute(signer, Nid::signing_certificate_v2, V_ASN1_SEQUENCE, value.release()) !=
      1) {
    return fail(Reason::internal_error);
  }
  return 1;
}

SIGNING_CERT* PKCS7_get_signing_cert(const PKCS7_SIGNER_INFO* signer) {
  const STACK_OF(X509_ATTRIBUTE)* list = PKCS7_SIGNER_INFO_get0_signed_attributes(signer);
  // The newer attribute wins when both are present; with neither, the lookup for the older one
  // gives an empty view and so null.
  const Nid nid = find_attribute(list, Nid::signing_certificate_v2, 0) >= 0 ? Nid::signing_certificate_v2
                                                                            : Nid::signing_certificate;
  // The view owns the joined values of an attribute of several, so it must outlive their bytes.
  const AttributeValue value = X509_ATTRIBUTE_get(list, nid);
  const ByteView der = value.sequence_der();
  if (der.empty()) return nullptr;
  // A value that does not decode is no signing certificate; its decoder's entry would only mislead.
  const ErrorMark mark;
  Owned<SIGNING_CERT> read = decode_whole(der, d2i_SIGNING_CERT);
  if (!read) mark.restore();
  return read.release();
}

int PKCS7_add_time_stamp_token(PKCS7_SIGNER_INFO* signer, const uint8_t* der, int length) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_time_stamp_token};
  // Anything but a single SEQUENCE becomes null here and is refused below, before the signer is
  // touched.
  Owned<ASN1_STRING> value = sequence_value(der, length);
  if (signer == nullptr || !value) return fail(Reason::internal_error);
  // RFC 3161, appendix A: each time stamp of the signature is an attribute of its own.
  if (PKCS7_add_attribute_mult(signer, Nid::time_stamp_token, V_ASN1_SEQUENCE, value.release()) != 1) {
    return fail(Reason::internal_error);
  }
  return 1;
}

BUFFER* PKCS7_get_time_stamp_token(const PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_get_time_stamp_token};
  if (signer == nullptr) return fail(Reason::internal_error);
  // Null, without calling `fail`, when there is no stamp; with several, the first in the list is
  // returned.
  return buffer_of_sequence(PKCS7_get_attribute(signer, Nid::time_stamp_token));
}

Stack<BUFFER>* PKCS7_get_time_stamp_tokens(const PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_get_time_stamp_tokens};
  if (signer == nullptr) return fail(Reason::internal_error);
  Owned<Stack<BUFFER>> tokens{new Stack<BUFFER>};
  for (const AttributeValue& value : PKCS7_get_attributes(signer, Nid::time_stamp_token)) {
    const ByteView der = value.sequence_der();
    if (der.empty()) break;
    tokens->adopt(make_buffer(der));
  }
  // No token gives null rather than an empty stack, as a null signer does, but without calling
  // `fail`.
  return tokens->items.empty() ? nullptr : tokens.release();
}

int PKCS7_add_counter_signature(PKCS7_SIGNER_INFO* signer, const PKCS7_SIGNER_INFO* counter) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_counter_signature};
  if (signer == nullptr || counter == nullptr) return fail(Reason::internal_error);
  // The attribute holds an encoded copy, so `counter` stays the caller's and later changes to it
  // do not show here.
  const Der der = der_of(i2d_PKCS7_SIGNER_INFO, counter);
  if (der.empty()) return fail(Reason::internal_error);
  Owned<ASN1_STRING> value = make_asn1_string(V_ASN1_SEQUENCE, der);
  if (PKCS7_add_attribute_mult(signer, Nid::countersignature, V_ASN1_SEQUENCE, value.release()) != 1) {
    return fail(Reason::internal_error);
  }
  return 1;
}

Stack<PKCS7_SIGNER_INFO>* PKCS7_get_counter_signatures(const PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_get_counter_signatures};
  if (signer == nullptr) return fail(Reason::internal_error);
  Owned<Stack<PKCS7_SIGNER_INFO>> counters{new Stack<PKCS7_SIGNER_INFO>};
  // The loop keeps the returned vector alive, and with it any joined values, until the last round
  // is over.
  for (const AttributeValue& value : PKCS7_get_attributes(signer, Nid::countersignature)) {
    const ByteView der = value.sequence_der();
    if (der.empty()) break;
    // Anyone may add a countersignature (RFC 5652, 11.4); one that does not decode ends the list quietly.
    const ErrorMark mark;
    Owned<PKCS7_SIGNER_INFO> counter = decode_whole(der, d2i_PKCS7_SIGNER_INFO);
    if (!counter) {
      mark.restore();
      break;
    }
    counters->adopt(std::move(counter));
  }
  return counters->items.empty() ? nullptr : counters.release();
}

BUFFER* PKCS7_get_signature_value(const PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_get_signature_value};
  if (signer == nullptr) return fail(Reason::internal_error);
  // A signer that has no signature yet is not a failure: null comes back without calling `fail`.
  if (signer->enc_digest == nullptr || signer->enc_digest->length <= 0) return nullptr;
  return make_buffer(bytes_of(*signer->enc_digest)).release();
}

int PKCS7_add_content_time_stamp(PKCS7_SIGNER_INFO* signer, const uint8_t* der, int length) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_content_time_stamp};
  Owned<ASN1_STRING> value = sequence_value(der, length);
  if (signer == nullptr || !value) return fail(Reason::internal_error);
  // Signed and single, unlike the stamps on the signature: adding another replaces this one, and
  // it has to be added before signing.
  if (PKCS7_add_signed_attribute(signer, Nid::content_timestamp, V_ASN1_SEQUENCE, value.release()) != 1) {
    return fail(Reason::internal_error);
  }
  return 1;
}

BUFFER* PKCS7_get_content_time_stamp(const PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_get_content_time_stamp};
  if (signer == nullptr) return fail(Reason::internal_error);
  return buffer_of_sequence(PKCS7_get_signed_attribute(signer, Nid::content_timestamp));
}

int PKCS7_add_signature_comment(PKCS7_SIGNER_INFO* signer, const char* text, int length, int type) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_signature_comment};
  if (signer == nullptr || text == nullptr) return fail(Reason::internal_error);
  Owned<ASN1_STRING> comment{allocated(::ASN1_STRING_new())};
  if (ASN1_STRING_assign(comment.get(), text, length, type) != 1) return fail(Reason::internal_error);
  // The same `type` labels the string and the attribute; PKCS7_get_signature_comment gives back
  // only types that is_text_type accepts.
  if (PKCS7_add_signed_attribute(signer, Nid::signature_comment, type, comment.release()) != 1) {
    return fail(Reason::internal_error);
  }
  return 1;
}

const ASN1_STRING* PKCS7_get_signature_comment(const PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_get_signature_comment};
  if (signer == nullptr) return fail(Reason::internal_error);
  // The string returned belongs to the signer's list, so the caller must not free it, and
  // replacing or removing the attribute ends its life.
  const AttributeValue value = PKCS7_get_signed_attribute(signer, Nid::signature_comment);
  // A joined value is a SEQUENCE, so a string found is always the signer's own.
  return is_text_type(value.type()) ? value->value.asn1_string : nullptr;
}

}  // namespace tarnwell
