// Error codes of Lib::asn1: the DER codecs.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_ASN1_FUNCTIONS(X)                     \
  X(107, ASN1_d2i_bio)                                 \
  X(111, ASN1_i2d_bio)                                 \
  X(114, ASN1_sign)                                    \
  X(117, ASN1_TYPE_get_octetstring_oid, nullptr)       \
  X(145, d2i_PrivateKey)                               \
  X(146, d2i_PublicKey)                                \
  X(156, d2i_GOST_public_key, nullptr)                 \
  X(180, i2d_PrivateKey)                               \
  X(181, i2d_PublicKey)                                \
  X(222, d2i_R3410params, "D2I_R3410PARAMS")           \
  X(223, d2i_R3410PrivateKey, "D2I_R3410PRIVATEKEY")   \
  X(224, d2i_R3410PublicKey, "D2I_R3410PUBLICKEY")     \
  X(225, i2d_R3410params, "I2D_R3410PARAMS")           \
  X(227, i2d_R3410PublicKey, "I2D_R3410PUBLICKEY")     \
  X(232, GOSTS_GetPrivateKey, nullptr)                 \
  X(233, GOSTS_GetParameters, nullptr)                 \
  X(237, d2i_ECGOST_CURVE, nullptr)                    \
  X(238, d2i_ECGOST_FIELD_ID, nullptr)                 \
  X(240, d2i_ECGOSTparams, "D2I_ECGOSTPARAMS")         \
  X(241, d2i_ECGOSTPrivateKey, "D2I_ECGOSTPRIVATEKEY") \
  X(242, d2i_ECGOSTPublicKey, "D2I_ECGOSTPUBLICKEY")   \
  X(256, d2i_CRMF_CERT_TEMPLATE, nullptr)              \
  X(258, d2i_CRMF_VAL, nullptr)                        \
  X(260, d2i_CRMF_CERT_REQUEST, nullptr)               \
  X(262, d2i_CRMF_CTRL_OLD_CERT, nullptr)              \
  X(264, d2i_CRMF_CONTROL, nullptr)                    \
  X(266, d2i_CRMF_CERT_REQ_MSG, nullptr)               \
  X(268, d2i_ATTRIBUTE_TYPE_AND_VALUE, nullptr)        \
  X(270, d2i_CRMF_POPOSIGNINGKEY, nullptr)             \
  X(280, PKCS5_pbe_set)                                \
  X(281, PKCS5_pbe2_set)
TARNWELL_ERROR_CODES(Asn1Function, TARNWELL_ASN1_FUNCTIONS);

#define TARNWELL_ASN1_REASONS(X)                                     \
  X(106, bad_type, "bad type")                                       \
  X(110, data_is_wrong, "data is wrong")                             \
  X(115, error_setting_cipher_params, "error setting cipher params") \
  X(135, not_enough_data, "not enough data")                         \
  X(137, parsing, "parsing")                                         \
  X(150, unknown_public_key_type, "unknown public key type")         \
  X(153, unsupported_public_key_type, "unsupported public key type")
TARNWELL_ERROR_CODES(Asn1Reason, TARNWELL_ASN1_REASONS);

inline void ERR_load_ASN1_strings() { ERR_load_strings(Lib::asn1, Asn1Function_texts, Asn1Reason_texts); }

}  // namespace tarnwell
