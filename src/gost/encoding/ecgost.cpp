/*
 * Translates curve parameters, private keys and public keys between `ECGOST` and DER. The exported
 * functions hand a reader or writer to `decode` or `encode`, which deal with the caller's
 * pointers. Readers collect what they parse in local values and change the key once the parse has
 * succeeded. A public key is different: its bytes are just put aside in `encoded_point`, since
 * they mean nothing without a curve. Writers return an empty `Der` for something they cannot
 * express, such as a point that is absent.
 */
#include "gost/encoding/ecgost.h"

#include <algorithm>

#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "gost/encoding/codec.h"

namespace tarnwell {
namespace {

constexpr uint32_t explicit_version = 1;

constexpr Failure fail_params{Lib::asn1, Asn1Function::d2i_ECGOSTparams};
constexpr Failure fail_private_key{Lib::asn1, Asn1Function::d2i_ECGOSTPrivateKey};
constexpr Failure fail_public_key{Lib::asn1, Asn1Function::d2i_ECGOSTPublicKey};

Der der_octets(const Owned<BUFFER>& octets) {
  return octets ? der_element(tag::octet_string, octets->bytes()) : Der{};
}

Der der_point(const ECPOINT* point, PointForm form) {
  // The length of an encoded point depends on the curve, so one without values cannot be written.
  if (point == nullptr || !point->curve()->has_values()) return {};
  return der_octets(Owned<BUFFER>{ECPOINT_point2bin(point, form)});
}

ASN1_OCTET_STRING* octet_string_of(const Owned<BUFFER>& octets) {
  // The caller owns the string that is released here.
  return octets ? make_asn1_string(V_ASN1_OCTET_STRING, octets->bytes()).release() : nullptr;
}

// Leaves two entries, the inner structure's first and then that of the parameters around it, so
// the error queue shows where the nesting broke.
Failed fail_in_member(Asn1Function member) {
  Failure{Lib::asn1, member}(Reason::nested_asn1_error);
  return fail_params(Reason::nested_asn1_error);
}

bool read_field(BerReader& reader, CurveNumbers& numbers) {
  auto members = read_sequence(reader);
  const auto type = members ? read_oid(*members) : std::nullopt;
  if (!type) return fail_in_member(Asn1Function::d2i_ECGOST_FIELD_ID);
  // An identifier that was read but names another kind of field is reported as a bad type, not as
  // a broken structure.
  if (type != Nid::prime_field) return fail_params(Asn1Reason::bad_type);

  numbers.p = read_integer(*members);
  if (!numbers.p || !members->at_end()) return fail_in_member(Asn1Function::d2i_ECGOST_FIELD_ID);
  return true;
}

Der write_field(const ECGOST& key) {
  return der_sequence({der_oid(Nid::prime_field), der_integer(key.curve()->p())});
}

bool read_equation(BerReader& reader, CurveNumbers& numbers) {
  auto members = read_sequence(reader);
  if (members) {
    numbers.a = read_integer(*members);
    numbers.b = read_integer(*members);
    // The seed is optional, so the result is ignored. Without one nothing remains, and something
    // else in its place is caught by the `at_end` test below.
    members->read(tag::bit_string);  // The seed.
  }
  if (!members || !numbers.a || !numbers.b || !members->at_end()) {
    return fail_in_member(Asn1Function::d2i_ECGOST_CURVE);
  }
  return true;
}

// No seed is written, so parameters that were read with one come out shorter.
Der write_equation(const ECGOST& key) {
  return der_sequence({der_integer(key.curve()->a()), der_integer(key.curve()->b())});
}

Owned<ECURVE> read_explicit_curve(BerReader& reader) {
  auto members = read_sequence(reader);
  const Owned<BIGNUM> version = members ? read_integer(*members) : nullptr;
  if (!version || !::BN_is_word(version.get(), explicit_version)) {
    return fail_params(Reason::nested_asn1_error);
  }

  CurveNumbers numbers;
  if (!read_field(*members, numbers) || !read_equation(*members, numbers)) return nullptr;
  const auto base = members->read(tag::octet_string);
  numbers.q = read_integer(*members);
  // Looked up before the read, to tell a cofactor that is left out, which is allowed, from one
  // that is malformed, which is not.
  const bool has_cofactor = !members->at_end();
  if (has_cofactor) numbers.cofactor = read_integer(*members);
  const bool well_formed = base && numbers.q && (numbers.cofactor || !has_cofactor) && members->at_end();

  Owned<ECURVE> curve{ECURVE_new(CoordinateType::projective)};
  // The short circuit matters: `base` is dereferenced and the numbers are moved only when each
  // required member is there.
  if (!well_formed || !ECURVE_set_explicit(curve.get(), std::move(numbers), base->contents)) {
    return fail_params(Reason::nested_asn1_error);
  }
  return curve;
}

Der write_explicit_params(const ECGOST& key) {
  const ECURVE& curve = *key.curve();
  std::vector<Der> members{der_integer(explicit_version), write_field(key), write_equation(key),
                           der_point(curve.generator(), key.point_form), der_integer(curve.q())};
  if (curve.has_cofactor()) members.push_back(der_integer(curve.cofactor()));
  return der_sequence(members);
}

/// What the parameters say, before it is given to a key.
struct Parameters {
  ParameterMode mode;
  Shared<ECURVE> curve;

  // Hands the curve over, so it can be called once. `mode` stays readable afterwards.
  void move_to(ECGOST& key) {
    // With the same curve `set_curve` is skipped, because it would drop a prepared nonce for
    // nothing.
    if (curve.get() != key.curve()) key.set_curve(std::move(curve));
    key.parameter_mode = mode;
    // Explicit parameters set the key's version to 1, even over the one that `read_private_key`
    // has just stored.
    if (mode == ParameterMode::explicit_values) key.version = explicit_version;
  }
};

/// A name must never label the values of another curve.
Shared<ECURVE> curve_called(Nid nid, ECURVE* present) {
  // Undefined names do not match each other: two curves without a name need not be the same. For a
  // new name the result carries the name alone, and its values have to be looked up later.
  if (nid != Nid::undef && nid == present->nid) return share(present);
  Shared<ECURVE> curve{ECURVE_new(CoordinateType::projective)};
  curve->nid = nid;
  return curve;
}

// The next tag decides: NULL keeps the present curve, an object identifier names one, and anything
// else is read as explicit values. The key itself is not touched here.
std::optional<Parameters> read_parameters(BerReader& reader, ECURVE* present) {
  if (reader.next_is(tag::null)) {
    if (!read_null(reader)) return fail_params(Reason::nested_asn1_error);
    return Parameters{ParameterMode::null, share(present)};
  }
  if (reader.next_is(tag::object_identifier)) {
    const auto nid = read_oid(reader);
    if (!nid) return fail_params(Reason::nested_asn1_error);
    return Parameters{ParameterMode::named_curve, curve_called(*nid, present)};
  }
  Owned<ECURVE> curve = read_explicit_curve(reader);
  // `read_explicit_curve` has left its own entry, so none is added.
  if (!curve) return std::nullopt;
  return Parameters{ParameterMode::explicit_values, std::move(curve)};
}

bool read_params(BerReader& reader, ECGOST& key) {
  auto parameters = read_parameters(reader, key.curve());
  if (parameters) parameters->move_to(key);
  return parameters.has_value();
}

Der write_params(const ECGOST& key) {
  if (key.parameter_mode == ParameterMode::null) return der_null();
  Der name = key.parameter_mode == ParameterMode::named_curve ? der_oid(name_of(*key.curve())) : Der{};
  // `der_oid` gives nothing for a curve without a registered name, so named mode falls back to the
  // explicit values. Explicit mode gets here with an empty name straight away.
  return name.empty() ? write_explicit_params(key) : name;
}

/// The parameters of a private key must give a curve with values: the point that follows is read on it.
std::optional<Parameters> read_loaded_parameters(BerReader& reader, ECURVE* present) {
  auto parameters = read_parameters(reader, present);
  if (!parameters) return std::nullopt;
  Shared<ECURVE>& curve = parameters->curve;
  // `curve_called` may have returned a name without values, so the built-in curve of that name
  // takes its place.
  if (parameters->mode == ParameterMode::named_curve) curve.reset(ECURVE_find_params_by_nid(curve->nid));
  // A name with no built-in curve fails here. So does NULL on a key from `ECGOST_new_null`, whose
  // present curve has no values to offer.
  if (!curve || !curve->has_values()) return std::nullopt;
  return parameters;
}

Owned<ECPOINT> read_point(BerReader& reader, ECURVE* curve) {
  const auto octets = reader.read(tag::octet_string);
  if (!octets) return nullptr;
  const ByteView bytes = octets->contents;
  return Owned<ECPOINT>{ECPOINT_bin2point(nullptr, bytes.data(), static_cast<int>(bytes.size()), curve)};
}

bool read_private_key(BerReader& reader, ECGOST& key) {
  auto members = read_sequence(reader);
  const auto version = members ? read_version(*members) : std::nullopt;
  auto parameters = version ? read_loaded_parameters(*members, key.curve()) : std::nullopt;
  // The point is read on the curve just parsed, since the key still has its old one. Each step
  // here runs only if the one before it gave a result, so the test of d below covers them all.
  const Owned<ECPOINT> Q = parameters ? read_point(*members, parameters->curve.get()) : nullptr;
  auto d = Q ? read_private_value(*members) : std::nullopt;
  if (!d || !members->at_end()) return fail_private_key(Asn1Reason::parsing);

  key.version = *version;
  // The curve has to be in place before `set_Q`, which copies the point onto the curve that the
  // key has at that moment.
  parameters->move_to(key);
  set_private_value(key, std::move(*d));
  return key.set_Q(Q.get());  // Cannot fail: a point that has just been read has Z = 1 or is at infinity.
}

Der write_public_key(const ECGOST& key) { return der_point(key.Q(), key.point_form); }

// The parameters are written out in full whatever the key's mode, so a key that is read back from
// this has `explicit_values`.
Der write_private_key(const ECGOST& key) {
  return der_sequence({der_version(key.version), write_explicit_params(key), write_public_key(key),
                       der_private_value(private_value_of(key))});
}

bool read_public_key(BerReader& reader, ECGOST& key) {
  const auto octets = reader.read(tag::octet_string);
  if (!octets) return fail_public_key(Asn1Reason::parsing);
  // The key's Q is not touched, and no check is made that the bytes are a point.
  key.encoded_point = make_buffer(octets->contents);
  return true;
}

bool read_cryptopro_params(BerReader& reader, ECGOST& key) {
  auto members = read_sequence(reader);
  const auto sets = members ? read_parameter_sets(*members, DigestSet::optional) : std::nullopt;
  // `CP_ECGOST_nid2params` puts the key on the named curve. It is tried before the three names are
  // stored, so that they do not change when it fails.
  if (!sets || !CP_ECGOST_nid2params(&key, sets->key)) return fail_params(Reason::nested_asn1_error);
  sets->give_to(key);
  key.parameter_mode = ParameterMode::named_curve;
  return true;
}

Der write_cryptopro_params(const ECGOST& key) {
  return der_parameter_sets(ParameterSets::of(key), DigestSet::optional);
}

/// Some writers strip the trailing zero bytes of the BIT STRING that holds the key. The size that it had is
/// the second octet plus two, for 04 40 and for 04 81 80 alike.
bool read_cryptopro_public_key(BerReader& reader, ECGOST& key) {
  constexpr size_t short_header_size = 2;
  const ByteView given = reader.rest();
  // 04 40 announces 2 + 0x40 = 66 bytes. 04 81 80 announces 2 + 0x81 = 131, which is right again:
  // a header of 3 and 128 of contents. Input too short for a header announces 0 and goes to the
  // ordinary reader, which reports it.
  const size_t announced = given.size() < short_header_size ? 0 : short_header_size + given[1];
  if (given.size() >= announced) return read_public_key(reader, key);

  // The buffer starts as zeros, so copying what was given puts the stripped bytes back at the end.
  Bytes filled(announced);
  std::ranges::copy(given, filled.begin());
  BerReader whole{filled};
  if (!read_public_key(whole, key)) return false;
  // The reader has to point into the caller's data again, because `filled` ends with this call.
  // With 60 bytes given of 66 announced, the padded copy is used up, min(60, 66) = 60, and nothing
  // of the input is left.
  reader = BerReader{given.subspan(std::min(given.size(), announced - whole.rest().size()))};
  return true;
}

Der write_cryptopro_public_key(const ECGOST& key) {
  // An empty result tells the caller that there is no point to write, or no curve to size it by.
  if (key.Q() == nullptr || !key.curve()->has_values()) return {};
  return der_octets(Owned<BUFFER>{CP_ECPOINT_point2bin(key.Q())});
}

}  // namespace

int i2d_ECGOSTparams(const ECGOST* key, uint8_t** out) { return encode(key, out, write_params); }

ECGOST* d2i_ECGOSTparams(ECGOST** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_params);
}

// Ignores `parameter_mode`, unlike `i2d_ECGOSTparams`, which may write a name or NULL.
int i2d_ECGOSTparams_explicit(const ECGOST* key, uint8_t** out) {
  return encode(key, out, write_explicit_params);
}

int i2d_ECGOST_FIELD_ID(const ECGOST* key, uint8_t** out) { return encode(key, out, write_field); }

int i2d_ECGOST_CURVE(const ECGOST* key, uint8_t** out) { return encode(key, out, write_equation); }

int i2d_ECGOSTPrivateKey(const ECGOST* key, uint8_t** out) { return encode(key, out, write_private_key); }

ECGOST* d2i_ECGOSTPrivateKey(ECGOST** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_private_key);
}

int i2d_ECGOSTPublicKey(const ECGOST* key, uint8_t** out) { return encode(key, out, write_public_key); }

// The result has `encoded_point` set but not Q. A new key does not even have curve values yet, so
// it cannot verify at this stage.
ECGOST* d2i_ECGOSTPublicKey(ECGOST** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_public_key);
}

int i2d_CP_ECGOSTparams(const ECGOST* key, uint8_t** out) { return encode(key, out, write_cryptopro_params); }

ECGOST* d2i_CP_ECGOSTparams(ECGOST** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_cryptopro_params);
}

int i2d_CP_ECGOSTPublicKey(const ECGOST* key, uint8_t** out) {
  return encode(key, out, write_cryptopro_public_key);
}

ECGOST* d2i_CP_ECGOSTPublicKey(ECGOST** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_cryptopro_public_key);
}

// The string holds the bare point, without a DER header, and is null when the point cannot be
// encoded.
ASN1_OCTET_STRING* ECPOINT_to_ASN1_OCTET_STRING(const ECPOINT* point, PointForm form) {
  return octet_string_of(Owned<BUFFER>{ECPOINT_point2bin(point, form)});
}

ASN1_OCTET_STRING* CP_ECPOINT_to_ASN1_OCTET_STRING(const ECPOINT* point) {
  return octet_string_of(Owned<BUFFER>{CP_ECPOINT_point2bin(point)});
}

}  // namespace tarnwell
