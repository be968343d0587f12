// Error codes of Lib::asn1: the DER codecs.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_ASN1_FUNCTIONS(X)                      \
  X(100, d2i_SIGNING_CERT, nullptr)                     \
  X(100, d2i_TIME_STAMP_REQ, nullptr)                   \
  X(101, b2i_ASN1_INTEGER, nullptr)                     \
  X(101, TIME_STAMP_REQ_new, nullptr)                   \
  X(102, d2i_ESS_CERT_ID, nullptr)                      \
  X(102, d2i_MESSAGE_IMPRINT, nullptr)                  \
  X(103, MESSAGE_IMPRINT_new, nullptr)                  \
  X(104, d2i_ISSUER_SERIAL, nullptr)                    \
  X(104, d2i_TIME_STAMP_RESP, nullptr)                  \
  X(105, TIME_STAMP_RESP_new, nullptr)                  \
  X(106, d2i_PKI_STATUS_INFO, nullptr)                  \
  X(107, ASN1_d2i_bio)                                  \
  X(107, PKI_STATUS_INFO_new, nullptr)                  \
  X(108, d2i_TST_INFO, nullptr)                         \
  X(109, TST_INFO_new, nullptr)                         \
  X(110, d2i_ACCURACY, nullptr)                         \
  X(111, ASN1_i2d_bio)                                  \
  X(111, ACCURACY_new, nullptr)                         \
  X(114, ASN1_sign)                                     \
  X(117, ASN1_TYPE_get_octetstring_oid, nullptr)        \
  X(133, asn1_null, nullptr)                            \
  X(145, d2i_PKCS7)                                     \
  X(146, d2i_PublicKey)                                 \
  X(151, d2i_PKCS7_RECIP_INFO)                          \
  X(154, d2i_PrivateKey)                                \
  X(156, d2i_GOST_public_key, nullptr)                  \
  X(160, d2i_X509_ALGOR)                                \
  X(169, BIOMETRIC_DATA_new, nullptr)                   \
  X(170, d2i_BIOMETRIC_DATA, nullptr)                   \
  X(179, d2i_ISSUER_SIGN_TOOL, nullptr)                 \
  X(180, i2d_PrivateKey)                                \
  X(181, i2d_PublicKey)                                 \
  X(197, PKCS7_new)                                     \
  X(198, PKCS7_RECIP_INFO_new)                          \
  X(200, X942_OTHER_INFO_new)                           \
  X(201, X942_KEY_SPECIFIC_INFO_new)                    \
  X(222, d2i_R3410params, "D2I_R3410PARAMS")            \
  X(223, d2i_R3410PrivateKey, "D2I_R3410PRIVATEKEY")    \
  X(224, d2i_R3410PublicKey, "D2I_R3410PUBLICKEY")      \
  X(225, i2d_R3410params, "I2D_R3410PARAMS")            \
  X(227, i2d_R3410PublicKey, "I2D_R3410PUBLICKEY")      \
  X(232, GOSTS_GetPrivateKey, nullptr)                  \
  X(233, GOSTS_GetParameters, nullptr)                  \
  X(235, d2i_FORM_SIGN, nullptr)                        \
  X(237, d2i_ECGOST_CURVE, nullptr)                     \
  X(238, d2i_ECGOST_FIELD_ID, nullptr)                  \
  X(238, d2i_AUTHORITY_KEYID_old, nullptr)              \
  X(240, d2i_ECGOSTparams, "D2I_ECGOSTPARAMS")          \
  X(241, d2i_ECGOSTPrivateKey, "D2I_ECGOSTPRIVATEKEY")  \
  X(242, d2i_ECGOSTPublicKey, "D2I_ECGOSTPUBLICKEY")    \
  X(247, d2i_POLICY_MAPPING, nullptr)                   \
  X(248, d2i_POLICY_CONSTRAINTS, nullptr)               \
  X(250, NAME_CONSTRAINTS_new, nullptr)                 \
  X(251, d2i_NAME_CONSTRAINTS, nullptr)                 \
  X(252, GENERAL_SUBTREE_new, nullptr)                  \
  X(253, d2i_GENERAL_SUBTREE, nullptr)                  \
  X(254, d2i_ACCESS_DESCRIPTION, nullptr)               \
  X(255, ACCESS_DESCRIPTION_new, nullptr)               \
  X(256, d2i_CRMF_CERT_TEMPLATE, nullptr)               \
  X(258, d2i_CRMF_VAL, nullptr)                         \
  X(260, d2i_CRMF_CERT_REQUEST, nullptr)                \
  X(262, d2i_CRMF_CTRL_OLD_CERT, nullptr)               \
  X(264, d2i_CRMF_CONTROL, nullptr)                     \
  X(266, d2i_CRMF_CERT_REQ_MSG, nullptr)                \
  X(268, d2i_ATTRIBUTE_TYPE_AND_VALUE, nullptr)         \
  X(270, d2i_CRMF_POPOSIGNINGKEY, nullptr)              \
  X(272, d2i_CMP_PKI_DATA, nullptr)                     \
  X(274, d2i_CMP_TAGGED_ATTRIBUTE, nullptr)             \
  X(276, d2i_ISSUING_DIST_POINT, nullptr)               \
  X(276, d2i_CMP_TAGGED_REQUEST, nullptr)               \
  X(278, d2i_CMP_TAGGED_CERTIFICATION_REQUEST, nullptr) \
  X(280, PKCS5_pbe_set)                                 \
  X(280, d2i_CMP_TAGGED_CONTENT_INFO, nullptr)          \
  X(281, PKCS5_pbe2_set)                                \
  X(282, d2i_CMP_OTHER_MSG, nullptr)                    \
  X(284, d2i_CMP_REVOKE_REQUEST, nullptr)               \
  X(286, d2i_CMP_STATUS_INFO, nullptr)                  \
  X(288, d2i_CMP_PEND_INFO, nullptr)                    \
  X(290, ASN1_verify)                                   \
  X(290, d2i_CMP_RESPONSE_BODY, nullptr)                \
  X(291, d2i_X509, nullptr)                             \
  X(292, d2i_X509_CINF, nullptr)                        \
  X(292, d2i_CMP_ADD_EXTENSIONS, nullptr)               \
  X(293, d2i_X509_CRL, nullptr)                         \
  X(294, d2i_X509_CRL_INFO, nullptr)                    \
  X(295, d2i_X509_REVOKED, nullptr)                     \
  X(296, d2i_X509_REQ, nullptr)                         \
  X(297, d2i_X509_REQ_INFO, nullptr)                    \
  X(298, d2i_NETSCAPE_SPKI, nullptr)                    \
  X(299, d2i_NETSCAPE_SPKAC, nullptr)                   \
  X(299, PKCS7_CP_ENCRYPTED_KEY_new, nullptr)           \
  X(300, d2i_PKCS7_CP_ENCRYPTED_KEY, nullptr)           \
  X(301, PKCS7_CP_TRANSPORT_PARAMS_new, nullptr)        \
  X(302, d2i_PKCS7_CP_TRANSPORT_PARAMS, nullptr)        \
  X(303, PKCS7_CP_KEY_TRANSPORT_new, nullptr)           \
  X(304, d2i_PKCS7_CP_KEY_TRANSPORT, nullptr)           \
  X(305, TLS_CP_KEY_TRANSPORT_new, nullptr)             \
  X(306, d2i_TLS_CP_KEY_TRANSPORT, nullptr)
TARNWELL_ERROR_CODES(Asn1Function, TARNWELL_ASN1_FUNCTIONS);

#define TARNWELL_ASN1_REASONS(X)                                       \
  X(103, bad_pkcs7_content, "bad pkcs7 content")                       \
  X(104, bad_pkcs7_type, "bad pkcs7 type")                             \
  X(106, bad_type, "bad type")                                         \
  X(110, data_is_wrong, "data is wrong")                               \
  X(115, error_setting_cipher_params, "error setting cipher params")   \
  X(116, wrong_value_type, nullptr)                                    \
  X(135, not_enough_data, "not enough data")                           \
  X(136, odd_number_of_chars, "odd number of chars")                   \
  X(137, parsing, "parsing")                                           \
  X(140, short_line, "short line")                                     \
  X(150, unknown_public_key_type, "unknown public key type")           \
  X(153, unsupported_public_key_type, "unsupported public key type")   \
  X(200, wrong_public_key_type, "wrong public key type")               \
  X(220, invalid_bit_string_bits_left, "invalid bit string bits left") \
  X(231, signature_algorithm_mismatch, "signature algorithm mismatch")
TARNWELL_ERROR_CODES(Asn1Reason, TARNWELL_ASN1_REASONS);

inline void ERR_load_ASN1_strings() { ERR_load_strings(Lib::asn1, Asn1Function_texts, Asn1Reason_texts); }

}  // namespace tarnwell
