// The one door to the PKCS #11 definitions: p11-kit's header, and what GOST adds to it.
#pragma once

#define CK_DISABLE_TRUE_FALSE
#include <p11-kit-1/p11-kit/pkcs11.h>

// The header renames members with lower-case macros, and leaves these behind.
#undef aad_len
#undef aad_ptr
#undef ck_rsa_pkcs_mgf_type_t
#undef ck_rsa_pkcs_oaep_source_type_t
#undef counter_bits
#undef data_params
#undef hash_alg
#undef iv_bits
#undef iv_len
#undef iv_ptr
#undef public_data
#undef public_data_len
#undef s_len
#undef shared_data
#undef shared_data_len
#undef source_data
#undef source_data_len
#undef string_data
#undef string_data_len
#undef tag_bits

namespace tarnwell {

// TC26, "PKCS #11 extension for GOST R 34.10-2012 and GOST R 34.11-2012".
inline constexpr CK_KEY_TYPE CKK_GOSTR3410_512 = 0xD4321003;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3410_512_KEY_PAIR_GEN = 0xD4321005;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3410_512 = 0xD4321006;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3410_12_DERIVE = 0xD4321007;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3410_WITH_GOSTR3411_12_256 = 0xD4321008;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3410_WITH_GOSTR3411_12_512 = 0xD4321009;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3411_12_256 = 0xD4321012;
inline constexpr CK_MECHANISM_TYPE CKM_GOSTR3411_12_512 = 0xD4321013;

/// The parameter of `CKM_GOSTR3410_DERIVE` (PKCS #11 Current Mechanisms v2.40). The public data is the
/// peer's X then Y, each little-endian; the UKM is a little-endian number.
struct CK_GOSTR3410_DERIVE_PARAMS {
  CK_ULONG kdf;
  CK_BYTE_PTR pPublicData;
  CK_ULONG ulPublicDataLen;
  CK_BYTE_PTR pUKM;
  CK_ULONG ulUKMLen;
};

/// The parameter of `CKM_GOSTR3410_KEY_WRAP` (PKCS #11 Current Mechanisms v2.40).
struct CK_GOSTR3410_KEY_WRAP_PARAMS {
  CK_BYTE_PTR pWrapOID;
  CK_ULONG ulWrapOIDLen;
  CK_BYTE_PTR pUKM;
  CK_ULONG ulUKMLen;
  CK_OBJECT_HANDLE hKey;
};

}  // namespace tarnwell
