/*
 * Converts key records to and from their encoded public and private forms, with the key type
 * choosing the format. The writers switch on the record's type. The readers build a fresh record
 * and only after success pass it to `hand_over`, which moves the caller's input pointer and fills
 * the slot. `d2i_GOST_public_key` builds on `d2i_PublicKey`: it unwraps the value, then adds the
 * separately encoded parameters, decodes the point and validates the key.
 */
#include "gost/key/forms.h"

#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "gost/encoding/ecgost.h"
#include "gost/encoding/r3410.h"
#include "gost/key/members.h"
#include "gost/key/parameters.h"
#include "gost/key/validation.h"

namespace tarnwell {
namespace {

/// The end of both `d2i_`.
EVP_PKEY* hand_over(Owned<EVP_PKEY> read, const BerReader& reader, EVP_PKEY** slot, const uint8_t** in) {
  *in = reader.rest().data();
  // Without a slot the caller owns the result. With an empty slot, the slot and the return value
  // are the same pointer, to be freed once.
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();

  // A filled slot keeps its record, so other pointers to that record stay good and now see the new
  // key. Fields not assigned here, such as `save_parameters`, keep their earlier values.
  EVP_PKEY& record = **slot;
  record.key = std::move(read->key);
  record.type = read->type;
  record.save_type = read->save_type;
  record.source_format = read->source_format;
  return &record;
}

// Without parameters the form is a bare integer; with them it is a sequence in which y comes
// before p, q and g.
Der write_dsa_public_key(const SubgroupKey& key) {
  if (!key.has_parameters()) return der_integer(key.y);
  return der_sequence({der_integer(key.y), der_integer(key.p), der_integer(key.q), der_integer(key.g)});
}

// `write_private_form` and `read_private_form` treat every type they do not name as ECGOST, so
// their callers must ask this first. A type added here needs a case in both.
bool has_private_form(Nid type) {
  return type == Nid::rsa_encryption || type == Nid::dsa || type == Nid::r3410 || type == Nid::ecr3410;
}

int write_private_form(const EVP_PKEY* record, uint8_t** out) {
  switch (record->type) {
    case Nid::rsa_encryption: return emit(der_of(::i2d_RSAPrivateKey, key_in<RSA>(record)), out);
    case Nid::dsa: return emit(der_of(::i2d_DSAPrivateKey, key_in<DSA>(record)), out);
    case Nid::r3410: return i2d_R3410PrivateKey(key_in<GOSTS>(record), out);
    default: return i2d_ECGOSTPrivateKey(key_in<ECGOST>(record), out);
  }
}

// The case is chosen by the type that `EVP_PKEY_type` gives for the id, but the record is made
// with the id as it was passed.
Owned<EVP_PKEY> read_private_form(Nid nid, BerReader& reader) {
  switch (EVP_PKEY_type(nid)) {
    case Nid::rsa_encryption: return make_key_record(nid, Owned<RSA>{read_with(::d2i_RSAPrivateKey, reader)});
    case Nid::dsa: return make_key_record(nid, Owned<DSA>{read_with(::d2i_DSAPrivateKey, reader)});
    case Nid::r3410: return make_key_record(nid, Owned<GOSTS>{read_with(d2i_R3410PrivateKey, reader)});
    default: return make_key_record(nid, Owned<ECGOST>{read_with(d2i_ECGOSTPrivateKey, reader)});
  }
}

/// The public-key form inside what `d2i_GOST_public_key` is given.
std::optional<ByteView> unwrap_public_value(ByteView data) {
  BerReader whole{data};
  if (whole.next_is(tag::bit_string)) return read_bit_string(whole);

  // Without its header, a bit string starts with its count of unused bits: 00 04 40 ... becomes 04
  // 40 .... Neither an integer nor an octet string has a tag of 0, so dropping this byte cannot
  // damage a value that came without it.
  constexpr uint8_t no_unused_bits = 0;
  if (!data.empty() && data.front() == no_unused_bits) data = data.subspan(1);
  const BerReader reader{data};
  if (!reader.next_is(tag::integer) && !reader.next_is(tag::octet_string)) return std::nullopt;
  return data;
}

// Absent and null parameters are treated alike. For `ecr3410` they mean that the key gets assigned
// parameters instead of read ones, and `r3410` otherwise takes only a sequence. A type with no
// case here makes `d2i_GOST_public_key` fail.
bool read_bare_parameters(EVP_PKEY& record, ByteView parameters) {
  const ParameterForm form = form_of(parameters);
  const bool implied = form == ParameterForm::absent || form == ParameterForm::null;
  switch (record.type) {
    case Nid::r3410:
      return (implied || form == ParameterForm::sequence) && read_parameters(record, parameters);
    case Nid::ecr3410:
      return implied ? ECGOST_assign_parameters(key_in<ECGOST>(&record))
                     : read_parameters(record, parameters);
    case Nid::gost3410_94:
    case Nid::gost3410_2001: return read_parameters(record, parameters);
    default: return false;
  }
}

}  // namespace

int i2d_PublicKey(const EVP_PKEY* record, uint8_t** out) {
  const Failure fail{Lib::asn1, Asn1Function::i2d_PublicKey};
  if (record == nullptr) return fail(Reason::null_parameter);
  // The type decides, not the key structure: `r3410` and `gost3410_94` both hold a `GOSTS` but are
  // written in different forms.
  switch (record->type) {
    case Nid::rsa_encryption: return emit(der_of(::i2d_RSAPublicKey, key_in<RSA>(record)), out);
    case Nid::dsa: return emit(write_dsa_public_key(subgroup_key_in(record)), out);
    case Nid::r3410: return i2d_R3410PublicKey(key_in<GOSTS>(record), out);
    case Nid::gost3410_94: return i2d_CP_R3410PublicKey(key_in<GOSTS>(record), out);
    case Nid::ecr3410: return i2d_ECGOSTPublicKey(key_in<ECGOST>(record), out);
    case Nid::gost3410_2001:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512: return i2d_CP_ECGOSTPublicKey(key_in<ECGOST>(record), out);
    default: return fail(Asn1Reason::unsupported_public_key_type);
  }
}

EVP_PKEY* d2i_PublicKey(Nid nid, EVP_PKEY** slot, const uint8_t** in, long length) {
  const Failure fail{Lib::asn1, Asn1Function::d2i_PublicKey};
  Owned<EVP_PKEY> record = blank_record(nid);
  if (!record) return fail(Asn1Reason::unknown_public_key_type);

  BerReader reader = reader_at(in, length);
  // Empty input is a failure. Bytes after the value are not: `hand_over` leaves `*in` pointing at
  // them.
  if (reader.at_end() || !read_public_value(*record, reader)) return fail(Lib::asn1);
  return hand_over(std::move(record), reader, slot, in);
}

int i2d_PrivateKey(const EVP_PKEY* record, uint8_t** out) {
  const Failure fail{Lib::asn1, Asn1Function::i2d_PrivateKey};
  if (record == nullptr) return fail(Reason::null_parameter);
  if (!has_private_form(record->type)) return fail(Asn1Reason::unsupported_public_key_type);

  // A record without a private value gives 0 here, and so ends in the same error as a failed
  // write.
  const int length = has_private_value(record) ? write_private_form(record, out) : 0;
  if (length == 0) return fail(Reason::internal_error);
  return length;
}

EVP_PKEY* d2i_PrivateKey(Nid nid, EVP_PKEY** slot, const uint8_t** in, long length) {
  const Failure fail{Lib::asn1, Asn1Function::d2i_PrivateKey};
  if (!has_private_form(EVP_PKEY_type(nid))) return fail(Asn1Reason::unknown_public_key_type);

  BerReader reader = reader_at(in, length);
  Owned<EVP_PKEY> record = reader.at_end() ? nullptr : read_private_form(nid, reader);
  if (!record) return fail(Lib::asn1);
  // Set before `hand_over`, which copies it into a record that the slot already holds.
  record->source_format = SourceFormat::own_form;
  return hand_over(std::move(record), reader, slot, in);
}

EVP_PKEY* d2i_GOST_public_key(Nid nid, const uint8_t* parameters, int parameters_length, const uint8_t* data,
                              int length) {
  const Failure fail{Lib::asn1, Asn1Function::d2i_GOST_public_key};
  const std::optional<ByteView> value = unwrap_public_value(reader_at(&data, length).rest());
  if (!value) return fail(Reason::internal_error, Reason::internal_error);

  const uint8_t* in = value->data();
  // The null slot makes this a new record, owned here and freed on each failure below. `in` is a
  // local copy, so the caller's pointer does not move.
  Owned<EVP_PKEY> record{d2i_PublicKey(nid, nullptr, &in, std::ssize(*value))};
  // The order matters: the type must be the requested one before parameters are read for it, and
  // the point is decoded and the key validated only once the parameters are in place.
  if (!record || record->type != nid ||
      !read_bare_parameters(*record, reader_at(&parameters, parameters_length).rest()) ||
      !decode_point(*record) || !EVP_PKEY_is_pubkey_valid(record.get(), true)) {
    return fail(Reason::internal_error, Reason::internal_error);
  }
  return record.release();
}

}  // namespace tarnwell
