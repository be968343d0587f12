#include "keystore/key/parameters.h"

#include "frame/encoding/rendering.h"
#include "gost/key/parameters.h"
#include "gost/key/print.h"
#include "gost/pem/buffer.h"
#include "gost/pem/gost_keys.h"
#include "gost/r3410/parameters.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::cadb, CadbFunction::PKEY_PARAMS_read_buffer};
constexpr Failure fail_making{Lib::cadb, CadbFunction::PKEY_PARAMS_generate};

/// What differs between the three families.
template <class Key>
struct Family {
  Nid type;
  const char* label;
  Decoder<Key> d2i;
  Encoder<Key> i2d;
  int (*print)(BIO* stream, const Key* key);
  CadbFunction read_bio;
  CadbFunction read_buffer;
};

constexpr Family<DSA> dsa_params_meth{Nid::dsa,
                                      pem_label::dsa_parameters,
                                      ::d2i_DSAparams,
                                      ::i2d_DSAparams,
                                      ::DSAparams_print,
                                      CadbFunction::DSA_PARAMS_read_bio,
                                      CadbFunction::DSA_PARAMS_read_buffer};

constexpr Family<GOSTS> r3410_params_meth{Nid::r3410,
                                          pem_label::r3410_parameters,
                                          d2i_R3410params,
                                          i2d_R3410params,
                                          R3410params_print,
                                          CadbFunction::R3410_PARAMS_read_bio,
                                          CadbFunction::R3410_PARAMS_read_buffer};

constexpr Family<ECGOST> ecgost_params_meth{Nid::ecr3410,
                                            pem_label::ecgost_parameters,
                                            d2i_ECGOSTparams,
                                            i2d_ECGOSTparams_explicit,
                                            ECGOSTparams_print,
                                            CadbFunction::ECGOST_PARAMS_read_bio,
                                            CadbFunction::ECGOST_PARAMS_read_buffer};

/// Runs `body` with the family of that type.
template <class Body>
auto with_family(Nid type, const Failure& fail, Body body) -> decltype(body(dsa_params_meth)) {
  switch (type) {
    case Nid::dsa: return body(dsa_params_meth);
    case Nid::r3410: return body(r3410_params_meth);
    case Nid::ecr3410: return body(ecgost_params_meth);
    default: return fail(CadbReason::unknown_algorithm);
  }
}

PKEY_PARAMS* describe(Nid type, const BIGNUM* p) {
  return new PKEY_PARAMS{type, p == nullptr ? 0 : ::BN_num_bits(p), nullptr};
}

/// Null for a null key.
template <class Key>
Owned<PKEY_PARAMS> make_parameters(Nid type, Owned<Key> key) {
  Owned<EVP_PKEY> record = make_key_record(type, std::move(key));
  if (!record) return nullptr;
  return Owned<PKEY_PARAMS>{new PKEY_PARAMS{type, EVP_PKEY_bits(record.get()), std::move(record)}};
}

/// The decoder gives a named curve no values, and without them it could be neither written nor used.
bool load_curve(ECGOST& key) {
  if (key.curve()->has_values()) return true;
  Shared<ECURVE> curve{ECURVE_find_params_by_nid(key.curve()->nid)};
  if (curve) key.set_curve(curve);
  return curve != nullptr;
}

template <class Key>
Owned<Key> read_bio(const Family<Key>& family, Format format, BIO* stream) {
  const Failure fail{Lib::cadb, family.read_bio};
  if (format != Format::der && format != Format::pem) return fail(CadbReason::invalid_encode_type, Lib::cadb);

  Owned<Key> key{format == Format::der
                     ? ASN1_d2i_bio(family.d2i, stream, nullptr)
                     : PEM_ASN1_read_bio(family.d2i, family.label, stream, nullptr, nullptr, nullptr)};
  if (!key) return fail(Lib::cadb);
  if constexpr (std::same_as<Key, ECGOST>) {
    if (!load_curve(*key)) return fail(Lib::cadb);
  }
  return key;
}

template <class Key>
Owned<PKEY_PARAMS> read_buffer(const Family<Key>& family, Format format, const void* bytes, int length) {
  const Failure fail{Lib::cadb, family.read_buffer};
  if (bytes == nullptr) return nullptr;
  if (length <= 0) return fail(Lib::cadb);

  const auto read_as = [&](Format tried) {
    return read_bio(family, tried, stream_of(bytes_at(bytes, length)).get());
  };
  Owned<Key> key = read_as(format == Format::detect ? Format::der : format);
  if (!key && format == Format::detect) {
    ERR_clear_error();
    key = read_as(Format::pem);
    if (!key) fail(CadbReason::invalid_encode_type);
  }
  if (!key) return fail(Lib::cadb);
  return make_parameters(family.type, std::move(key));
}

Owned<PKEY_PARAMS> read_family(Nid type, Format format, const void* bytes, int length) {
  return with_family(type, fail_reading,
                     [&](const auto& family) { return read_buffer(family, format, bytes, length); });
}

Owned<PKEY_PARAMS> read_any_family(Format format, const void* bytes, int length) {
  for (const Nid type : {Nid::r3410, Nid::ecr3410, Nid::dsa}) {
    if (Owned<PKEY_PARAMS> parameters = read_family(type, format, bytes, length)) return parameters;
    ERR_clear_error();
  }
  return fail_reading(CadbReason::unknown_algorithm);
}

template <class Key>
BUFFER* write(const Family<Key>& family, const EVP_PKEY& record, Format format) {
  const Key* key = key_in<Key>(&record);
  if (format == Format::pem) return x2pem(key, family.i2d, family.label);
  return format == Format::text ? x2text(key, family.print) : x2der(key, family.i2d);
}

template <class Key>
Owned<Key> copy_parameters(const Family<Key>& family, const EVP_PKEY& record) {
  return Owned<Key>{decode_der(family.d2i, nullptr, der_of(family.i2d, key_in<Key>(&record)))};
}

/// The curve is shared, and so keeps its name as well as its values.
Owned<ECGOST> copy_parameters(const Family<ECGOST>& /*family*/, const EVP_PKEY& record) {
  const ECGOST* key = key_in<ECGOST>(&record);
  if (key == nullptr || !key->curve()->has_values()) return nullptr;
  Owned<ECGOST> copy{new ECGOST{share(key->curve())}};
  copy->parameter_mode = key->parameter_mode;
  return copy;
}

Owned<DSA> default_dsa_parameters() {
  Owned<DSA> key{allocated(::DSA_new())};
  set_dsa_parameters(*key, number_from_be(dsa_p_parameter), number_from_be(dsa_q_parameter),
                     number_from_be(dsa_g_parameter));
  return key;
}

Owned<ECGOST> default_curve_parameters() {
  Owned<ECGOST> key{ECGOST_new_null()};
  key->parameter_mode = ParameterMode::explicit_values;
  return ECGOST_assign_parameters(key.get()) ? std::move(key) : nullptr;
}

}  // namespace

PKEY_PARAMS* PKEY_PARAMS_new() { return new PKEY_PARAMS; }

void PKEY_PARAMS_clean(PKEY_PARAMS* parameters) {
  if (parameters != nullptr) *parameters = {};
}

void PKEY_PARAMS_free(PKEY_PARAMS* parameters) { delete parameters; }

ECGOST* ECGOST_PARAMS_read_bio(Format format, BIO* stream) {
  return read_bio(ecgost_params_meth, format, stream).release();
}

GOSTS* R3410_PARAMS_read_bio(Format format, BIO* stream) {
  return read_bio(r3410_params_meth, format, stream).release();
}

DSA* DSA_PARAMS_read_bio(Format format, BIO* stream) {
  return read_bio(dsa_params_meth, format, stream).release();
}

PKEY_PARAMS* ECGOST_split(const ECGOST* key) {
  return key == nullptr ? nullptr : describe(Nid::ecr3410, key->curve()->p());
}

PKEY_PARAMS* R3410_split(const GOSTS* key) {
  return key == nullptr ? nullptr : describe(Nid::r3410, key->p.get());
}

PKEY_PARAMS* DSA_split(const DSA* key) {
  return key == nullptr ? nullptr : describe(Nid::dsa, ::DSA_get0_p(key));
}

PKEY_PARAMS* ECGOST_PARAMS_read_buffer(Format format, const void* bytes, int length) {
  return read_buffer(ecgost_params_meth, format, bytes, length).release();
}

PKEY_PARAMS* R3410_PARAMS_read_buffer(Format format, const void* bytes, int length) {
  return read_buffer(r3410_params_meth, format, bytes, length).release();
}

PKEY_PARAMS* DSA_PARAMS_read_buffer(Format format, const void* bytes, int length) {
  return read_buffer(dsa_params_meth, format, bytes, length).release();
}

PKEY_PARAMS* PKEY_PARAMS_read_buffer(Nid type, Format format, const void* bytes, int length) {
  if (bytes == nullptr) return nullptr;
  Owned<PKEY_PARAMS> parameters =
      type == Nid::undef ? read_any_family(format, bytes, length) : read_family(type, format, bytes, length);
  if (!parameters) return fail_reading(Lib::cadb);
  return parameters.release();
}

PKEY_PARAMS* PKEY_PARAMS_read(const void* bytes, int length) {
  return PKEY_PARAMS_read_buffer(Nid::undef, Format::detect, bytes, length);
}

BUFFER* PKEY_PARAMS_get(const PKEY_PARAMS* parameters, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::PKEY_PARAMS_get};
  if (parameters == nullptr || !parameters->key) return fail(Reason::internal_error, Lib::cadb);

  BUFFER* written = with_family(parameters->type, fail,
                                [&](const auto& family) { return write(family, *parameters->key, format); });
  if (written == nullptr) return fail(Lib::cadb);
  return written;
}

PKEY_PARAMS* PKEY_PARAMS_from_PKEY(const PKEY* summary) {
  if (summary == nullptr || !summary->key) return fail_reading(Reason::internal_error, Lib::cadb);

  Owned<PKEY_PARAMS> parameters = with_family(summary->type, fail_reading, [&](const auto& family) {
    return make_parameters(family.type, copy_parameters(family, *summary->key));
  });
  if (!parameters) return fail_reading(Lib::cadb);
  return parameters.release();
}

PKEY_PARAMS* PKEY_PARAMS_generate(Nid type, int bits, KeygenCallback callback) {
  if (type != Nid::dsa) return fail_making(CadbReason::unknown_algorithm, Lib::cadb);

  const LibcryptoErrorScope scope;
  Owned<DSA> key{allocated(::DSA_new())};
  if (bits <= 0 || bits > OPENSSL_DSA_MAX_MODULUS_BITS ||
      ::DSA_generate_parameters_ex(key.get(), bits, nullptr, 0, nullptr, nullptr,
                                   progress_to(callback).get()) != 1) {
    return fail_making(Lib::cadb);
  }
  Owned<PKEY_PARAMS> parameters = make_parameters(type, std::move(key));
  parameters->bits = bits;
  return parameters.release();
}

PKEY_PARAMS* PKEY_PARAMS_default(Nid type) {
  if (type != Nid::dsa && type != Nid::ecr3410) return fail_making(CadbReason::unknown_algorithm, Lib::cadb);

  Owned<PKEY_PARAMS> parameters = type == Nid::dsa ? make_parameters(type, default_dsa_parameters())
                                                   : make_parameters(type, default_curve_parameters());
  if (!parameters) return fail_making(Lib::cadb);
  return parameters.release();
}

}  // namespace tarnwell
