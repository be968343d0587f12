/*
 * Decodes and encodes parameters and public values by key type. Reading goes from `blank_record`
 * through `read_parameters` and `read_public_value` to `decode_point`, which comes last because
 * the octets of an elliptic point cannot be decoded until the curve is set. Readers report failure
 * as false, writers as an empty `Der`, which is not the same as an encoded NULL.
 */
#include "gost/key/members.h"

#include "frame/base/lock.h"
#include "gost/curve/built_in.h"
#include "gost/encoding/ecgost.h"
#include "gost/encoding/r3410.h"
#include "gost/key/forms.h"
#include "gost/key/parameters.h"
#include "gost/r3410/parameters.h"

namespace tarnwell {
namespace {

/// Reads p, q and g, which end both Dss-Parms and the SEQUENCE form of a public key.
bool read_dsa_numbers(DSA& key, BerReader& members) {
  // Separate statements fix the order of the reads; as arguments of one call they could run in any
  // order.
  Owned<BIGNUM> p = read_integer(members);
  Owned<BIGNUM> q = read_integer(members);
  Owned<BIGNUM> g = read_integer(members);
  if (!p || !q || !g || !members.at_end()) return false;
  set_dsa_parameters(key, std::move(p), std::move(q), std::move(g));
  return true;
}

bool read_dsa_public_value(DSA& key, BerReader& reader) {
  auto members = read_sequence(reader);
  // A bare INTEGER is y alone: 02 01 05 gives 5 and leaves the parameters as they were. In a
  // SEQUENCE, p, q and g must follow y and end it.
  Owned<BIGNUM> y = read_integer(members ? *members : reader);
  if (!y || (members && !read_dsa_numbers(key, *members))) return false;
  return ::DSA_set0_key(&key, y.release(), nullptr);
}

bool read_named_curve(ECGOST& key, BerReader& reader) {
  const auto nid = read_oid(reader);
  // A missing OID and one without a known curve both end as null here and fail.
  Shared<ECURVE> curve{nid ? ECURVE_find_params_by_nid(*nid) : nullptr};
  if (!curve) return false;
  key.set_curve(std::move(curve));
  key.parameter_mode = ParameterMode::named_curve;
  return true;
}

bool read_explicit_curve(ECGOST& key, BerReader& reader) {
  if (read_with(d2i_ECGOSTparams, reader, &key) == nullptr) return false;
  ECPOINT_get_fbw(key.curve()->generator());
  return true;
}

bool read_parameter_sequence(EVP_PKEY& record, BerReader& reader) {
  switch (record.type) {
    // RSA has no parameters, so a SEQUENCE is passed over unread.
    case Nid::rsa_encryption: return true;
    case Nid::dsa: {
      auto members = read_sequence(reader);
      return members && read_dsa_numbers(*key_in<DSA>(&record), *members);
    }
    case Nid::r3410: return read_with(d2i_R3410params, reader, key_in<GOSTS>(&record));
    case Nid::gost3410_94: return read_with(d2i_CP_R3410params, reader, key_in<GOSTS>(&record));
    case Nid::ecr3410: return read_explicit_curve(*key_in<ECGOST>(&record), reader);
    // GOST R 34.10-2001 and both 2012 types; `blank_record` makes no others that could get here.
    default: return read_with(d2i_CP_ECGOSTparams, reader, key_in<ECGOST>(&record));
  }
}

}  // namespace

// The record is made with `nid`, not `type`, so that `save_type` keeps the algorithm as given. DH
// and unknown types match no branch.
Owned<EVP_PKEY> blank_record(Nid nid) {
  const Nid type = EVP_PKEY_type(nid);
  if (is_held_in<RSA>(type)) return make_key_record(nid, Owned<RSA>{allocated(::RSA_new())});
  if (is_held_in<DSA>(type)) return make_key_record(nid, Owned<DSA>{allocated(::DSA_new())});
  if (is_held_in<GOSTS>(type)) return make_key_record(nid, Owned<GOSTS>{GOSTS_new()});
  if (is_held_in<ECGOST>(type)) return make_key_record(nid, Owned<ECGOST>{ECGOST_new_null()});
  return nullptr;
}

// Judges by the first tag alone: 05 00 is `null` and 30 00 is `sequence`. Whether the contents
// decode is left to the readers.
ParameterForm form_of(ByteView parameters) {
  const BerReader reader{parameters};
  if (reader.at_end()) return ParameterForm::absent;
  if (reader.next_is(tag::null)) return ParameterForm::null;
  if (reader.next_is(tag::object_identifier)) return ParameterForm::oid;
  return reader.next_is(tag::sequence) ? ParameterForm::sequence : ParameterForm::other;
}

bool read_parameters(EVP_PKEY& record, ByteView parameters) {
  BerReader reader{parameters};
  if (form_of(parameters) == ParameterForm::sequence) return read_parameter_sequence(record, reader);
  if (record.type == Nid::r3410) return R3410_assign_parameters(key_in<GOSTS>(&record));
  if (record.type == Nid::ecr3410) return read_named_curve(*key_in<ECGOST>(&record), reader);
  return !is_gost_type(record.type);
}

Der write_parameters(EVP_PKEY& record) {
  const GlobalLock lock{Lock::evp_pkey};  // Threads may be writing one key, which this changes.
  if (ECGOST* key = key_in<ECGOST>(&record)) {
    // The record's mode replaces the one that reading left in the key.
    key->parameter_mode = ParameterMode{record.save_parameters};
    return der_of(record.type == Nid::ecr3410 ? i2d_ECGOSTparams : i2d_CP_ECGOSTparams, key);
  }
  if (record.type == Nid::gost3410_94) return der_of(i2d_CP_R3410params, key_in<GOSTS>(&record));
  // GOST R 34.10-94 has returned by now, so a `save_parameters` of 0 drops only the parameters of
  // DSA and `Nid::r3410`.
  if (record.type == Nid::rsa_encryption || record.save_parameters == 0) return der_null();
  if (const DSA* key = key_in<DSA>(&record)) {
    return EVP_PKEY_missing_parameters(&record) ? der_null() : write_dsa_parameters(*key);
  }

  GOSTS* key = key_in<GOSTS>(&record);
  return R3410_assign_parameters(key) ? der_of(i2d_R3410params, key) : Der{};
}

Der write_dsa_parameters(const DSA& key) {
  return der_sequence(
      {der_integer(::DSA_get0_p(&key)), der_integer(::DSA_get0_q(&key)), der_integer(::DSA_get0_g(&key))});
}

bool read_public_value(EVP_PKEY& record, BerReader& reader) {
  switch (record.type) {
    case Nid::rsa_encryption:
      // libcrypto makes a new key, which replaces the blank one; the null of a failed decode makes
      // the assignment return 0.
      return EVP_PKEY_assign(&record, record.save_type, read_with(::d2i_RSAPublicKey, reader));
    case Nid::dsa: return read_dsa_public_value(*key_in<DSA>(&record), reader);
    case Nid::r3410: return read_with(d2i_R3410PublicKey, reader, key_in<GOSTS>(&record));
    case Nid::gost3410_94: return read_with(d2i_CP_R3410PublicKey, reader, key_in<GOSTS>(&record));
    case Nid::ecr3410: return read_with(d2i_ECGOSTPublicKey, reader, key_in<ECGOST>(&record));
    default: return read_with(d2i_CP_ECGOSTPublicKey, reader, key_in<ECGOST>(&record));
  }
}

bool decode_point(EVP_PKEY& record) {
  ECGOST* key = key_in<ECGOST>(&record);
  if (key == nullptr) return true;

  const auto bin2point = record.type == Nid::ecr3410 ? ECPOINT_bin2point : CP_ECPOINT_bin2point;
  // These octets come from `read_public_value` and the curve from `read_parameters`, so both must
  // have succeeded before.
  const BUFFER& octets = *key->encoded_point;
  const Owned<ECPOINT> point{bin2point(nullptr, octets.data, octets.length, key->curve())};
  return point && key->set_Q(point.get());
}

Der write_public_value(const EVP_PKEY& record) {
  // `i2d_PublicKey` would put p, q and g of a DSA key next to y.
  if (record.type == Nid::dsa || record.type == Nid::r3410) return der_integer(subgroup_key_in(&record).y);
  return der_of(i2d_PublicKey, &record);
}

std::optional<ByteView> read_bit_string(BerReader& reader) {
  const auto element = reader.read(tag::bit_string);
  // Contents 00 05 give 05, and a lone 00 gives an empty view, not a failure. The view points into
  // the reader's input, which must outlive it.
  if (!element || element->contents.empty()) return std::nullopt;
  return element->contents.subspan(1);
}

Der der_bit_string(ByteView octets) {
  if (octets.empty()) return {};
  // The vector starts as zeros, so the count of unused bits is 0: the octet 05 becomes 03 02 00
  // 05.
  Bytes contents(1 + octets.size());
  std::ranges::copy(octets, contents.begin() + 1);
  return der_element(tag::bit_string, contents);
}

}  // namespace tarnwell
