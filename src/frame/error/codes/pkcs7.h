// Error codes of Lib::pkcs7: messages, and the key wraps that they use.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// A third argument fixes the printed name apart from the identifier. For 106 and 114 to 117 the
// two differ: PKCS7_dataFinal prints as PKCS7_DATASIGN, so dropping the argument would change the
// output. For 102, 103, 105, 107, 108, 112 and 113 the text equals the name, and the argument only
// keeps it steady if the identifier is renamed. Code 157 is shared by PKCS7_add_content_time_stamp
// and pkcs11_kek_test; neither has a text, so the number alone does not tell them apart.
#define TARNWELL_PKCS7_FUNCTIONS(X)                            \
  X(100, PKCS7_add_certificate)                                \
  X(101, PKCS7_add_crl)                                        \
  X(102, PKCS7_add_recipient_info, "PKCS7_add_recipient_info") \
  X(103, PKCS7_add_signer, "PKCS7_add_signer")                 \
  X(104, PKCS7_ctrl)                                           \
  X(105, PKCS7_dataInit, "PKCS7_dataInit")                     \
  X(106, PKCS7_dataFinal, "PKCS7_DATASIGN")                    \
  X(107, PKCS7_dataVerify, "PKCS7_dataVerify")                 \
  X(108, PKCS7_set_cipher, "PKCS7_set_cipher")                 \
  X(109, PKCS7_set_content)                                    \
  X(112, PKCS7_dataDecode, "PKCS7_dataDecode")                 \
  X(113, PKCS7_signatureVerify, "PKCS7_signatureVerify")       \
  X(114, PKCS7_cek_encrypt, "PKCS7_CEK_ENCRYPT")               \
  X(115, PKCS7_cek_decrypt, "PKCS7_CEK_DECRYPT")               \
  X(116, X942_kek_generate, "X942_KEK_GENERATE")               \
  X(117, PKCS7_RECIP_INFO_set, "PKCS7_RECIP_INFO_SET")         \
  X(118, CMS_rc2_wrap)                                         \
  X(119, CMS_rc2_unwrap)                                       \
  X(120, CMS_3des_wrap)                                        \
  X(121, CMS_3des_unwrap)                                      \
  X(122, CMS_gost_wrap)                                        \
  X(123, CMS_gost_unwrap)                                      \
  X(124, CMS_dummy_wrap)                                       \
  X(125, CMS_dummy_unwrap)                                     \
  X(126, CMS_new)                                              \
  X(127, CMS_set_type)                                         \
  X(128, CMS_update)                                           \
  X(129, CMS_final)                                            \
  X(130, CMS_signature_new)                                    \
  X(131, CMS_recipient_new)                                    \
  X(132, CMS_get_type)                                         \
  X(133, CMS_save_content)                                     \
  X(134, CMS_verify)                                           \
  X(135, CMS_decrypt)                                          \
  X(136, CMS_get)                                              \
  X(137, CMS_get_content)                                      \
  X(138, CMS_add_recipient)                                    \
  X(139, CMS_add_cert)                                         \
  X(140, CMS_add_signature)                                    \
  X(141, CMS_set_cipher)                                       \
  X(142, CMS_add_crl)                                          \
  X(143, CMS_decrypt_and_verify)                               \
  X(144, CMS_encrypted_set_password)                           \
  X(145, CMS_passwd2key)                                       \
  X(146, CMS_digested_set_md)                                  \
  X(147, CMS_uncompress)                                       \
  X(148, PKCS7_add_signature_comment)                          \
  X(149, X509_get_digest)                                      \
  X(150, PKCS7_add_signing_cert)                               \
  X(151, PKCS7_add_time_stamp_token)                           \
  X(152, PKCS7_get_time_stamp_token, nullptr)                  \
  X(153, PKCS7_get_time_stamp_tokens, nullptr)                 \
  X(154, PKCS7_add_counter_signature, nullptr)                 \
  X(155, PKCS7_get_counter_signatures, nullptr)                \
  X(156, PKCS7_get_signature_value, nullptr)                   \
  X(157, PKCS7_add_content_time_stamp, nullptr)                \
  X(157, pkcs11_kek_test, nullptr)                             \
  X(158, PKCS7_get_content_time_stamp, nullptr)                \
  X(159, PKCS7_get_signature_comment, nullptr)
// The CMS functions and the key wraps are values of this same type, so they report under
// Lib::pkcs7. In the wraps, 118 to 125, each even code wraps and the odd code after it unwraps:
// 122 is CMS_gost_wrap and 123 is CMS_gost_unwrap.
TARNWELL_ERROR_CODES(Pkcs7Function, TARNWELL_PKCS7_FUNCTIONS);

// Up to 117 the rows all have texts; after that only 124, 128 and 132 do. A failed key agreement,
// code 120, is thus reported as a number, while a failed integrity check, code 128, reads
// "integrity check value failure". Several names are close but stand for separate codes:
// bad_pkcs7_type is 104 and wrong_pkcs7_type is 114, and wrong_content_type is 113 while
// content_type_mismatch is 133. Compare against the exact one that the reporting function uses.
#define TARNWELL_PKCS7_REASONS(X)                                              \
  X(100, decrypted_key_wrong_length, "decrypted key is wrong length")          \
  X(101, digest_failure, "digest failure")                                     \
  X(102, internal_error, "internal error")                                     \
  X(103, bad_pkcs7_content, "bad pkcs7 content")                               \
  X(104, bad_pkcs7_type, "bad pkcs7 type")                                     \
  X(105, signature_failure, "signature failure")                               \
  X(106, unable_to_find_certificate, "unable to find certificate")             \
  X(107, unable_to_find_mem_bio, "unable to find mem bio")                     \
  X(108, unable_to_find_message_digest, "unable to find message digest")       \
  X(109, unknown_digest_type, "unknown digest type")                           \
  X(111, unsupported_cipher_type, "unsupported cipher type")                   \
  X(112, unsupported_content_type, "unsupported content type")                 \
  X(113, wrong_content_type, "wrong content type")                             \
  X(114, wrong_pkcs7_type, "wrong pkcs7 type")                                 \
  X(115, no_recipient_matches_certificate, "no recipient matches certificate") \
  X(116, recipient_list_empty, "recipient list is empty")                      \
  X(117, private_key_not_found, "private key was not found")                   \
  X(118, unsupported_key_type, nullptr)                                        \
  X(119, ephemeral_key_failure, nullptr)                                       \
  X(120, key_agreement_failure, nullptr)                                       \
  X(121, wrong_kek_length, nullptr)                                            \
  X(122, bad_key_transport, nullptr)                                           \
  X(123, missing_wrap_algorithm, nullptr)                                      \
  X(124, cipher_not_initialized, "cipher not initialized")                     \
  X(125, unknown_wrap_algorithm, nullptr)                                      \
  X(126, output_too_small, nullptr)                                            \
  X(127, wrong_input_length, nullptr)                                          \
  X(128, integrity_check_failure, "integrity check value failure")             \
  X(129, bad_length_byte, nullptr)                                             \
  X(130, bad_des_parity, nullptr)                                              \
  X(132, invalid_data_digest, "invalid data digest")                           \
  X(133, content_type_mismatch, nullptr)
// The numbers 110 and 131 are not in the list. Since each row states its own number, a row can be
// moved or removed without changing the meaning of the others.
TARNWELL_ERROR_CODES(Pkcs7Reason, TARNWELL_PKCS7_REASONS);

// The texts given as nullptr go through the same tables as the rest, so giving a reason such as
// 126 a text needs only a change in its row, not in this loader.
inline void ERR_load_PKCS7_strings() { ERR_load_strings(Lib::pkcs7, Pkcs7Function_texts, Pkcs7Reason_texts); }

}  // namespace tarnwell
