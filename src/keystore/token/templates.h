// The templates from which objects on a token are searched for and made.
#pragma once

#include <optional>

#include "frame/object/nid.h"
#include "keystore/token/attributes.h"

namespace tarnwell {

inline constexpr char private_key_label[] = "Private Key";
inline constexpr char public_key_label[] = "Public Key";
inline constexpr char certificate_label[] = "Certificate";

/// The labels of a pair that has been generated and has no id yet.
inline constexpr char temporary_private_key_label[] = "Temporary private key object";
inline constexpr char temporary_public_key_label[] = "Temporary public key object";

/// Values of `CKA_CERTIFICATE_CATEGORY`.
inline constexpr CK_ULONG user_category = 1;
inline constexpr CK_ULONG authority_category = 2;

/// For searches: all that the token stores of that kind.
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_private_key();
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_public_key();
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_certificate();

/// The data objects that hold the parts of a PSE.
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_pse_object();

enum class KeyTemplate {
  object = 0,      ///< For `C_CreateObject`: with class, key type and the standard label.
  generation = 1,  ///< For `C_GenerateKeyPair`: with the temporary label and, if public, default parameters.
};

/// `algorithm` is GOST R 34.10-2001, or GOST R 34.10-2012 of either size; any other fails.
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_public_key_template(Nid algorithm, KeyTemplate form);
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_private_key_template(Nid algorithm, KeyTemplate form);

/// Sets `CKA_GOSTR3410_PARAMS`. Gives 0, and no entry, for a parameter set that tokens are not asked for, as
/// TC26's 256-bit sets B, C and D are not.
int PKCS11_ATTRIBUTES_set_ecgost_3410_params(PKCS11_ATTRIBUTES* list, Nid parameter_set);

/// A derived and an unwrapped key: both are GOST 28147-89 session keys whose value can be read.
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_ecgost_kek_template();
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_ecgost_cek_template();

}  // namespace tarnwell
