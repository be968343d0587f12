/*
 * Converts between PKCS #8 DER, the record `PKCS8_PRIV_KEY_INFO` and key records. Reading takes
 * two steps: `d2i_PKCS8_PRIV_KEY_INFO` only splits the DER into whole encoded elements, and
 * `EVP_PKCS82PKEY` decodes these by algorithm. Writing mirrors this with `fill_info` and then
 * `write_info`. The public value of DSA and GOST keys travels in an attribute; when a record lacks
 * it, the reader computes it from a clear private value. An empty `Der` stands for an absent
 * element or a failed encoding.
 */
#include "gost/key/pkcs8.h"

#include <algorithm>

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/encoding/private_value.h"
#include "gost/key/members.h"
#include "gost/key/parameters.h"
#include "gost/r3410/power.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::evp, EvpFunction::EVP_PKCS82PKEY};
constexpr Failure fail_writing{Lib::evp, EvpFunction::EVP_PKEY2PKCS8};

// RFC 5208: PrivateKeyInfo ::= SEQUENCE { version INTEGER, privateKeyAlgorithm AlgorithmIdentifier,
//                                         privateKey OCTET STRING, attributes [0] IMPLICIT SET OF Attribute
//                                         OPTIONAL }
//           Attribute ::= SEQUENCE { type OBJECT IDENTIFIER, values SET OF ANY }

constexpr Tag attributes_tag{0, true, TagClass::context};

// Keeps the tag and length along with the contents. No element encodes to nothing, so empty can
// stand for absent.
Der whole(const std::optional<BerElement>& element) {
  return element ? Der{element->encoding.begin(), element->encoding.end()} : Der{};
}

bool read_attributes(BerReader& members, std::vector<Der>& attributes) {
  const auto set = members.read(attributes_tag);
  // Absent attributes read as an empty set, which is at its end at once.
  BerReader reader{set ? set->contents : ByteView{}};
  while (const auto attribute = reader.read(tag::sequence)) attributes.push_back(whole(attribute));
  // The loop also stops at an element that is no SEQUENCE; then something is left over and the
  // read fails.
  return reader.at_end();
}

std::optional<PKCS8_PRIV_KEY_INFO> read_info(BerReader& reader) {
  auto members = read_sequence(reader);
  const auto version = members ? members->read(tag::integer) : std::nullopt;
  auto algorithm = version ? read_sequence(*members) : std::nullopt;
  if (!algorithm) return std::nullopt;

  // Braces evaluate their members from left to right, which these reads depend on: OID,
  // parameters, private key.
  PKCS8_PRIV_KEY_INFO info{whole(version), whole(algorithm->read(tag::object_identifier)),
                           whole(algorithm->read()), whole(members->read())};
  // Parameters and attributes may be missing, the rest may not. Any element passes as the private
  // key here; `EVP_PKCS82PKEY` judges its tag.
  if (info.algorithm.empty() || !algorithm->at_end() || info.private_key.empty() ||
      !read_attributes(*members, info.attributes) || !members->at_end()) {
    return std::nullopt;
  }
  return info;
}

/// X.690, 11.6: the members of a SET OF ascend.
Der write_attributes(std::vector<Der> attributes) {
  std::ranges::sort(attributes);
  SecretBytes contents;
  for (const Der& attribute : attributes) contents.insert(contents.end(), attribute.begin(), attribute.end());
  return der_element(attributes_tag, contents);
}

Der write_info(const PKCS8_PRIV_KEY_INFO& info) {
  std::vector<Der> algorithm{info.algorithm};
  // Absent parameters stay absent, while an encoded NULL, 05 00, is not empty and is written.
  if (!info.parameters.empty()) algorithm.push_back(info.parameters);
  std::vector<Der> members{info.version, der_sequence(algorithm), info.private_key};
  if (!info.attributes.empty()) members.push_back(write_attributes(info.attributes));
  return der_sequence(members);
}

// From the record to a key

/// The values of the first public-key attribute that has any.
std::optional<ByteView> public_key_attribute(const PKCS8_PRIV_KEY_INFO& info) {
  for (const Der& attribute : info.attributes) {
    BerReader reader{attribute};
    auto members = read_sequence(reader);
    // An attribute that is malformed or of another type is passed over, and the search goes on.
    const auto values =
        members && read_oid(*members) == Nid::public_key ? members->read(tag::set) : std::nullopt;
    // The result is a view into `info`, which must outlive it.
    if (values && !values->contents.empty()) return values->contents;
  }
  return std::nullopt;
}

bool read_public_key_attribute(EVP_PKEY& key, ByteView values) {
  BerReader set{values};
  const auto octets = read_bit_string(set);
  // The SET must hold exactly one BIT STRING.
  if (!octets || !set.at_end()) return false;

  BerReader reader{*octets};
  // `write_public_value` writes this type as a bare INTEGER, so y is read directly and not through
  // `read_public_value`.
  if (key.type == Nid::r3410) return (key_in<GOSTS>(&key)->y = read_integer(reader)) != nullptr;
  // The SEQUENCE form of a DSA key would replace the parameters that the private value goes with.
  return !reader.next_is(tag::sequence) && read_public_value(key, reader) && decode_point(key);
}

/// Whether the parameters have a form that the key's type takes here; they are not decoded yet.
bool check_parameter_form(Nid type, ByteView parameters) {
  const ParameterForm form = form_of(parameters);
  if (type == Nid::r3410 && form == ParameterForm::null) return true;
  if (type == Nid::ecr3410 && form == ParameterForm::oid) return true;

  BerReader reader{parameters};
  const auto members = read_sequence(reader);
  // An empty SEQUENCE, 30 00, is refused here only for `Nid::ecr3410`; for the other types it goes
  // on to the decoder.
  if (members && (type != Nid::ecr3410 || !members->at_end())) return true;
  if (type == Nid::dsa) return fail_reading(EvpReason::no_dsa_parameters);
  return fail_reading(is_held_in<GOSTS>(type) ? EvpReason::no_r3410_parameters
                                              : EvpReason::no_ecgost_parameters);
}

/// A record with the parameters and, if the attribute has it, the public value.
Owned<EVP_PKEY> read_public_part(Nid type, const PKCS8_PRIV_KEY_INFO& info) {
  if (!check_parameter_form(type, info.parameters)) return nullptr;
  Owned<EVP_PKEY> key = blank_record(type);
  // Parameters come first, since decoding a point from the attribute needs the curve.
  if (!key || !read_parameters(*key, info.parameters)) return fail_reading(EvpReason::decode_error);

  const auto values = public_key_attribute(info);
  if (values && !read_public_key_attribute(*key, *values)) return fail_reading(EvpReason::bn_decode_error);
  return key;
}

// RSAPrivateKey holds n and e as well, so the parameters and attributes are not consulted.
Owned<EVP_PKEY> read_rsa_key(BerReader content) {
  Owned<RSA> key{read_with(::d2i_RSAPrivateKey, content)};
  if (!key) return fail_reading(EvpReason::decode_error);
  return make_key_record(Nid::rsa_encryption, std::move(key));
}

/// The INTEGER x; some old writers put y before it, in a SEQUENCE.
Owned<BIGNUM> read_dsa_private_value(BerReader content) {
  // Both 02 01 07 and 30 06 02 01 05 02 01 07 give x = 7; the 5 is y and is dropped.
  auto pair = read_sequence(content);
  if (pair && !pair->read(tag::integer)) return nullptr;
  Owned<BIGNUM> x = read_integer(pair ? *pair : content);
  return content.at_end() && (!pair || pair->at_end()) ? std::move(x) : nullptr;
}

Owned<EVP_PKEY> read_dsa_key(const PKCS8_PRIV_KEY_INFO& info, BerReader content) {
  Owned<BIGNUM> x = read_dsa_private_value(content);
  if (!x) return fail_reading(EvpReason::decode_error);
  Owned<EVP_PKEY> record = read_public_part(Nid::dsa, info);
  if (!record) return nullptr;

  const SubgroupKey numbers = subgroup_key_in(record.get());
  // p serves as the modulus and q as the bound below, so the group is judged first.
  if (!is_usable_group(numbers.p, numbers.q)) return fail_reading(EvpReason::bn_pubkey_error);
  // x must lie in 1 to q - 1: with q = 11, 1 and 10 pass, 0 and 11 fail.
  if (!is_positive(x.get()) || ::BN_cmp(x.get(), numbers.q) >= 0) {
    return fail_reading(EvpReason::decode_error);
  }

  // With p = 23, g = 4 and x = 3, y is 64 mod 23 = 18. When the attribute gave y, this stays null,
  // and `DSA_set0_key` then keeps the y that the key has.
  Owned<BIGNUM> computed_y = numbers.y == nullptr ? secret_power(numbers.g, x.get(), numbers.p) : nullptr;
  ::DSA_set0_key(key_in<DSA>(record.get()), computed_y.release(), x.release());
  return record;
}

template <class Key, auto generate_pubkey>
Owned<EVP_PKEY> read_gost_key(Nid type, const PKCS8_PRIV_KEY_INFO& info, BerReader content) {
  // The value must fill the content, or raw key bytes that begin with 02 would pass for a short INTEGER.
  auto value = read_private_value(content);
  if (!value || !content.at_end()) return fail_reading(EvpReason::decode_error);
  Owned<EVP_PKEY> record = read_public_part(type, info);
  if (!record) return nullptr;

  Key* key = key_in<Key>(record.get());
  // `generate_pubkey` gets nothing but the key, so the private value has to be in it first.
  set_private_value(*key, std::move(*value));
  // An opaque value is not the private number itself, so no public value is computed from it; the
  // key then has only what the attribute gave.
  if (!key->opaque_mac && !public_key_attribute(info) && !generate_pubkey(key)) {
    return fail_reading(EvpReason::bn_decode_error);
  }
  return record;
}

std::string name_of_algorithm(ByteView algorithm) {
  constexpr size_t max_length = 80;
  BerReader reader{algorithm};
  // Empty input skips the decoder; it and an undecodable OID are both named "NULL".
  const Owned<ASN1_OBJECT> object{reader.at_end() ? nullptr : read_with(::d2i_ASN1_OBJECT, reader)};
  return object ? long_name_or_oid(object.get()).substr(0, max_length) : "NULL";
}

Owned<EVP_PKEY> read_key(const PKCS8_PRIV_KEY_INFO& info, BerReader content) {
  BerReader algorithm{info.algorithm};
  // The OID does not go through `EVP_PKEY_type`, so it must name the key algorithm itself:
  // `sha256_with_rsa` ends as unsupported, as does DH.
  const Nid type = read_oid(algorithm).value_or(Nid::undef);
  if (is_held_in<RSA>(type)) return read_rsa_key(content);
  if (is_held_in<DSA>(type)) return read_dsa_key(info, content);
  if (is_held_in<GOSTS>(type)) return read_gost_key<GOSTS, R3410_generate_pubkey>(type, info, content);
  if (is_held_in<ECGOST>(type)) return read_gost_key<ECGOST, ECGOST_generate_pubkey>(type, info, content);
  return fail_reading(EvpReason::unsupported_private_key_algorithm)
      .with_data({"TYPE=", name_of_algorithm(info.algorithm)});
}

// From a key to the record

Der write_private_value(const EVP_PKEY* record) {
  // This stops a token key too, since its inner key has no private value.
  if (!has_private_value(record)) return {};
  if (const RSA* key = key_in<RSA>(record)) return der_of(::i2d_RSAPrivateKey, key);
  if (const DSA* key = key_in<DSA>(record)) return der_integer(::DSA_get0_priv_key(key));
  if (const GOSTS* key = key_in<GOSTS>(record)) return der_private_value(private_value_of(*key));
  // `fill_info` has turned DH keys away, so only an elliptic key can be left to dereference.
  return der_private_value(private_value_of(*key_in<ECGOST>(record)));
}

bool fill_info(PKCS8_PRIV_KEY_INFO& info, EVP_PKEY* key) {
  if (key == nullptr) return fail_writing(Reason::null_parameter);
  if (key->type == Nid::undef || key->type == Nid::dh_key_agreement) {
    return fail_writing(EvpReason::unsupported_private_key_algorithm);
  }
  const Der value = write_private_value(key);
  if (value.empty()) return fail_writing(Reason::internal_error);
  info.private_key = der_element(tag::octet_string, value);

  info.algorithm = der_oid(key->type);
  // DSA parameters are written whatever `save_parameters` says, because `check_parameter_form`
  // takes no NULL for DSA.
  info.parameters = key->type == Nid::dsa ? write_dsa_parameters(*key_in<DSA>(key)) : write_parameters(*key);
  if (info.parameters.empty()) return fail_writing(EvpReason::encode_error);
  // The RSAPrivateKey already holds the public numbers, so no attribute is needed.
  if (key->type == Nid::rsa_encryption) return true;

  const Der public_key = der_bit_string(write_public_value(*key));
  if (public_key.empty()) return fail_writing(Reason::out_of_memory);
  info.attributes.push_back(der_sequence({der_oid(Nid::public_key), der_element(tag::set, public_key)}));
  return true;
}

}  // namespace

PKCS8_PRIV_KEY_INFO* PKCS8_PRIV_KEY_INFO_new() { return new PKCS8_PRIV_KEY_INFO; }

void PKCS8_PRIV_KEY_INFO_free(PKCS8_PRIV_KEY_INFO* info) { delete info; }

int i2d_PKCS8_PRIV_KEY_INFO(const PKCS8_PRIV_KEY_INFO* info, uint8_t** out) {
  return info == nullptr ? 0 : emit(write_info(*info), out);
}

PKCS8_PRIV_KEY_INFO* d2i_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO** slot, const uint8_t** in, long length) {
  BerReader reader = reader_at(in, length);
  auto read = read_info(reader);
  // Up to here only locals have changed, so a failure leaves `*slot` and `*in` alone.
  if (!read) return nullptr;

  // A record in the slot is refilled in place, so the caller's pointer to it stays valid.
  PKCS8_PRIV_KEY_INFO* info = slot != nullptr && *slot != nullptr ? *slot : PKCS8_PRIV_KEY_INFO_new();
  *info = std::move(*read);
  *in = reader.rest().data();
  if (slot != nullptr) *slot = info;
  return info;
}

EVP_PKEY* EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO* info) {
  if (info == nullptr) return fail_reading(Reason::internal_error);
  BerReader reader{info->private_key};
  const auto octets = reader.read(tag::octet_string);
  // A bare SEQUENCE without an OCTET STRING around it is accepted as the key itself.
  if (!octets && !reader.next_is(tag::sequence)) return fail_reading(EvpReason::unknown_broken_type);

  Owned<EVP_PKEY> key = read_key(*info, octets ? BerReader{octets->contents} : reader);
  if (key) key->source_format = SourceFormat::pkcs8;
  return key.release();
}

PKCS8_PRIV_KEY_INFO* EVP_PKEY2PKCS8(EVP_PKEY* key) {
  Owned<PKCS8_PRIV_KEY_INFO> info{PKCS8_PRIV_KEY_INFO_new()};
  // `fill_info` has reported the exact cause by now; the partly filled record is freed on return.
  if (!fill_info(*info, key)) return fail_writing(Reason::internal_error);
  return info.release();
}

}  // namespace tarnwell
