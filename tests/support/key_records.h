// Key records of every type, and their encodings in hexadecimal.
#pragma once

#include "frame/object/registry.h"
#include "gost/encoding/ecgost.h"
#include "gost/key/forms.h"
#include "gost/key/pkcs8.h"
#include "gost/key/public_key_info.h"
#include "gost/r3410/parameters.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {

/// That of every GOST sample key, big-endian.
inline const std::string sample_private_value =
    "1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100";

inline std::string oid(int nid) { return tlv("06", to_hex(oid_of(Nid{nid}))); }

/// What `openssl <arguments>` makes of the input; both are in hexadecimal.
inline std::string openssl(const std::string& arguments, const std::string& input = {}) {
  return to_hex(bytes_of(output_of("openssl " + arguments, text_of(from_hex(input)))));
}

/// `d` is big-endian.
inline Owned<EVP_PKEY> elliptic_record(int type, int curve, int digest_set,
                                       const std::string& d = sample_private_value) {
  Owned<ECGOST> key{ECGOST_new(Owned<ECURVE>{ECURVE_find_params_by_nid(Nid{curve})}.get())};
  key->param_nid = Nid{curve};
  key->hash_param_nid = Nid{digest_set};
  key->d.reset(new MaskedNumber{from_hex(d)});
  EXPECT_EQ(ECGOST_generate_pubkey(key.get()), 1);
  return make_key_record(Nid{type}, std::move(key));
}

/// A key pair of one of the six GOST types, the same each time.
inline Owned<EVP_PKEY> gost_record(int type) {
  if (type == 389) return elliptic_record(type, 407, 392);
  if (is_held_in<ECGOST>(Nid{type})) return elliptic_record(type, 283, type == 388 ? 391 : 275);

  Owned<GOSTS> key{GOSTS_new()};
  key->x.reset(new MaskedNumber{from_hex(sample_private_value)});
  EXPECT_EQ((type == 177 ? R3410_assign_parameters : CP_R3410_assign_parameters)(key.get()), 1);
  EXPECT_EQ(R3410_generate_pubkey(key.get()), 1);
  return make_key_record(Nid{type}, std::move(key));
}

/// The PKCS #8 of a fresh RSA (6) or DSA (116) key, by OpenSSL.
inline std::string standard_pkcs8(int type) {
  const std::string generate = type == 6 ? "genrsa 1024" : "dsaparam -genkey -noout 1024 2>/dev/null";
  return openssl(generate + " | openssl pkcs8 -topk8 -nocrypt -outform DER");
}

// Each of these four gives an empty result on failure.

inline std::string pkcs8_of(EVP_PKEY* key) {
  return encoded(i2d_PKCS8_PRIV_KEY_INFO, Owned<PKCS8_PRIV_KEY_INFO>{EVP_PKEY2PKCS8(key)}.get());
}

inline Owned<EVP_PKEY> key_in_pkcs8(const std::string& hex) {
  return Owned<EVP_PKEY>{EVP_PKCS82PKEY(decoded(d2i_PKCS8_PRIV_KEY_INFO, hex).get())};
}

inline std::string public_info_of(EVP_PKEY* key) {
  X509_PUBKEY* info = nullptr;
  X509_PUBKEY_set(&info, key);
  return encoded(i2d_X509_PUBKEY, Owned<X509_PUBKEY>{info}.get());
}

inline Owned<EVP_PKEY> key_in_public_info(const std::string& hex) {
  return Owned<EVP_PKEY>{X509_PUBKEY_get(decoded(d2i_X509_PUBKEY, hex).get())};
}

/// Of any type that has encodings.
inline Owned<EVP_PKEY> sample_record(int type) {
  return is_gost_type(Nid{type}) ? gost_record(type) : key_in_pkcs8(standard_pkcs8(type));
}

}  // namespace tarnwell
