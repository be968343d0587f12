// The texts that error lines show. Each list below is the whole of what a library prints: any other code
// prints as its number, and a reason that the library has no text for prints the shared one.
#include "frame/error/texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "frame/error/codes/form.h"
#include "frame/error/codes/tsp.h"

namespace tarnwell {
namespace {

using Texts = std::map<unsigned, std::string>;

/// `100 "text", 101 "text"`: each code with its text in double quotes.
Texts parse(std::string_view list) {
  // Static, so that the pattern is compiled once although parse runs twice for each library. The
  // delimiter re is needed because the pattern itself contains a parenthesis followed by a quote,
  // which would end a plain raw string. Exactly one space must stand between number and quote: an
  // entry written otherwise is skipped without an error, and its code is then expected to print as
  // a number.
  static const std::regex entry{R"re((\d+) "([^"]*)")re"};
  Texts texts;
  // The search is not anchored, so the commas and line breaks between entries are passed over.
  // Each match takes in the closing quote, which keeps the quotes paired and stops digits within a
  // text, as in PSE_decrypt32, from starting an entry. A default-constructed iterator marks the
  // end, so a list without a match gives an empty map.
  for (std::cregex_iterator it{list.data(), list.data() + list.size(), entry}, end; it != end; ++it) {
    // The number is read as decimal and the text is copied, so the map does not depend on the list
    // afterwards. emplace keeps the first text where a code is listed twice and drops the later
    // one silently, so a duplicate with another text would go unnoticed here.
    texts.emplace(std::stoul((*it)[1]), (*it)[2]);
  }
  return texts;
}

// Gives the listed text, or else the kind with the decimal number in parentheses. For example,
// code 329 with kind func and no entry gives func(329), although the same code stands as 149 in
// the hexadecimal part of the line.
std::string text_of(const Texts& texts, unsigned code, const char* kind) {
  // The map is const, so the lookup uses find. operator[] would not compile here, and on a mutable
  // map it would add an empty text for each unknown code.
  const auto found = texts.find(code);
  // The inner parentheses matter: they build a std::string first, to which kind is then prepended.
  // Without them, kind + '(' would add the character's value to the pointer and not join any text.
  return found != texts.end() ? found->second : kind + ('(' + std::to_string(code) + ')');
}

/// Those of library 0, which every library falls back on. Where a library's number is also that of one
/// of these, as for 11, the X509 library, the text below prints for a failed callee of that library.
constexpr std::string_view shared_reasons = R"texts(
    2 "system lib", 3 "BN lib", 4 "nested asn1 error", 5 "bad asn1 object header",
    6 "bad get asn1 object call", 7 "expecting an asn1 sequence", 8 "asn1 length mismatch",
    9 "missing asn1 eos", 10 "check RAM failure", 11 "self-testing error", 12 "internal error",
    13 "invalid parameter", 14 "illegal state", 15 "unsupported operation",
    16 "unknown or unsupported algorithm", 17 "invalid parameter type", 18 "invalid MAC",
    19 "random number generator not initialized", 20 "SSL lib", 31 "PROXY lib", 32 "BIO lib",
    33 "memory alloc failure", 34 "called a function you should not call", 35 "passed a null parameter",
    65 "R3410 lib", 66 "CADB lib", 69 "RAND lib", 70 "ETOKEN lib", 72 "GOSTE lib", 73 "GOSTH lib",
    74 "PSE lib", 75 "ECGOST lib", 76 "SHAMIR lib", 78 "GOSTS lib", 83 "HOLTR lib", 85 "BRISEL lib",
    86 "ANDROID lib", 88 "STRIBOG lib", 89 "TARN lib", 90 "KUZ lib", 91 "GOSTR3413 lib", 92 "MAGMA lib"
)texts";

// One row of expectations. Rows are filled by position, so the order of the members is part of the
// table's format. The views point into string literals, which live as long as the program, so a
// row owns nothing.
struct LibraryTexts {
  // Its number becomes the top byte of the packed code, as 66 (0x42) for cadb, and it is also what
  // a line shows where the library has no name.
  Lib lib;
  const char* name;  ///< Null where the line shows lib(N).
  // A list in the format that parse reads. Functions have no shared list to fall back on, so a
  // code that is not here must print as func(N), even where the same number has a shared reason.
  std::string_view functions;
  // Only the library's own reasons. Those it takes from shared_reasons are left out, because the
  // test looks there by itself before it settles for reason(N).
  std::string_view reasons;
};

// Each row is compared over the whole range of codes, so a text added to or removed from a library
// must be changed here too. Gaps in the numbering are expectations as well: cadb has no function
// 329, which must print as func(329), and pkcs11 has no reason 104, which must print as
// reason(104). The listed reasons of the libraries start at 100 and the shared ones end at 92, so
// at present no library replaces a shared text. A library without a row is not checked by this
// loop.
const LibraryTexts libraries[] = {
    {Lib::r3410, "R3410 routines",
     R"texts(
    100 "R3410_gen_params", 101 "R3410_proc_A", 102 "R3410_proc_B", 103 "R3410_proc_C",
    104 "R3410params_print", 105 "R3410params_print_fp", 106 "R3410_is_prime", 107 "R3410_test_prime",
    108 "R3410_new", 109 "R3410_print", 110 "R3410_print_fp", 111 "R3410_sign", 112 "R3410_sign_setup",
    113 "R3410_verify", 114 "R3410_do_sign", 115 "R3410_do_verify", 116 "R3410_SIG_new", 117 "i2d_R3410_SIG",
    118 "d2i_R3410_SIG", 119 "R3410_decrypt_opaque", 120 "R3410_encrypt_opaque", 121 "R3410_generate_pubkey"
)texts",
     R"texts(
    100 "invalid length of 'p' and/or 'q'", 101 "'s' is zero", 102 "'r' is zero",
    103 "'s' is greater or equal to 'q'", 104 "'r' is greater or equal to 'q'", 105 "invalid private key"
)texts"},
    {Lib::cadb, "CADB routines",
     R"texts(
    100 "ATTRIBUTE_new", 101 "ATTRIBUTE_add", 102 "BUFFER_new", 103 "BUFFER_fill", 104 "BUFFER_cat",
    105 "x2text", 106 "x2pem", 107 "x2der", 108 "PKCS10_new", 109 "X509_NAME_split",
    110 "X509_ATTRIBUTES_split", 111 "PKCS10_split", 114 "PKCS10_read_bio", 116 "PKCS10_read_file",
    117 "PKEY_PARAMS_new", 118 "R3410_PARAMS_read_bio", 119 "DSA_PARAMS_read_bio", 120 "R3410_split",
    121 "DSA_split", 122 "R3410_PARAMS_read_buffer", 123 "DSA_PARAMS_read_buffer",
    127 "PKEY_PARAMS_read_buffer", 128 "PKEY_PARAMS_read_file", 129 "PKEY_PARAMS_generate", 130 "PKEY_new",
    132 "PKEY_generate", 133 "PKCS10_read_buffer", 134 "d2i_PrivateKey_bio", 135 "d2i_PrivateKey_undef_bio",
    136 "PKEY_read_bio", 137 "PKEY_read_buffer", 138 "PKEY_read_file", 139 "PKCS10_fix_data",
    140 "add_DN_object", 141 "add_attribute_object", 142 "PKCS10_make", 143 "CERT_new", 144 "CERT_read_bio",
    145 "CERT_read_buffer", 147 "CERT_read_file", 148 "CERT_split", 149 "CERT_make", 150 "str2bn",
    151 "CRL_new", 152 "CRL_read_bio", 153 "CRL_read_buffer", 155 "CRL_read_file", 156 "CRL_split",
    157 "CRL_make", 158 "REVOKED_new", 159 "PKEY_split", 160 "SPKAC_new", 161 "SPKAC_split",
    162 "SPKAC_read_buffer", 163 "SPKAC_read_file", 164 "PKCS10_certify", 165 "SPKAC_certify",
    203 "REVOKED_list_add", 219 "GOSTS_GetPrivateKey", 220 "ECGOST_PARAMS_read_bio", 221 "ECGOST_split",
    222 "ECGOST_PARAMS_read_buffer", 224 "SHARED_SECRET_generate", 225 "SHARED_SECRET_get_params",
    226 "SHARED_SECRET_read_params", 227 "SHARED_SECRET_get_point", 228 "SHARED_SECRET_add_point",
    229 "SHARED_SECRET_get_secret", 230 "PSE31_generate", 231 "PSE31_open", 232 "BUFFER_write_pem",
    233 "BUFFER_read_pem", 234 "HMAC_get", 235 "X509_VERIFY_ERROR_new", 236 "CERT_verify",
    237 "FINGER_PRINT_get", 238 "REQ_fix_data", 239 "CRMF_new", 240 "CRMF_set_subject", 241 "CRMF_set_issuer",
    242 "CRMF_set_validity", 243 "CRMF_set_serial", 244 "CRMF_set_extensions", 245 "CRMF_set_id",
    246 "CRMF_pubkey", 247 "CRMF_split", 248 "CRMF_read_bio", 249 "CRMF_read_buffer", 250 "CRMF_sign",
    251 "CMS_new", 252 "CMS_push_CRMF", 253 "CMS_set_trans_id", 254 "CMS_TATTR_new", 255 "CMS_get",
    256 "CMS_read", 257 "CMS_split", 258 "RESPONSE_BODY_read_bio", 259 "CMS_add_status_info",
    260 "CMS_STATUS_new", 261 "CMS_add_revreq_info", 262 "CMS_REVREQ_new", 263 "CMS_TATTR_push",
    264 "CMS_set_octet_string", 265 "PFX_new", 266 "PFX_add_CERT", 267 "PFX_add_CRL", 268 "PFX_add_PKEY",
    269 "PFX_get", 270 "PFX_read", 271 "PFX_OBJ_new", 273 "CADB_V3EXT_new", 274 "CADB_BASIC_CONSTRAINTS_new",
    275 "CADB_BASIC_CONSTRAINTS_parse", 276 "CADB_V3EXT_parse", 277 "CADB_V3EXT_parse_extensions",
    278 "CADB_AUTHORITY_KEYID_new", 279 "CADB_GENERAL_NAME_new", 280 "CADB_GENERAL_NAME_parse",
    281 "CADB_PKEY_USAGE_PERIOD_new", 282 "CADB_PKEY_USAGE_PERIOD_parse",
    283 "CA_F_CADB_POLICY_QUALIFIER_new", 284 "CADB_POLICY_QUALIFIER_parse", 285 "CADB_POLICY_INFO_new",
    286 "CADB_POLICY_INFO_parse", 287 "CADB_CERT_POLICIES_parse", 288 "CADB_NOTICE_REF_new",
    289 "CADB_NOTICE_REF_parse", 290 "CADB_USER_NOTICE_new", 291 "CADB_USER_NOTICE_parse",
    292 "CADB_POLICY_MAPPING_new", 293 "CADB_POLICY_MAPPING_parse", 294 "CADB_ATTRIBUTES_parse",
    295 "CADB_EXT_KEY_USAGE_parse", 296 "CADB_CRL_DIST_POINT_new", 297 "CADB_CRL_DIST_POINT_parse",
    298 "ASN1_TIME_parse", 299 "CADB_ACCESS_DESCRIPTION_new", 300 "CADB_ACCESS_DESCRIPTION_parse",
    301 "CADB_POLICY_CONSTRAINTS_new", 302 "CADB_POLICY_CONSTRAINTS_parse", 303 "CADB_GENERAL_SUBTREE_new",
    304 "CADB_GENERAL_SUBTREE_parse", 305 "CADB_NAME_CONSTRAINTS_new", 306 "CADB_NAME_CONSTRAINTS_parse",
    307 "CADB_DIST_POINT_NAME_new", 308 "CADB_DIST_POINT_NAME_parse", 309 "CADB_ISSUING_DIST_POINT_new",
    310 "CADB_ISSUING_DIST_POINT_parse", 311 "CADB_OID_new", 312 "CMP_TCERTREQ_new", 313 "CMP_TREQ_new",
    314 "CMP_push_PKCS10", 315 "CMP_ATTRIBUTE_new", 316 "CMP_ATTRIBUTE_set", 317 "CMP_ATTRIBUTE_get",
    318 "CMP_ATTRIBUTE_read", 319 "CADB_read_file", 320 "CADB_write_file", 321 "CADB_erase_file",
    322 "CMS_get_signatures", 323 "CERT_is_self_signed", 324 "CERT_get", 325 "CRMF_certify",
    326 "BUFFER_encrypt", 327 "BUFFER_decrypt", 328 "CADB_copy_file", 330 "PSE31_finger_print",
    331 "PSE_CTX_new", 332 "PSE_CTX_set_path", 333 "PSE_CTX_read", 334 "PSE_CTX_write",
    335 "PSE_CTX_generate", 336 "PKEY_CTX_new", 337 "CERT_CTX_new", 338 "CRL_CTX_new", 339 "CRL_VAL_new",
    340 "MIRK_new", 342 "ZELT_PrivateKeyGenerate", 343 "private_key_read", 344 "CERT_read", 345 "CRL_read",
    346 "ZELT_RequestNameSet", 347 "ZELT_PKCS10RequestMakeEx", 348 "copy_out", 349 "ZELT_PKCS10RequestGet",
    350 "PKEY_CTX_set_buffer", 351 "PKEY_CTX_set_path", 352 "PKEY_CTX_set_passwd",
    353 "PKEY_CTX_set_passwd_callback", 354 "PKEY_CTX_set_pse", 355 "LDAP_CTX_new", 356 "LDAP_CTX_set_host",
    357 "BUFFER_deflate", 358 "BUFFER_inflate", 359 "CADB_OTHER_NAME_new", 360 "ASN1_INTEGER_print_ex",
    361 "ASN1_TIME_print_ex", 362 "X509_ALGOR_print_ex", 363 "PKEY_CTX_set_keygen_callback",
    364 "generate_key_pair", 365 "PKEY_CTX_generate_key_pair", 366 "PKEY_CTX_read", 367 "private_key_write",
    368 "PKEY_CTX_write", 369 "PKEY_CTX_set_flags", 370 "CERT_CTX_read", 371 "certificate_write",
    372 "CERT_CTX_write", 373 "CERT_CTX_set_category", 374 "PKEY_CTX_set_device_callback",
    375 "PKEY_CTX_set_device_userdata", 376 "CADB_make_path", 377 "PSE_CTX_erase",
    378 "PSE_CTX_set_device_callback", 379 "PSE_CTX_set_device_userdata", 380 "CADB_BIOMETRIC_DATA_new",
    381 "CADB_BIOMETRIC_DATA_parse", 382 "CADB_BIOMETRIC_INFO_parse"
)texts",
     R"texts(
    100 "error add attribute", 101 "unprintable attribute", 102 "invalid encode type",
    103 "unknown algorithm", 104 "file not found", 105 "invalid character in string",
    106 "string is too short", 107 "string is too long", 108 "name is empty", 109 "subject is empty",
    110 "issuer is empty", 111 "invalid data", 113 "base64 decode error", 114 "SPKI decode error",
    115 "duplicate extension", 116 "algorithm mismatch", 121 "private key not found",
    122 "public key not found", 123 "invalid PKCS10 version", 124 "unable to get public key",
    125 "public and private keys mismatch", 126 "integrity check value failure",
    127 "encrypted data expected", 128 "digested data expected", 129 "data expected"
)texts"},
    {Lib::sarvel, "Sarvel routines", "", ""},
    {Lib::pelvar, "Pelvar routines", "", ""},
    {Lib::rand, "RAND routines",
     R"texts(
    100 "RAND_cleanup", 101 "RAND_bytes", 102 "RAND_seed", 103 "RAND_init", 104 "RAND_load_file",
    105 "RAND_write_file", 106 "RAND_info", 107 "GRAND_rand_init", 108 "GRAND_rand_bytes", 109 "GRAND_prf",
    110 "GRAND_gamma_rand_seed", 111 "GRAND_gamma_rand_init", 112 "CRYPTON_rand_bytes",
    113 "CRYPTON_rand_init", 114 "CRYPTON_rand_info", 115 "ACCORD_rand_bytes", 116 "ACCORD_rand_init",
    117 "ACCORD_rand_info", 118 "SABLE_rand_bytes", 119 "SABLE_rand_init", 120 "SABLE_rand_info",
    121 "RAND_operational_check"
)texts",
     R"texts(
    100 "method not set", 101 "FIFO required", 102 "operational check failed"
)texts"},
    {Lib::etoken, "ETOKEN routines", "", ""},
    {Lib::form, "FORM routines",
     R"texts(
    100 "FORM_sign", 101 "FORM_verify", 102 "alloc_item", 103 "add_item", 104 "modify_item",
    105 "alloc_table", 106 "FORM_escape_value", 107 "FORM_unescape_value", 108 "FORM_unescape_data",
    109 "FORM_make_signature", 110 "FORM_verify_signature", 111 "FORM_X509_encode", 113 "FORM_encode_value",
    114 "FORM_decode_value", 115 "FORM_alloc_table_buf"
)texts",
     R"texts(
    100 "data parsing error", 101 "data merging error", 102 "error signing", 103 "error verifying",
    104 "not signed", 105 "table allocation error", 106 "item modifying error", 107 "certificate not found",
    108 "private key not found", 109 "nid2obj failure", 110 "signature format error",
    111 "signature info not found", 112 "version field not found", 113 "signature not found",
    114 "unknown signature algorithm", 115 "unknown public key algorithm", 116 "unknown hash algorithm",
    117 "unknown signature version", 118 "data unescaping error"
)texts"},
    {Lib::goste, "GOSTE routines",
     R"texts(
    100 "GOSTE_new", 101 "GOSTH_new", 102 "GOSTE_ss_check", 103 "GOSTE_gamma_check",
    104 "GOSTE_gamma_fb_check", 105 "GOSTE_mac_check", 106 "GOSTH_check", 107 "GOSTE_ss_update",
    108 "GOSTE_gamma_update", 109 "GOSTE_gamma_fbe_update", 110 "GOSTE_gamma_fbd_update",
    111 "GOSTE_mac_final", 112 "GOSTH_final", 113 "GOSTE_mac_update"
)texts",
     R"texts(
    100 "MAC is too short"
)texts"},
    {Lib::gosth, "GOSTH routines", "", ""},
    {Lib::pse, "PSE routines",
     R"texts(
    100 "PSE_ENTRY_new", 101 "PSE_ENTRY_set", 102 "PSE_new", 103 "PSE_init", 104 "PSE_decrypt32",
    105 "PSE_encrypt32", 106 "PSE_invert32", 107 "PSE_key32_generate", 108 "PSE_read_opaque",
    109 "PSE_write_opaque", 110 "PSE_generate_mkey", 111 "PSE_load_mkey", 112 "PSE_generate_kek",
    113 "PSE_load_kek", 114 "PSE_rand_init", 115 "PSE_rand_save_state", 116 "PSE_rand_device",
    117 "PSE_read_sbox", 118 "PSE_save_mkey", 119 "PSE_finger_print", 120 "PSE_check_num_info",
    121 "PSE_generate_sec_sgn", 122 "PSE30_new", 123 "PSE30_rand_init", 124 "PSE30_generate",
    125 "PSE30_read", 126 "PSE30_generate_sec_sgn", 127 "TARNLIB_init", 128 "PSE_read_sec_sgn_old"
)texts",
     R"texts(
    100 "invalid MAC", 101 "read file error", 102 "write file error", 103 "invalid object format",
    104 "series mismatch", 105 "signature failure", 106 "peer public key not found"
)texts"},
    {Lib::ecgost, "ECGOST routines",
     R"texts(
    100 "ECGOST_new", 101 "ECGOST_SIG_new", 102 "d2i_ECGOST_SIG", 103 "ECURVE_set", 104 "ECURVE_new",
    105 "ECDH_generate_key", 106 "ECDH_compute_key", 107 "ECDH_new", 108 "ECGOST_key_pair_generation",
    109 "ECPOINT_new", 110 "ECPOINT_dup", 111 "ECPOINT_copy", 112 "ECPOINT_to_affine", 113 "ECPOINT_get_x",
    114 "ECPOINT_normalize", 115 "ECPOINT_derive", 116 "ECPOINT_hex2point", 117 "ECPOINT_bi2point",
    118 "ECPOINT_point2bin", 119 "ECPOINT_set_infinity", 120 "ECPOINT_double_affine",
    121 "ECPOINT_add_affine", 122 "ECPOINT_double_projective", 123 "ECPOINT_add_projective",
    124 "ECPOINT_mul", 125 "ECGOST_sign_setup", 126 "ECGOST_do_signDO_SIGN", 127 "ECPOINT_lies",
    128 "ECGOST_is_pubkey_valid", 129 "ECURVE_get_coefficients", 130 "ECURVE_gost_is_valid",
    131 "ECGOST_do_verify", 132 "ECGOST_sign_new", 133 "ECGOST_sign_init", 134 "ECGOST_sign_final",
    135 "ECGOST_verify_init", 136 "ECGOST_verify_final", 137 "ECGOST_sign_digest", 138 "ECGOST_verify_digest",
    139 "ECGOST_DH_init", 140 "ECGOST_DH_generate_key", 141 "ECGOST_DH_compute_key", 142 "ECURVE_init",
    143 "compute_wNAF", 144 "ECGOST_generate_key", 145 "ECGOST_print", 146 "ECGOSTparams_print",
    147 "ECGOST_print_fp", 148 "ECGOSTparams_print_fp", 149 "i2d_ECGOST_SIG", 150 "ECGOST_generate_pubkey",
    151 "ECGOST_encrypt_opaque", 152 "ECGOST_decrypt_opaque", 153 "ECPOINT_FBW_new", 154 "ECPOINT_fbw_init",
    155 "ECPOINT_fbw_close"
)texts",
     R"texts(
    100 "invalid parameters", 101 "zero r", 102 "r is too big", 103 "zero s", 104 "s is too big",
    105 "signature failure", 106 "unsupported field type"
)texts"},
    {Lib::shamir, "SHAMIR routines",
     R"texts(
    100 "BN_array_new", 101 "BN_square_matrix_new", 102 "BN_gaussian_elimination", 103 "SHAMIR_solve",
    104 "SHAMIR_share", 105 "BN_lagrange", 106 "SHAMIR_SHARED_SECRET_new",
    107 "SHAMIR_SHARED_SECRET_add_point", 108 "SHAMIR_SHARED_SECRET_get_point",
    109 "SHAMIR_SHARED_SECRET_get_secret", 110 "SHAMIR_SHARED_SECRET_init",
    111 "d2i_SHAMIR_SHARED_SECRET_params", 112 "SHAMIR_SHARED_SECRET_params_new",
    113 "d2i_SHAMIR_SHARED_SECRET_point", 114 "SHAMIR_SHARED_SECRET_POINT_new",
    115 "SHAMIR_SHARED_SECRET_POINT_to_asn1", 116 "SHAMIR_SHARED_SECRET_PARAMS_to_asn1"
)texts",
     ""},
    {Lib::crmf, "CRMF routines", "", ""},
    {Lib::gosts, "GOSTS routines",
     R"texts(
    100 "GOSTS_gen_params", 101 "GOSTS_proc_A", 102 "GOSTS_proc_B", 103 "GOSTS_proc_C",
    104 "GOSTS_params_print", 105 "GOSTS_params_print_fp", 106 "GOSTS_is_prime", 107 "GOSTS_test_prime",
    108 "GOSTS_new", 109 "GOSTS_print", 110 "GOSTS_print_fp", 111 "GOSTS_sign", 112 "GOSTS_sign_setup",
    113 "GOSTS_verify", 114 "GOSTS_do_sign", 115 "GOSTS_do_verify", 116 "GOSTS_SIG_new",
    117 "GOSTS_generate_pubkey", 118 "i2d_GOSTS_SIG", 119 "d2i_GOSTS_SIG"
)texts",
     R"texts(
    100 "invalid length of 'p' and/or 'q'", 101 "'s' is zero", 102 "'r' is zero",
    103 "'s' is greater or equal to 'q'", 104 "'r' is greater or equal to 'q'", 105 "invalid private key",
    106 "invalid k", 107 "invalid length of p", 108 "invalid domain parameters"
)texts"},
    {Lib::kvcp, "KVCP routines", "", ""},
    {Lib::tsp, "TSP routines",
     R"texts(
    100 "d2i_TIME_STAMP_REQ", 101 "TIME_STAMP_REQ_new", 102 "d2i_MESAGE_IMPRINT", 103 "MESSAGE_IMPRINT_new",
    104 "d2i_TIME_STAMP_RESP", 105 "TIME_STAMP_RESP_new", 106 "d2i_PKI_STATUS_INFO",
    107 "PKI_STATUS_INFO_new", 108 "d2i_TST_INFO", 109 "TST_INFO_new", 110 "d2i_ACCURACY", 111 "ACCURACY_new",
    112 "MESSAGE_IMPRINT_init", 113 "MESSAGE_IMPRINT_set", 114 "MESSAGE_IMPRINT_update",
    115 "MESSAGE_IMPRINT_final", 116 "MESSAGE_IMPRINT_encode", 117 "MESSAGE_IMPRINT_decode",
    118 "MESSAGE_IMPRINT_get_hash_algorithm", 119 "MESSAGE_IMPRINT_get_hashed_message",
    120 "TIME_STAMP_REQ_set_message_imprint", 121 "TIME_STAMP_REQ_set_policy", 122 "TIME_STAMP_REQ_set_nonce",
    123 "TIME_STAMP_REQ_set_cert_req", 124 "TIME_STAMP_REQ_encode", 125 "TIME_STAMP_REQ_decode",
    126 "TIME_STAMP_REQ_get_version", 137 "TIME_STAMP_REQ_get_message_imprint",
    138 "TIME_STAMP_REQ_get_policy", 139 "TIME_STAMP_REQ_get_nonce", 140 "TIME_STAMP_REQ_get_cert_req",
    142 "TIME_STAMP_RESP_set_status", 143 "TIME_STAMP_RESP_add_status_string",
    144 "TIME_STAMP_RESP_set_fail_info", 145 "TIME_STAMP_RESP_set_token", 146 "TIME_STAMP_RESP_encode",
    147 "TIME_STAMP_RESP_decode", 148 "TIME_STAMP_RESP_print_fp", 149 "TIME_STAMP_RESP_print",
    150 "TIME_STAMP_RESP_get_status", 151 "TIME_STAMP_RESP_get_status_strings",
    152 "TIME_STAMP_RESP_get_fail_info", 153 "TIME_STAMP_RESP_get_token", 155 "TIME_STAMP_TOKEN_new",
    156 "TIME_STAMP_TOKEN_set_policy", 157 "TIME_STAMP_TOKEN_set_message_imprint",
    158 "TIME_STAMP_TOKEN_set_serial_number", 159 "TIME_STAMP_TOKEN_set_gen_time",
    160 "TIME_STAMP_TOKEN_set_accuracy", 161 "TIME_STAMP_TOKEN_set_ordering",
    162 "TIME_STAMP_TOKEN_set_nonce", 163 "TIME_STAMP_TOKEN_include_tsa", 164 "TIME_STAMP_TOKEN_add_cert",
    165 "TIME_STAMP_TOKEN_sign", 166 "TIME_STAMP_TOKEN_encode", 167 "TIME_STAMP_TOKEN_decode",
    168 "TIME_STAMP_TOKEN_get_version", 169 "TIME_STAMP_TOKEN_get_policy",
    170 "TIME_STAMP_TOKEN_get_message_imprint", 171 "TIME_STAMP_TOKEN_get_serial_number",
    172 "TIME_STAMP_TOKEN_get_gen_time", 173 "TIME_STAMP_TOKEN_get_accuracy",
    174 "TIME_STAMP_TOKEN_get_ordering", 175 "TIME_STAMP_TOKEN_get_nonce", 176 "TIME_STAMP_TOKEN_get_tsa",
    177 "TIME_STAMP_TOKEN_verify", 180 "VERIFY_CTX_new", 181 "VERIFY_CTX_add_trusted_ca",
    182 "VERIFY_CTX_add_intermediate_ca", 183 "VERIFY_CTX_add_cert", 184 "VERIFY_CTX_add_crl",
    185 "VERIFY_CTX_set_flags", 186 "VERIFY_CTX_get_flags", 187 "MESSAGE_IMPRINT_cmp",
    188 "TIME_STAMP_REQ_use_nonce", 189 "TIME_STAMP_RESP_get_status_strings", 190 "TIME_STAMP_TOKEN_set_tsa",
    191 "TIME_STAMP_TOKEN_get_tst_info", 192 "TIME_STAMP_TOKEN_set_tst_info", 200 "TST_INFO_set_policy",
    201 "TST_INFO_set_message_imprint", 202 "TST_INFO_set_serial_number", 203 "TST_INFO_set_gen_time",
    204 "TST_INFO_set_accuracy", 205 "TST_INFO_set_ordering", 206 "TST_INFO_set_nonce",
    207 "TST_INFO_add_cert", 208 "TST_INFO_encode", 209 "TST_INFO_decode", 210 "TST_INFO_get_version",
    211 "TST_INFO_get_policy", 212 "TST_INFO_get_message_imprint", 213 "TST_INFO_get_serial_number",
    214 "TST_INFO_get_gen_time", 215 "TST_INFO_get_accuracy", 216 "TST_INFO_get_ordering",
    217 "TST_INFO_get_nonce", 218 "TST_INFO_get_tsa", 219 "TST_INFO_set_tsa", 220 "X509_check_tsa_extensions",
    221 "_add_cert", 222 "_add_ctl", 223 "VERIFY_CTX_get_signing_cert", 224 "TOKEN_VERIFY_RESULTS_new",
    225 "CERT_VERIFY_RESULTS_new"
)texts",
     R"texts(
    100 "missing parameter", 101 "unknown digest algorithm", 102 "illegal state", 103 "invalid digest length",
    104 "missing token", 105 "unexpected token", 106 "unsupported name type",
    107 "missing extendedKeyUsage extension", 108 "non critical extension",
    109 "non critical extendedKeyUsage extension", 110 "not only one key purpose",
    111 "timeStamp key purpose not found", 112 "invalid token content type", 113 "invalid token content",
    114 "token verification failed", 115 "token not signed", 116 "too many signatures",
    117 "invalid signature", 118 "invalid certificate", 119 "missing signing certificate attribute",
    120 "invalid token version", 121 "invalid TSA name", 122 "missing policy", 123 "invalid policy",
    124 "invalid message imprint", 125 "missing nonce", 126 "invalid nonce", 127 "invalid parameter"
)texts"},
    {Lib::pkcs11, "PKCS11 routines",
     R"texts(
    100 "PKCS11_MODULE_new", 101 "PKCS11_MODULE_get_by_name"
)texts",
     R"texts(
    100 "PKCS11 module not found", 101 "function not found", 102 "C_GetFunctionList function error",
    103 "C_Initialize function error", 105 "buffer too small", 106 "login failed",
    107 "token not present in its slot", 108 "getting token info error", 109 "opening session error"
)texts"},
    {Lib::holtr, "HOLTR routines", "", ""},
    {Lib::rutoken, "RUTOKEN routines", "", ""},
    {Lib::android, nullptr, "", ""},
    {Lib::keychain, "KEYCHAIN routines", "", ""},
    {Lib::stribog, "STRIBOG routines",
     R"texts(
    100 "STRIBOG_Init", 101 "STRIBOG_Update", 102 "STRIBOG_Final", 103 "STRIBOG_gN", 104 "STRIBOG_g0",
    105 "STRIBOG_updateLen", 106 "STRIBOG_updateSum", 107 "STRIBOG_updateBlock",
    108 "STRIBOG_updateLastBlock", 109 "STRIBOG_new", 110 "STRIBOG_clone"
)texts",
     ""},
    {Lib::tarn, "TARN routines",
     R"texts(
    100 "TARN_CipherInit", 101 "TARN_CipherUpdate", 102 "TARN_CipherFinal", 107 "TARN_CipherFree",
    108 "TARN_CipherNew", 109 "TARN_CipherCtrl", 110 "TARN_CipherGetMode", 111 "TARN_CipherGetKeyLength",
    112 "TARN_CipherGetBlockLength", 113 "TARN_CipherGetIVLength", 114 "TARN_CipherGetMACLength",
    115 "TARN_CipherClone", 120 "TARN_DigestNew", 121 "TARN_DigestInit", 122 "TARN_DigestCtrl",
    123 "TARN_DigestUpdate", 125 "TARN_DigestFinal", 126 "TARN_DigestFree", 127 "TARN_DigestGetBlockLength",
    128 "TARN_DigestGetDigestLength", 129 "TARN_DigestClone", 140 "TARN_SecretKeyGenerate",
    141 "TARN_SECRET_KEY_unmask", 142 "TARN_SECRET_KEY_init", 143 "TARN_SecretKeyFree",
    144 "TARN_SECRET_KEY_comp", 145 "TARN_SecretKeyAvailable", 146 "TARN_SecretKeyRandomBytes",
    150 "TARN_KeyPairSetPSE", 151 "TARN_KeyPairSetPasswdCallback", 152 "TARN_KeyPairSetDeviceCallback",
    153 "TARN_KeyPairSetPath", 154 "TARN_KeyPairSetEncoded", 155 "TARN_KeyPairSetPasswd",
    156 "TARN_KeyPairSetFlags", 157 "TARN_KeyPairReadRawPrivateKey", 158 "TARN_KeyPairReadRawPublicKey",
    159 "TARN_KeyPairReadCertificate", 160 "TARN_KeyPairGenerate", 161 "TARN_KeyPairGetEncoded",
    162 "TARN_KeyPairWritePrivateKey", 163 "TARN_KeyPairWriteRawPrivateKey",
    164 "TARN_KeyPairWriteRawPublicKey", 165 "TARN_KeyPairGetAlgorithm", 166 "TARN_KeyPairGetParameters",
    167 "TARN_KeyPairWritePublicKey", 168 "TARN_KeyPairReadPublicKey", 169 "TARN_KeyPairFree",
    170 "TARN_KeyPairGetEncoded", 171 "TARN_ECGOST_read_raw", 172 "TARN_R3410_read_raw",
    173 "TARN_KeyPairIsPrivateKey", 174 "TARN_KeyPairIsPublicKey", 175 "TARN_KeyPairIsPair",
    176 "TARN_KeyPairErase", 177 "TARN_KeyPairGetPublicKey", 180 "TARN_SignMethod", 181 "TARN_VerifyMethod",
    182 "TARN_SIGN_CTX_init", 183 "TARN_SignNew", 184 "TARN_SignGetSignatureLength",
    185 "TARN_SignGetDigestAlgorithm", 186 "TARN_SignInit", 187 "TARN_SignUpdate", 188 "TARN_SignFinal",
    189 "TARN_SignDigest", 190 "TARN_VerifyInit", 191 "TARN_VerifyFinal", 192 "TARN_VerifyDigest",
    193 "TARN_SignFree", 194 "TARN_SignSetDigestAlgorithm", 195 "TARN_SignCtrl", 196 "TARN_VERIFY_CTX_init",
    197 "TARN_VerifyNew", 200 "TARN_KeyAgreeNew", 201 "TARN_KeyAgreeGenerateKeyPair",
    202 "TARN_KeyAgreeSetPrivateKey", 203 "TARN_KeyAgreeSetPeerPublicKey", 204 "TARN_KeyAgreeGetPublicKey",
    206 "TARN_check_alg_params", 207 "TARN_KeyAgreeFree", 208 "TARN_KeyAgreeCtrl", 220 "TARN_KeyWrapNew",
    221 "TARN_KeyWrapFree", 222 "TARN_KeyWrapInit", 223 "TARN_KeyWrap", 224 "TARN_KeyUnwrap",
    225 "TARN_KeyWrapGetWrappedLength", 226 "TARN_KeyWrapMethod", 227 "TARN_KeyUnwrapMethod",
    228 "TARN_KeyWrapCtrl", 229 "TARN_KeyWrapGetIVLength", 240 "TARN_HMACNew", 241 "TARN_HMACInit",
    242 "TARN_HMACUpdate", 243 "TARN_HMACFinal", 244 "TARN_HMACGetBlockLength", 245 "TARN_HMACGetHMACLength",
    246 "TARN_HMACClone", 250 "TARN_KeyDeriveNew", 251 "TARN_KeyDerive", 252 "TARN_KeyDeriveGetSecretKey",
    253 "TARN_KeyDeriveGenerateSecretKey", 254 "TARN_KeyDeriveGetAvailable", 255 "TARN_KeyDeriveGetIV",
    256 "TARN_KeyDeriveFree", 257 "P_hash", 258 "KDF_TREE", 259 "IPSEC_KEYMAT", 260 "TARN_KeyDeriveCtrl",
    270 "TARN_check_type", 271 "TARN_PSEFree", 272 "TARN_Dump", 273 "TARN_RandomClose",
    274 "TARN_SetInputEncoding", 275 "TARN_SetOutputEncoding"
)texts",
     ""},
    {Lib::kuz, "KUZ routines",
     R"texts(
    100 "KUZ_new", 101 "KUZ_init", 102 "KUZ_acpkm"
)texts",
     ""},
    {Lib::gostr3413, "GOSTR3413 routines",
     R"texts(
    100 "GOSTR3413_new", 101 "GOSTR3413_init", 102 "GOSTR3413_ecb_encrypt", 103 "GOSTR3413_ecb_decrypt",
    104 "GOSTR3413_ctr_encrypt", 105 "GOSTR3413_ctr_decrypt", 106 "GOSTR3413_cbc_encrypt",
    107 "GOSTR3413_cbc_decrypt", 108 "GOSTR3413_ofb_encrypt", 109 "GOSTR3413_ofb_decrypt",
    110 "GOSTR3413_cfb_encrypt", 111 "GOSTR3413_cfb_decrypt", 112 "GOSTR3413_mac_update",
    113 "GOSTR3413_mac_final", 114 "GOSTR3413_update", 115 "GOSTR3413_final", 116 "GOSTR3413_WRAP_new",
    117 "GOSTR3413_WRAP_init", 118 "GOSTR3413_WRAP_wrap", 119 "GOSTR3413_WRAP_unwrap"
)texts",
     ""},
    {Lib::magma, "MAGMA routines",
     R"texts(
    100 "MAGMA_new", 101 "MAGMA_init", 102 "MAGMA_acpkm"
)texts",
     ""},
    {Lib::tc26alg, "TC26ALG routines",
     R"texts(
    101 "KDF_TREE_GOSTR3411_2012_256", 102 "VKO_GOSTR3410_2012_256", 103 "VKO_GOSTR3410_2012_512",
    104 "KEG_GOSTR3410_2012", 105 "DIVERS_new", 106 "DIVERS_init", 107 "DIVERS_update", 108 "DIVERS_free",
    109 "TLSTREE_new", 110 "TLSTREE_init", 111 "TLSTREE_update", 112 "TLSTREE_free"
)texts",
     ""},
};

// Builds every expected line from the lists above and compares it with what ERR_error_string
// prints. The same number serves as function and as reason, so 4096 lines for a library go through
// all values of both fields, where all pairs would take over 16 million. This is enough as long as
// the two texts are looked up independently of each other; a text that hung on a certain pair
// would escape it.
TEST(ErrorTexts, AreEachLibrarysOwnAndNoOthers) {
  // Both loads have to come before the loop, which expects the FORM and TSP texts from its first
  // line on. No other library in the table gets a load call in this test, so the others must have
  // their texts without one.
  ERR_load_FORM_strings();
  // The function texts are passed first and the reason texts second. Both lists number from 100,
  // so the same number means different things in them: 100 is d2i_TIME_STAMP_REQ as a function and
  // "missing parameter" as a reason.
  ERR_load_strings(Lib::tsp, TspFunction_texts, TspReason_texts);  // As the time-stamp client's start does.
  // The same for all libraries, so it is parsed once, outside the loop.
  const Texts shared = parse(shared_reasons);

  // Mismatches are collected and not reported one by one, so that a failure gives a single message
  // with the lines side by side and the loop still goes through all the libraries.
  std::vector<std::string> wrong;
  for (const LibraryTexts& library : libraries) {
    // Parsed here and not in the inner loop, because running the regular expression over the lists
    // for each of the 4096 codes would make the test needlessly slow.
    const Texts functions = parse(library.functions);
    const Texts reasons = parse(library.reasons);
    // Unsigned, so that the shift by 24 below is well defined for any number that fits in a byte;
    // in a signed int, a number from 128 up would reach the sign bit.
    const unsigned lib = number_of(library.lib);
    // The null check has to come first, since building a std::string from a null pointer is
    // undefined. For android, which has no name, the result is lib(86).
    const std::string name = library.name != nullptr ? library.name : "lib(" + std::to_string(lib) + ')';
    // Function and reason take 12 bits each, so 0xFFF is the last code that fits. At 0x1000 the
    // reason would run into the function's bits and the function into the library's. The counter
    // is 16 bits wide and can hold 0x1000, so the loop ends. Code 0 is included and must print as
    // func(0) and reason(0).
    for (uint16_t code = 0; code < 0x1000; ++code) {
      // The library's own text wins, then the shared one, then the number. For cadb, 104 gives
      // "file not found" from its own list, 33 gives "memory alloc failure" from the shared list,
      // and 112, which is in neither, gives reason(112).
      const std::string reason = reasons.contains(code) ? reasons.at(code) : text_of(shared, code, "reason");
      // The literal only measures the space: its eight digits stand for those of the packed code.
      // sizeof counts the closing null too, so the buffer has 6 + 8 + 1 + 1 = 16 bytes, just what
      // the line below writes.
      char prefix[sizeof "error:01234567:"];
      // Shifts bind tighter than |, so this joins three separate fields: library from bit 24,
      // function from bit 12, reason from bit 0. With cadb and code 319 (0x13F) it is 0x42000000 |
      // 0x13F000 | 0x13F, printed as 4213F13F. The operands are made unsigned because %X expects
      // an unsigned int. The width of 08 keeps the leading zero of small library numbers, as in 0D
      // for asn1, and a 32-bit value has no more than eight digits, so nothing is cut off.
      std::snprintf(prefix, sizeof prefix, "error:%08X:", lib << 24 | unsigned{code} << 12 | code);
      std::string expected{prefix};
      // The prefix already ends in a colon, so one is added only between the name, the function
      // and the reason, and none at the end. For cadb and code 33 the whole line is
      // "error:42021021:CADB routines:func(33):memory alloc failure": the reason comes from the
      // shared list, while the function has none to fall back on.
      expected.append(name).append(":").append(text_of(functions, code, "func")).append(":").append(reason);
      // The braces give library, function and reason in that order, with the one code in both
      // places. The result is kept in a std::string that is not const, because the next line
      // extends it when it differs.
      std::string printed = ERR_error_string({library.lib, code, code});
      // The comparison is done before append changes the printed line, and append returns that
      // same string, so the message reads as the printed line, then "instead of", then the
      // expected one. The printed line is of no use after this, but it is built anew for the next
      // code.
      if (printed != expected) wrong.push_back(printed.append("  instead of  ").append(expected));
    }
  }
  // Comparing with an empty vector makes gtest show the collected lines, where a check of the size
  // would give only a number. gtest shortens the output of long containers, so the number of
  // mismatches can be larger than the lines shown. One missing text gives one line for a code,
  // whereas a wrong library name gives all 4096 lines of that library.
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

/// Libcrypto's libraries, as far as our own entries under them go: the names of the codes that we push
/// there, and the codes that must print as numbers.
TEST(ErrorTexts, OfLibcryptosLibrariesNameOurCodes) {
  // These are samples written out by hand, not complete lists as in the test above, so a code of
  // these libraries that has no case here is not checked. The hexadecimal part can be worked out
  // from the numbers: pkcs7 is 33 (0x21), and 106 and 112 are 06A and 070, which gives 2106A070.
  // Cases with a func(N) fix that the function stays a number while the reason still gets its
  // text, as 157 with "BN lib". brisel and quenta have no name, so even the library prints as a
  // number. The texts are compared letter by letter, so their spelling has to stay exactly as
  // printed.
  const std::pair<ErrorCode, std::string_view> cases[] = {
      {{Lib::evp, 0, 0}, "error:06000000:digital envelope routines:func(0):reason(0)"},
      {{Lib::conf, 0, 0}, "error:0E000000:configuation file routines:func(0):reason(0)"},
      {{Lib::pkcs7, 106, 112}, "error:2106A070:PKCS7 routines:PKCS7_DATASIGN:unsupported content type"},
      {{Lib::pkcs7, 116, 33}, "error:21074021:PKCS7 routines:X942_KEK_GENERATE:memory alloc failure"},
      {{Lib::pkcs7, 149, 12}, "error:2109500C:PKCS7 routines:X509_get_digest:internal error"},
      {{Lib::pkcs7, 147, 128}, "error:21093080:PKCS7 routines:CMS_uncompress:integrity check value failure"},
      {{Lib::pkcs7, 157, 3}, "error:2109D003:PKCS7 routines:func(157):BN lib"},
      {{Lib::asn1, 145, 4}, "error:0D091004:asn1 encoding routines:d2i_PKCS7:nested asn1 error"},
      {{Lib::asn1, 151, 9}, "error:0D097009:asn1 encoding routines:d2i_PKCS7_RECIP_INFO:missing asn1 eos"},
      {{Lib::asn1, 222, 137}, "error:0D0DE089:asn1 encoding routines:D2I_R3410PARAMS:parsing"},
      {{Lib::asn1, 242, 106}, "error:0D0F206A:asn1 encoding routines:D2I_ECGOSTPUBLICKEY:bad type"},
      {{Lib::asn1, 306, 5}, "error:0D132005:asn1 encoding routines:func(306):bad asn1 object header"},
      {{Lib::evp, 109, 111},
       "error:0606D06F:digital envelope routines:EVP_PKEY_copy_parameters:missing parmaters"},
      {{Lib::evp, 124, 74}, "error:0607C04A:digital envelope routines:func(124):PSE lib"},
      {{Lib::pkcs12, 133, 113}, "error:23085071:PKCS12 routines:func(133):mac verify failure"},
      {{Lib::x509v3, 182, 11}, "error:220B600B:X509 V3 routines:func(182):self-testing error"},
      {{Lib::x509, 128, 116},
       "error:0B080074:x509 certificate routines:X509_check_private_key:key values mismatch"},
      {{Lib::brisel, 0, 0}, "error:55000000:lib(85):func(0):reason(0)"},
      {{Lib::quenta, 0, 0}, "error:5D000000:lib(93):func(0):reason(0)"},
  };
  // text is a string_view, so the characters are compared and not the addresses. EXPECT_EQ goes on
  // after a mismatch, so one run shows all the cases that differ. No case here is from FORM or
  // TSP, so the result does not depend on whether the test that loads those texts has run before.
  for (const auto& [code, text] : cases) EXPECT_EQ(ERR_error_string(code), text);
}

}  // namespace
}  // namespace tarnwell
