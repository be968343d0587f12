// Error codes of Lib::tsp: the time-stamp client (RFC 3161). Its DER codecs report under Lib::asn1.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Each code's text is the operation's name; the imprint decoder's keeps its historical spelling. Code 151
// names the status-strings getter too, which reports under 189, as does the one-string getter.
#define TARNWELL_TSP_FUNCTIONS(X)                                  \
  X(100, d2i_TIME_STAMP_REQ)                                       \
  X(101, TIME_STAMP_REQ_new)                                       \
  X(102, d2i_MESSAGE_IMPRINT, "d2i_MESAGE_IMPRINT")                \
  X(103, MESSAGE_IMPRINT_new)                                      \
  X(104, d2i_TIME_STAMP_RESP)                                      \
  X(105, TIME_STAMP_RESP_new)                                      \
  X(106, d2i_PKI_STATUS_INFO)                                      \
  X(107, PKI_STATUS_INFO_new)                                      \
  X(108, d2i_TST_INFO)                                             \
  X(109, TST_INFO_new)                                             \
  X(110, d2i_ACCURACY)                                             \
  X(111, ACCURACY_new)                                             \
  X(112, MESSAGE_IMPRINT_init)                                     \
  X(113, MESSAGE_IMPRINT_set)                                      \
  X(114, MESSAGE_IMPRINT_update)                                   \
  X(115, MESSAGE_IMPRINT_final)                                    \
  X(116, MESSAGE_IMPRINT_encode)                                   \
  X(117, MESSAGE_IMPRINT_decode)                                   \
  X(118, MESSAGE_IMPRINT_get_hash_algorithm)                       \
  X(119, MESSAGE_IMPRINT_get_hashed_message)                       \
  X(120, TIME_STAMP_REQ_set_message_imprint)                       \
  X(121, TIME_STAMP_REQ_set_policy)                                \
  X(122, TIME_STAMP_REQ_set_nonce)                                 \
  X(123, TIME_STAMP_REQ_set_cert_req)                              \
  X(124, TIME_STAMP_REQ_encode)                                    \
  X(125, TIME_STAMP_REQ_decode)                                    \
  X(126, TIME_STAMP_REQ_get_version)                               \
  X(137, TIME_STAMP_REQ_get_message_imprint)                       \
  X(138, TIME_STAMP_REQ_get_policy)                                \
  X(139, TIME_STAMP_REQ_get_nonce)                                 \
  X(140, TIME_STAMP_REQ_get_cert_req)                              \
  X(142, TIME_STAMP_RESP_set_status)                               \
  X(143, TIME_STAMP_RESP_add_status_string)                        \
  X(144, TIME_STAMP_RESP_set_fail_info)                            \
  X(145, TIME_STAMP_RESP_set_token)                                \
  X(146, TIME_STAMP_RESP_encode)                                   \
  X(147, TIME_STAMP_RESP_decode)                                   \
  X(148, TIME_STAMP_RESP_print_fp)                                 \
  X(149, TIME_STAMP_RESP_print)                                    \
  X(150, TIME_STAMP_RESP_get_status)                               \
  X(151, status_strings_151, "TIME_STAMP_RESP_get_status_strings") \
  X(152, TIME_STAMP_RESP_get_fail_info)                            \
  X(153, TIME_STAMP_RESP_get_token)                                \
  X(155, TIME_STAMP_TOKEN_new)                                     \
  X(156, TIME_STAMP_TOKEN_set_policy)                              \
  X(157, TIME_STAMP_TOKEN_set_message_imprint)                     \
  X(158, TIME_STAMP_TOKEN_set_serial_number)                       \
  X(159, TIME_STAMP_TOKEN_set_gen_time)                            \
  X(160, TIME_STAMP_TOKEN_set_accuracy)                            \
  X(161, TIME_STAMP_TOKEN_set_ordering)                            \
  X(162, TIME_STAMP_TOKEN_set_nonce)                               \
  X(163, TIME_STAMP_TOKEN_include_tsa)                             \
  X(164, TIME_STAMP_TOKEN_add_cert)                                \
  X(165, TIME_STAMP_TOKEN_sign)                                    \
  X(166, TIME_STAMP_TOKEN_encode)                                  \
  X(167, TIME_STAMP_TOKEN_decode)                                  \
  X(168, TIME_STAMP_TOKEN_get_version)                             \
  X(169, TIME_STAMP_TOKEN_get_policy)                              \
  X(170, TIME_STAMP_TOKEN_get_message_imprint)                     \
  X(171, TIME_STAMP_TOKEN_get_serial_number)                       \
  X(172, TIME_STAMP_TOKEN_get_gen_time)                            \
  X(173, TIME_STAMP_TOKEN_get_accuracy)                            \
  X(174, TIME_STAMP_TOKEN_get_ordering)                            \
  X(175, TIME_STAMP_TOKEN_get_nonce)                               \
  X(176, TIME_STAMP_TOKEN_get_tsa)                                 \
  X(177, TIME_STAMP_TOKEN_verify)                                  \
  X(180, VERIFY_CTX_new)                                           \
  X(181, VERIFY_CTX_add_trusted_ca)                                \
  X(182, VERIFY_CTX_add_intermediate_ca)                           \
  X(183, VERIFY_CTX_add_cert)                                      \
  X(184, VERIFY_CTX_add_crl)                                       \
  X(185, VERIFY_CTX_set_flags)                                     \
  X(186, VERIFY_CTX_get_flags)                                     \
  X(187, MESSAGE_IMPRINT_cmp)                                      \
  X(188, TIME_STAMP_REQ_use_nonce)                                 \
  X(189, TIME_STAMP_RESP_get_status_strings)                       \
  X(190, TIME_STAMP_TOKEN_set_tsa)                                 \
  X(191, TIME_STAMP_TOKEN_get_tst_info)                            \
  X(192, TIME_STAMP_TOKEN_set_tst_info)                            \
  X(200, TST_INFO_set_policy)                                      \
  X(201, TST_INFO_set_message_imprint)                             \
  X(202, TST_INFO_set_serial_number)                               \
  X(203, TST_INFO_set_gen_time)                                    \
  X(204, TST_INFO_set_accuracy)                                    \
  X(205, TST_INFO_set_ordering)                                    \
  X(206, TST_INFO_set_nonce)                                       \
  X(207, TST_INFO_add_cert)                                        \
  X(208, TST_INFO_encode)                                          \
  X(209, TST_INFO_decode)                                          \
  X(210, TST_INFO_get_version)                                     \
  X(211, TST_INFO_get_policy)                                      \
  X(212, TST_INFO_get_message_imprint)                             \
  X(213, TST_INFO_get_serial_number)                               \
  X(214, TST_INFO_get_gen_time)                                    \
  X(215, TST_INFO_get_accuracy)                                    \
  X(216, TST_INFO_get_ordering)                                    \
  X(217, TST_INFO_get_nonce)                                       \
  X(218, TST_INFO_get_tsa)                                         \
  X(219, TST_INFO_set_tsa)                                         \
  X(220, X509_check_tsa_extensions)                                \
  X(221, _add_cert)                                                \
  X(222, _add_ctl)                                                 \
  X(223, VERIFY_CTX_get_signing_cert)                              \
  X(224, TOKEN_VERIFY_RESULTS_new)                                 \
  X(225, CERT_VERIFY_RESULTS_new)
// A row without a third argument takes its identifier as its text. Two rows need one: 102, whose
// text is spelled unlike the identifier, and 151, whose text is the same as that of 189. An
// enumeration cannot declare one name twice, so 151 has to go by status_strings_151. The numbers
// have gaps, with 126 followed by 137, 140 by 142, 153 by 155, 177 by 180 and 192 by 200, so a
// number cannot be worked out from the position of its row and has to be written out.
TARNWELL_ERROR_CODES(TspFunction, TARNWELL_TSP_FUNCTIONS);

// These numbers are counted apart from the function numbers and overlap them: 125 is missing_nonce
// here and TIME_STAMP_REQ_decode among the functions. An entry holds both in separate fields. A
// Failure built from Lib::tsp and TspFunction::TIME_STAMP_TOKEN_verify, then called with
// TspReason::missing_nonce, pushes function 177 with reason 125. Unlike the function rows, each
// reason row spells out its text, since the identifier would otherwise be used, underscores
// included. The text can also be worded differently, as in 111, where time_stamp_purpose_not_found
// reads "timeStamp key purpose not found".
#define TARNWELL_TSP_REASONS(X)                                                          \
  X(100, missing_parameter, "missing parameter")                                         \
  X(101, unknown_digest_algorithm, "unknown digest algorithm")                           \
  X(102, illegal_state, "illegal state")                                                 \
  X(103, invalid_digest_length, "invalid digest length")                                 \
  X(104, missing_token, "missing token")                                                 \
  X(105, unexpected_token, "unexpected token")                                           \
  X(106, unsupported_name_type, "unsupported name type")                                 \
  X(107, missing_extended_key_usage, "missing extendedKeyUsage extension")               \
  X(108, non_critical_extension, "non critical extension")                               \
  X(109, non_critical_extended_key_usage, "non critical extendedKeyUsage extension")     \
  X(110, not_only_one_key_purpose, "not only one key purpose")                           \
  X(111, time_stamp_purpose_not_found, "timeStamp key purpose not found")                \
  X(112, invalid_token_content_type, "invalid token content type")                       \
  X(113, invalid_token_content, "invalid token content")                                 \
  X(114, token_verification_failed, "token verification failed")                         \
  X(115, token_not_signed, "token not signed")                                           \
  X(116, too_many_signatures, "too many signatures")                                     \
  X(117, invalid_signature, "invalid signature")                                         \
  X(118, invalid_certificate, "invalid certificate")                                     \
  X(119, missing_signing_certificate_attribute, "missing signing certificate attribute") \
  X(120, invalid_token_version, "invalid token version")                                 \
  X(121, invalid_tsa_name, "invalid TSA name")                                           \
  X(122, missing_policy, "missing policy")                                               \
  X(123, invalid_policy, "invalid policy")                                               \
  X(124, invalid_message_imprint, "invalid message imprint")                             \
  X(125, missing_nonce, "missing nonce")                                                 \
  X(126, invalid_nonce, "invalid nonce")                                                 \
  X(127, invalid_parameter, "invalid parameter")
// A reason number has a meaning only together with its library: 116 is too_many_signatures here,
// key_values_mismatch in X509Reason and invalid_null_value in X509V3Reason. Failure receives the
// library and the codes as separate arguments and accepts a code from any error table, so the
// caller has to pair TspReason with Lib::tsp. Some reasons come in pairs that keep an absent value
// apart from a wrong one, such as 122 and 123 for the policy or 125 and 126 for the nonce; a new
// check should keep that distinction.
TARNWELL_ERROR_CODES(TspReason, TARNWELL_TSP_REASONS);

}  // namespace tarnwell
