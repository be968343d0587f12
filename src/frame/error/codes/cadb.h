// Error codes of Lib::cadb: files, encodings, and the plain-field key, certificate and message objects.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Gives the CADB library its function and reason codes, together with the texts an error report
// can show for them. Two lists feed TARNWELL_ERROR_CODES, and the loader at the end hands the
// resulting tables to ERR_load_strings under Lib::cadb. Functions and reasons are separate series:
// 104 is BUFFER_cat as a function and file_not_found as a reason. Function numbers are not unique,
// as 115, 126, 161, 258 and 344 each stand for several names. At most one entry of such a group
// goes without nullptr, so the text of 161 comes from SPKAC_split even if token_certificate
// reported the error.
#define TARNWELL_CADB_FUNCTIONS(X)             \
  X(100, ATTRIBUTE_new)                        \
  X(101, ATTRIBUTE_add)                        \
  X(102, BUFFER_new)                           \
  X(103, BUFFER_fill)                          \
  X(104, BUFFER_cat)                           \
  X(105, x2text)                               \
  X(106, x2pem)                                \
  X(107, x2der)                                \
  X(108, PKCS10_new)                           \
  X(109, X509_NAME_split)                      \
  X(110, X509_ATTRIBUTES_split)                \
  X(111, PKCS10_split)                         \
  X(114, PKCS10_read_bio)                      \
  X(115, pem_with_password, nullptr)           \
  X(115, PKEY_get, nullptr)                    \
  X(115, CRL_get, nullptr)                     \
  X(115, PKCS10_get, nullptr)                  \
  X(116, PKCS10_read_file)                     \
  X(117, PKEY_PARAMS_new)                      \
  X(118, R3410_PARAMS_read_bio)                \
  X(119, DSA_PARAMS_read_bio)                  \
  X(120, R3410_split)                          \
  X(121, DSA_split)                            \
  X(122, R3410_PARAMS_read_buffer)             \
  X(123, DSA_PARAMS_read_buffer)               \
  X(126, copy_file_block, nullptr)             \
  X(126, PKEY_PARAMS_get, nullptr)             \
  X(127, PKEY_PARAMS_read_buffer)              \
  X(128, PKEY_PARAMS_read_file)                \
  X(129, PKEY_PARAMS_generate)                 \
  X(130, PKEY_new)                             \
  X(132, PKEY_generate)                        \
  X(133, PKCS10_read_buffer)                   \
  X(134, d2i_PrivateKey_bio)                   \
  X(135, d2i_PrivateKey_undef_bio)             \
  X(136, PKEY_read_bio)                        \
  X(137, PKEY_read_buffer)                     \
  X(138, PKEY_read_file)                       \
  X(139, PKCS10_fix_data)                      \
  X(140, add_DN_object)                        \
  X(141, add_attribute_object)                 \
  X(142, PKCS10_make)                          \
  X(143, CERT_new)                             \
  X(144, CERT_read_bio)                        \
  X(145, CERT_read_buffer)                     \
  X(147, CERT_read_file)                       \
  X(148, CERT_split)                           \
  X(149, CERT_make)                            \
  X(150, str2bn)                               \
  X(151, CRL_new)                              \
  X(152, CRL_read_bio)                         \
  X(153, CRL_read_buffer)                      \
  X(155, CRL_read_file)                        \
  X(156, CRL_split)                            \
  X(157, CRL_make)                             \
  X(158, REVOKED_new)                          \
  X(159, PKEY_split)                           \
  X(160, SPKAC_new)                            \
  X(161, SPKAC_split)                          \
  X(161, token_certificate, nullptr)           \
  X(162, SPKAC_read_buffer)                    \
  X(163, SPKAC_read_file)                      \
  X(164, PKCS10_certify)                       \
  X(165, SPKAC_certify)                        \
  X(174, SPKAC_get, nullptr)                   \
  X(203, REVOKED_list_add)                     \
  X(219, GOSTS_GetPrivateKey)                  \
  X(220, ECGOST_PARAMS_read_bio)               \
  X(221, ECGOST_split)                         \
  X(222, ECGOST_PARAMS_read_buffer)            \
  X(224, SHARED_SECRET_generate)               \
  X(225, SHARED_SECRET_get_params)             \
  X(226, SHARED_SECRET_read_params)            \
  X(227, SHARED_SECRET_get_point)              \
  X(228, SHARED_SECRET_add_point)              \
  X(229, SHARED_SECRET_get_secret)             \
  X(230, PSE31_generate)                       \
  X(231, PSE31_open)                           \
  X(232, BUFFER_write_pem)                     \
  X(233, BUFFER_read_pem)                      \
  X(234, HMAC_get)                             \
  X(235, X509_VERIFY_ERROR_new)                \
  X(236, CERT_verify)                          \
  X(237, FINGER_PRINT_get)                     \
  X(238, REQ_fix_data)                         \
  X(239, CRMF_new)                             \
  X(240, CRMF_set_subject)                     \
  X(241, CRMF_set_issuer)                      \
  X(242, CRMF_set_validity)                    \
  X(243, CRMF_set_serial)                      \
  X(244, CRMF_set_extensions)                  \
  X(245, CRMF_set_id)                          \
  X(246, CRMF_pubkey)                          \
  X(247, CRMF_split)                           \
  X(248, CRMF_read_bio)                        \
  X(249, CRMF_read_buffer)                     \
  X(250, CRMF_sign)                            \
  X(251, CMS_new)                              \
  X(252, CMS_push_CRMF)                        \
  X(253, CMS_set_trans_id)                     \
  X(254, CMS_TATTR_new)                        \
  X(255, CMS_get)                              \
  X(256, CMS_read)                             \
  X(257, CMS_split)                            \
  X(258, RESPONSE_BODY_read_bio)               \
  X(258, PKI_DATA_read_bio, nullptr)           \
  X(259, CMS_add_status_info)                  \
  X(260, CMS_STATUS_new)                       \
  X(261, CMS_add_revreq_info)                  \
  X(262, CMS_REVREQ_new)                       \
  X(263, CMS_TATTR_push)                       \
  X(264, CMS_set_octet_string)                 \
  X(265, PFX_new)                              \
  X(266, PFX_add_CERT)                         \
  X(267, PFX_add_CRL)                          \
  X(268, PFX_add_PKEY)                         \
  X(269, PFX_get)                              \
  X(270, PFX_read)                             \
  X(271, PFX_OBJ_new)                          \
  X(273, CADB_V3EXT_new)                       \
  X(274, CADB_BASIC_CONSTRAINTS_new)           \
  X(275, CADB_BASIC_CONSTRAINTS_parse)         \
  X(276, CADB_V3EXT_parse)                     \
  X(277, CADB_V3EXT_parse_extensions)          \
  X(278, CADB_AUTHORITY_KEYID_new)             \
  X(279, CADB_GENERAL_NAME_new)                \
  X(280, CADB_GENERAL_NAME_parse)              \
  X(281, CADB_PKEY_USAGE_PERIOD_new)           \
  X(282, CADB_PKEY_USAGE_PERIOD_parse)         \
  X(283, CA_F_CADB_POLICY_QUALIFIER_new)       \
  X(284, CADB_POLICY_QUALIFIER_parse)          \
  X(285, CADB_POLICY_INFO_new)                 \
  X(286, CADB_POLICY_INFO_parse)               \
  X(287, CADB_CERT_POLICIES_parse)             \
  X(288, CADB_NOTICE_REF_new)                  \
  X(289, CADB_NOTICE_REF_parse)                \
  X(290, CADB_USER_NOTICE_new)                 \
  X(291, CADB_USER_NOTICE_parse)               \
  X(292, CADB_POLICY_MAPPING_new)              \
  X(293, CADB_POLICY_MAPPING_parse)            \
  X(294, CADB_ATTRIBUTES_parse)                \
  X(295, CADB_EXT_KEY_USAGE_parse)             \
  X(296, CADB_CRL_DIST_POINT_new)              \
  X(297, CADB_CRL_DIST_POINT_parse)            \
  X(298, ASN1_TIME_parse)                      \
  X(299, CADB_ACCESS_DESCRIPTION_new)          \
  X(300, CADB_ACCESS_DESCRIPTION_parse)        \
  X(301, CADB_POLICY_CONSTRAINTS_new)          \
  X(302, CADB_POLICY_CONSTRAINTS_parse)        \
  X(303, CADB_GENERAL_SUBTREE_new)             \
  X(304, CADB_GENERAL_SUBTREE_parse)           \
  X(305, CADB_NAME_CONSTRAINTS_new)            \
  X(306, CADB_NAME_CONSTRAINTS_parse)          \
  X(307, CADB_DIST_POINT_NAME_new)             \
  X(308, CADB_DIST_POINT_NAME_parse)           \
  X(309, CADB_ISSUING_DIST_POINT_new)          \
  X(310, CADB_ISSUING_DIST_POINT_parse)        \
  X(311, CADB_OID_new)                         \
  X(312, CMP_TCERTREQ_new)                     \
  X(313, CMP_TREQ_new)                         \
  X(314, CMP_push_PKCS10)                      \
  X(315, CMP_ATTRIBUTE_new)                    \
  X(316, CMP_ATTRIBUTE_set)                    \
  X(317, CMP_ATTRIBUTE_get)                    \
  X(318, CMP_ATTRIBUTE_read)                   \
  X(319, CADB_read_file)                       \
  X(320, CADB_write_file)                      \
  X(321, CADB_erase_file)                      \
  X(322, CMS_get_signatures)                   \
  X(323, CERT_is_self_signed)                  \
  X(324, CERT_get)                             \
  X(325, CRMF_certify)                         \
  X(326, BUFFER_encrypt)                       \
  X(327, BUFFER_decrypt)                       \
  X(328, CADB_copy_file)                       \
  X(329, BUFFER_bio_read, nullptr)             \
  X(330, PSE31_finger_print)                   \
  X(331, PSE_CTX_new)                          \
  X(332, PSE_CTX_set_path)                     \
  X(333, PSE_CTX_read)                         \
  X(334, PSE_CTX_write)                        \
  X(335, PSE_CTX_generate)                     \
  X(336, PKEY_CTX_new)                         \
  X(337, CERT_CTX_new)                         \
  X(338, CRL_CTX_new)                          \
  X(339, CRL_VAL_new)                          \
  X(340, MIRK_new)                             \
  X(342, ZELT_PrivateKeyGenerate)              \
  X(343, private_key_read)                     \
  X(344, CERT_read)                            \
  X(344, X509_NAME_print_ex, nullptr)          \
  X(345, CRL_read)                             \
  X(346, ZELT_RequestNameSet)                  \
  X(347, ZELT_PKCS10RequestMakeEx)             \
  X(348, copy_out)                             \
  X(349, ZELT_PKCS10RequestGet)                \
  X(350, PKEY_CTX_set_buffer)                  \
  X(351, PKEY_CTX_set_path)                    \
  X(352, PKEY_CTX_set_passwd)                  \
  X(353, PKEY_CTX_set_passwd_callback)         \
  X(354, PKEY_CTX_set_pse)                     \
  X(355, LDAP_CTX_new)                         \
  X(356, LDAP_CTX_set_host)                    \
  X(357, BUFFER_deflate)                       \
  X(358, BUFFER_inflate)                       \
  X(359, CADB_OTHER_NAME_new)                  \
  X(360, ASN1_INTEGER_print_ex)                \
  X(361, ASN1_TIME_print_ex)                   \
  X(362, X509_ALGOR_print_ex)                  \
  X(363, PKEY_CTX_set_keygen_callback)         \
  X(364, generate_key_pair)                    \
  X(365, PKEY_CTX_generate_key_pair)           \
  X(366, PKEY_CTX_read)                        \
  X(367, private_key_write)                    \
  X(368, PKEY_CTX_write)                       \
  X(369, PKEY_CTX_set_flags)                   \
  X(370, CERT_CTX_read)                        \
  X(371, certificate_write)                    \
  X(372, CERT_CTX_write)                       \
  X(373, CERT_CTX_set_category)                \
  X(374, PKEY_CTX_set_device_callback)         \
  X(375, PKEY_CTX_set_device_userdata)         \
  X(376, CADB_make_path)                       \
  X(377, PSE_CTX_erase)                        \
  X(378, PSE_CTX_set_device_callback)          \
  X(379, PSE_CTX_set_device_userdata)          \
  X(380, CADB_BIOMETRIC_DATA_new)              \
  X(381, CADB_BIOMETRIC_DATA_parse)            \
  X(382, CADB_BIOMETRIC_INFO_parse)            \
  X(384, CADB_ISSUER_SIGN_TOOL_parse, nullptr) \
  X(385, normalised_name, nullptr)             \
  X(386, X509_NAME_get_digest, nullptr)        \
  X(388, CERT_is_private_key_valid, nullptr)
// The list goes in by name, without parentheses, so the preprocessor leaves it unexpanded until
// TARNWELL_ERROR_CODES supplies something for X. Every number is written out rather than counted,
// so removing an entry shifts none of the others: 111 is followed by 114, and 165 by 174. A new
// function needs an unused number, such as one above 388, if its errors are to be told apart by
// number. Renumbering an entry changes the meaning of numbers that were recorded earlier. This
// line has to stay above ERR_load_CA_strings, which uses CadbFunction_texts.
TARNWELL_ERROR_CODES(CadbFunction, TARNWELL_CADB_FUNCTIONS);

// Reasons spell out their text because the identifier is not the wording to show:
// spki_decode_error reads "SPKI decode error". The two key validity reasons, 130 and 131, pass
// nullptr instead, so this list holds no wording for them. Unlike the function list, no number
// occurs twice here, so a reason number leads back to one name. That holds only within this
// library: private_key_not_found is 121 here but 108 in FormReason, and 108 here is name_is_empty.
// Code that tests a reason number has to look at the library as well.
#define TARNWELL_CADB_REASONS(X)                                               \
  X(100, error_add_attribute, "error add attribute")                           \
  X(101, unprintable_attribute, "unprintable attribute")                       \
  X(102, invalid_encode_type, "invalid encode type")                           \
  X(103, unknown_algorithm, "unknown algorithm")                               \
  X(104, file_not_found, "file not found")                                     \
  X(105, invalid_character_in_string, "invalid character in string")           \
  X(106, string_is_too_short, "string is too short")                           \
  X(107, string_is_too_long, "string is too long")                             \
  X(108, name_is_empty, "name is empty")                                       \
  X(109, subject_is_empty, "subject is empty")                                 \
  X(110, issuer_is_empty, "issuer is empty")                                   \
  X(111, invalid_data, "invalid data")                                         \
  X(113, base64_decode_error, "base64 decode error")                           \
  X(114, spki_decode_error, "SPKI decode error")                               \
  X(115, duplicate_extension, "duplicate extension")                           \
  X(116, algorithm_mismatch, "algorithm mismatch")                             \
  X(121, private_key_not_found, "private key not found")                       \
  X(122, public_key_not_found, "public key not found")                         \
  X(123, invalid_pkcs10_version, "invalid PKCS10 version")                     \
  X(124, unable_to_get_public_key, "unable to get public key")                 \
  X(125, public_and_private_keys_mismatch, "public and private keys mismatch") \
  X(126, integrity_check_value_failure, "integrity check value failure")       \
  X(127, encrypted_data_expected, "encrypted data expected")                   \
  X(128, digested_data_expected, "digested data expected")                     \
  X(129, data_expected, "data expected")                                       \
  X(130, private_key_not_yet_valid, nullptr)                                   \
  X(131, private_key_no_longer_valid, nullptr)
// The separate name keeps this series apart from the function codes: CadbFunction 100 is
// ATTRIBUTE_new, while CadbReason 100 is error_add_attribute. In the list above, each line but the
// last ends in a backslash. To append an entry after 131, put a backslash on the line of 131
// first, or the new entry falls outside the macro and no longer belongs to the list.
TARNWELL_ERROR_CODES(CadbReason, TARNWELL_CADB_REASONS);

// The function table goes before the reason table, and the order matters because the numbers
// overlap: with the two exchanged, 104 would stand for "file not found" where BUFFER_cat is meant.
// The name says CA although the library and its tables say CADB, so a search for the library's own
// name misses this loader. It is inline so that several source files can include the header
// without clashing definitions at link time.
inline void ERR_load_CA_strings() { ERR_load_strings(Lib::cadb, CadbFunction_texts, CadbReason_texts); }

}  // namespace tarnwell
