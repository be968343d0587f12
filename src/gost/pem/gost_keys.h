// The own forms of GOST keys and parameters (gost/encoding/) on a stream or a stdio file, as PEM and as DER.
//
// Slots are as for each form's `d2i_`; ciphers, passwords and callbacks as in gost/pem/block.h.
#pragma once

#include "gost/encoding/ecgost.h"
#include "gost/encoding/r3410.h"
#include "gost/pem/block.h"

namespace tarnwell {

/// The calls on a stream, for one form.
template <class Key, Decoder<Key> d2i, Encoder<Key> i2d, const char* const& label>
struct StreamForm {
  // `label` is a reference to a named pointer because a string literal cannot be a template
  // argument. A block under another form's label is therefore not what this call looks for.
  static Key* read_pem(BIO* stream, Key** slot, pem_password_cb* callback, void* user_data) {
    return PEM_ASN1_read_bio(d2i, label, stream, slot, callback, user_data);
  }

  static int write_pem(BIO* stream, const Key* key, const EVP_CIPHER* cipher, const void* password,
                       int password_length, pem_password_cb* callback, void* user_data) {
    return PEM_ASN1_write_bio(i2d, label, stream, key, cipher, password, password_length, callback,
                              user_data);
  }

  // Leaves cipher, password and callback at their null defaults, which makes `write_pem_block`
  // skip encryption. The parameter forms use it, as domain parameters are not secret.
  static int write_clear_pem(BIO* stream, const Key* key) {
    return PEM_ASN1_write_bio(i2d, label, stream, key);
  }
  static Key* read_der(BIO* stream, Key** slot) { return ASN1_d2i_bio(d2i, stream, slot); }
  // DER output has no place for a password here: a private key written this way is in the clear.
  static int write_der(BIO* stream, const Key* key) { return ASN1_i2d_bio(i2d, stream, key); }
};

/// The same call with a stdio file in place of its stream.
template <auto call>
inline constexpr auto on_file =
    [](FILE* file, auto... arguments) { return call(stream_of(file).get(), arguments...); };

using R3410KeyForm =
    StreamForm<GOSTS, d2i_R3410PrivateKey, i2d_R3410PrivateKey, pem_label::r3410_private_key>;
using R3410ParametersForm = StreamForm<GOSTS, d2i_R3410params, i2d_R3410params, pem_label::r3410_parameters>;
using EcgostKeyForm =
    StreamForm<ECGOST, d2i_ECGOSTPrivateKey, i2d_ECGOSTPrivateKey, pem_label::ecgost_private_key>;
using EcgostParametersForm =
    StreamForm<ECGOST, d2i_ECGOSTparams, i2d_ECGOSTparams, pem_label::ecgost_parameters>;

// This name and those below are constant function pointers, not functions. They are called in the
// same way, but cannot be overloaded, and being `constexpr` they can serve as the argument of
// `on_file`.
inline constexpr auto PEM_read_bio_R3410PrivateKey = R3410KeyForm::read_pem;
inline constexpr auto PEM_write_bio_R3410PrivateKey = R3410KeyForm::write_pem;
inline constexpr auto d2i_R3410PrivateKey_bio = R3410KeyForm::read_der;
inline constexpr auto i2d_R3410PrivateKey_bio = R3410KeyForm::write_der;
// Keys and parameters share the type `GOSTS`, so the compiler will not notice if the two forms are
// mixed up; the label and the decoder make the difference.
inline constexpr auto PEM_read_bio_R3410params = R3410ParametersForm::read_pem;
inline constexpr auto PEM_write_bio_R3410params = R3410ParametersForm::write_clear_pem;

// The stream made from the file is a temporary that lasts until the call has returned. Arguments
// are deduced by value, so a null pointer has to be passed as `nullptr`: a plain 0 would become an
// `int` and not convert.
inline constexpr auto PEM_read_R3410PrivateKey = on_file<PEM_read_bio_R3410PrivateKey>;
inline constexpr auto PEM_write_R3410PrivateKey = on_file<PEM_write_bio_R3410PrivateKey>;
inline constexpr auto d2i_R3410PrivateKey_fp = on_file<d2i_R3410PrivateKey_bio>;
inline constexpr auto i2d_R3410PrivateKey_fp = on_file<i2d_R3410PrivateKey_bio>;
inline constexpr auto PEM_read_R3410params = on_file<PEM_read_bio_R3410params>;
// Takes just the file and the parameters, because `on_file` adds no arguments to those of the call
// it wraps.
inline constexpr auto PEM_write_R3410params = on_file<PEM_write_bio_R3410params>;

inline constexpr auto PEM_read_bio_ECGOSTPrivateKey = EcgostKeyForm::read_pem;
inline constexpr auto PEM_write_bio_ECGOSTPrivateKey = EcgostKeyForm::write_pem;
inline constexpr auto d2i_ECGOSTPrivateKey_bio = EcgostKeyForm::read_der;
inline constexpr auto i2d_ECGOSTPrivateKey_bio = EcgostKeyForm::write_der;
// Reading still takes a callback although writing offers no encryption, since `read_pem` is shared
// with the key form and accepts an encrypted block.
inline constexpr auto PEM_read_bio_ECGOSTparams = EcgostParametersForm::read_pem;
inline constexpr auto PEM_write_bio_ECGOSTparams = EcgostParametersForm::write_clear_pem;

inline constexpr auto PEM_read_ECGOSTPrivateKey = on_file<PEM_read_bio_ECGOSTPrivateKey>;
inline constexpr auto PEM_write_ECGOSTPrivateKey = on_file<PEM_write_bio_ECGOSTPrivateKey>;
inline constexpr auto d2i_ECGOSTPrivateKey_fp = on_file<d2i_ECGOSTPrivateKey_bio>;
inline constexpr auto i2d_ECGOSTPrivateKey_fp = on_file<i2d_ECGOSTPrivateKey_bio>;
inline constexpr auto PEM_read_ECGOSTparams = on_file<PEM_read_bio_ECGOSTparams>;
inline constexpr auto PEM_write_ECGOSTparams = on_file<PEM_write_bio_ECGOSTparams>;

}  // namespace tarnwell
