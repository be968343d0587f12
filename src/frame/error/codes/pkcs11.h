// Error codes of Lib::pkcs11: modules, tokens and what is kept on them.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Only 100 and 101 have texts. The nullptr in the other rows is not the same as leaving the
// argument out: with two arguments the name would become the text, while with nullptr the entry
// shows its number. Code 180 belongs to both PKCS11_OBJECT_logout and
// PKCS11_OBJECT_generate_random, so an entry with 180 does not tell which of them reported it.
// Code 183 is the highest in use.
#define TARNWELL_PKCS11_FUNCTIONS(X)                      \
  X(100, PKCS11_MODULE_new)                               \
  X(101, PKCS11_MODULE_get_by_name)                       \
  X(102, pkcs11_pse_read, nullptr)                        \
  X(103, pkcs11_token_present, nullptr)                   \
  X(104, pkcs11_generate_key_pair, nullptr)               \
  X(107, PKCS11_ATTRIBUTES_add, nullptr)                  \
  X(109, PKCS11_ATTRIBUTES_get, nullptr)                  \
  X(111, read_key_attributes, nullptr)                    \
  X(112, EVP_PKEY_pkcs11_read, nullptr)                   \
  X(113, pkcs11_private_key_read, nullptr)                \
  X(115, read_slot_table, nullptr)                        \
  X(116, PKCS11_MODULE_slot_find, nullptr)                \
  X(119, PKCS11_ATTRIBUTES_public_key_template, nullptr)  \
  X(120, PKCS11_ATTRIBUTES_private_key_template, nullptr) \
  X(121, PKCS11_OBJECT_set_pse_path, nullptr)             \
  X(122, PKCS11_OBJECT_set_obj_id, nullptr)               \
  X(124, PKCS11_OBJECT_set_user_data, nullptr)            \
  X(125, PKCS11_OBJECT_open_session, nullptr)             \
  X(126, PKCS11_OBJECT_login, nullptr)                    \
  X(127, PKCS11_OBJECT_find_init, nullptr)                \
  X(128, PKCS11_OBJECT_find_next, nullptr)                \
  X(129, PKCS11_OBJECT_find_final, nullptr)               \
  X(130, PKCS11_OBJECT_find, nullptr)                     \
  X(131, PKCS11_OBJECT_private_key_find, nullptr)         \
  X(132, PKCS11_OBJECT_public_key_find, nullptr)          \
  X(133, PKCS11_OBJECT_get_attribute, nullptr)            \
  X(134, PKCS11_OBJECT_set_attribute, nullptr)            \
  X(135, PKCS11_OBJECT_find_mechanism, nullptr)           \
  X(136, PKCS11_OBJECT_destroy, nullptr)                  \
  X(137, PKCS11_OBJECT_key_pair_destroy, nullptr)         \
  X(138, destroy_temporary_keys, nullptr)                 \
  X(139, pkcs11_private_key_write, nullptr)               \
  X(140, pkcs11_rebind_private_key, nullptr)              \
  X(141, pkcs11_signing, nullptr)                         \
  X(142, pkcs11_finish, nullptr)                          \
  X(143, pkcs11_by_dir, nullptr)                          \
  X(144, pkcs11_file_rename, nullptr)                     \
  X(145, pkcs11_file_destroy, nullptr)                    \
  X(148, PKCS11_OBJECT_create, nullptr)                   \
  X(151, import_private_key, nullptr)                     \
  X(152, import_public_key, nullptr)                      \
  X(153, pkcs11_external_key_pair_write, nullptr)         \
  X(154, find_public_key, nullptr)                        \
  X(157, pkcs11_kek_generate, nullptr)                    \
  X(160, pkcs11_cek_decrypt, nullptr)                     \
  X(161, pkcs11_certificate_read, nullptr)                \
  X(162, PKCS11_OBJECT_certificate_find, nullptr)         \
  X(164, pkcs11_certificate_write, nullptr)               \
  X(165, PKCS11_OBJECT_certificate_destroy, nullptr)      \
  X(166, pkcs11_pse_write, nullptr)                       \
  X(168, pkcs11_pse_erase, nullptr)                       \
  X(169, pkcs11_pse_object_write, nullptr)                \
  X(170, pkcs11_pse_object_erase, nullptr)                \
  X(171, pkcs11_pse_object_read, nullptr)                 \
  X(172, renew_random_state, nullptr)                     \
  X(177, pkcs11_prepare_token, nullptr)                   \
  X(178, pkcs11_certificate_destroy, nullptr)             \
  X(179, pkcs11_private_key_destroy, nullptr)             \
  X(180, PKCS11_OBJECT_logout, nullptr)                   \
  X(180, PKCS11_OBJECT_generate_random, nullptr)          \
  X(181, PKCS11_OBJECT_change_pin, nullptr)               \
  X(182, pkcs11_digest, nullptr)                          \
  X(183, pkcs11_certificate_rename, nullptr)
// Two names of one type can share a value, as at 180, but they then compare equal, and a switch
// with a case for each of them does not compile.
TARNWELL_ERROR_CODES(Pkcs11Function, TARNWELL_PKCS11_FUNCTIONS);

// The reasons have texts in every row, unlike most of the functions, so they carry the readable
// part of an entry. With function 126 and reason 106, for example, the function shows as 126 and
// the reason as "login failed". Reasons 102 and 103 name the Cryptoki calls C_GetFunctionList and
// C_Initialize, which come before any work with a slot or token.
#define TARNWELL_PKCS11_REASONS(X)                                    \
  X(100, module_not_found, "PKCS11 module not found")                 \
  X(101, function_not_found, "function not found")                    \
  X(102, get_function_list_error, "C_GetFunctionList function error") \
  X(103, initialize_error, "C_Initialize function error")             \
  X(105, buffer_too_small, "buffer too small")                        \
  X(106, login_failed, "login failed")                                \
  X(107, token_not_present, "token not present in its slot")          \
  X(108, token_info_error, "getting token info error")                \
  X(109, open_session_error, "opening session error")
// Names such as buffer_too_small and function_not_found say nothing of PKCS #11 themselves; the
// type in front of them does.
TARNWELL_ERROR_CODES(Pkcs11Reason, TARNWELL_PKCS11_REASONS);

// Both tables are needed although the function table is almost empty: it supplies the texts of 100
// and 101, and the second table those of the reasons.
inline void ERR_load_PKCS11_strings() {
  ERR_load_strings(Lib::pkcs11, Pkcs11Function_texts, Pkcs11Reason_texts);
}

}  // namespace tarnwell
