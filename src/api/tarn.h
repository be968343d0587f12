// The TARN interface: hashing, ciphers, MACs, GOST R 34.10 signatures, key agreement, key derivation and key
// wrap over opaque handles, for C++ code linked with the library. This header is all a program needs.
//
//     using namespace tarnwell;
//     TARN_Init();  // once; reading a PSE then starts the random generator
//     TARN_DIGEST* digest = TARN_DigestNew(TARN_DIGEST_STREEBOG_256);
//     TARN_DigestInit(digest);
//     TARN_DigestUpdate(digest, data, length);
//     uint8_t hash[32];
//     int hash_length = 0;
//     TARN_DigestFinal(digest, hash, &hash_length);
//     TARN_DigestFree(digest);
//
// Conventions of every family:
// - Operations give 1 for success and 0 for failure, constructors and getters of objects the object or null,
//   numeric getters the value or -1, and Ctrl operations the value set or read, or -1.
// - A failure pushes entries on the calling thread's error queue (library 89, `TARN_ERROR_LIBRARY`), which
//   `TARN_ErrorGetString` hands out as text, and where noted sets the thread's last error
//   (`TARN_GetLastError`, one of `TarnLastError`).
// - Every handle starts with a tag of its kind: a null handle or one of another kind fails with
//   `TARN_ERROR_BAD_ARGUMENT`. A cipher or HMAC Init drops the running message before it looks at the key.
// - Encodings are copied out thus: the needed length always comes back in `*length`, and when that is more
//   than `*length` held the call fails with `TARN_ERROR_OUTPUT_TOO_SMALL`, also with a null destination; a
//   null destination with room enough only asks for the length. A signature, a wrapped key and an HMAC value
//   have fixed lengths, checked the same way; cipher and digest finals write their MAC or digest length
//   (`TARN_CipherGetMACLength`, `TARN_DigestGetDigestLength`) without a check.
// - One thread uses a handle at a time; distinct handles may be used on distinct threads. Key objects and
//   PSE handles may be shared by the objects made from them: those hold references of their own.
// - Text that the interface allocates is released with `TARN_Free`.
// - Random keys, key pairs, signatures and drawn UKMs need the random generator, which reading a PSE starts
//   (`TARN_RandomInit`); without it they fail with `TARN_ERROR_NO_GENERATOR` or `TARN_ERROR_INTERNAL`.
//
// Byte order. Hashes come out as their standards print them, except where an id says otherwise. Signatures
// are r then s, each big-endian in half the signature (X.509 and CMS write s then r). Raw public keys are
// 04, X, Y with big-endian coordinates. The keys that VKO agrees on are the REVERSE of those of RFC 4357 and
// RFC 7836, and a UKM is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwell {

// The handles. The key object and the PSE handle are the library's own key and PSE contexts.
struct TARN_SECRET_KEY;
struct TARN_CIPHER;
struct TARN_DIGEST;
struct TARN_HMAC;
struct TARN_SIGN_CTX;
struct TARN_KEY_AGREE;
struct TARN_KEY_DERIVE;
struct TARN_KEY_WRAP;
struct PKEY_CTX;
struct PSE_CTX;

// ---- Identifiers ----

/// Block ciphers (`TARN_CipherNew`, `TARN_SecretKeyGenerate`, `TARN_KeyDeriveGenerateSecretKey`).
enum TarnCipherAlgorithm : int {
  TARN_CIPHER_GOST28147_89 = 0x10001,
  TARN_CIPHER_KUZNYECHIK = 0x10002,  ///< GOST R 34.12-2015, 128-bit block: ECB only.
  TARN_CIPHER_MAGMA = 0x10003,       ///< GOST R 34.12-2015, 64-bit block: ECB only.
};

/// Modes of `TARN_CipherNew`. GOST 28147-89 has all five; there is no padding, so ECB and CBC take whole
/// blocks.
enum TarnCipherMode : int {
  TARN_MODE_ECB = 0,
  TARN_MODE_CNT = 1,
  TARN_MODE_CFB = 2,
  TARN_MODE_MAC = 3,
  TARN_MODE_CBC = 4,
};

/// The direction of `TARN_CipherInit`.
enum TarnDirection : int { TARN_DECRYPT = 0, TARN_ENCRYPT = 1 };

/// Codes of `TARN_CipherCtrl`; each setting takes effect at the next Init.
enum TarnCipherCtrl : int {
  TARN_CIPHER_SET_SBOX = 0,  ///< One of `TarnSbox`.
  TARN_CIPHER_GET_SBOX = 1,
  TARN_CIPHER_SET_KEY_MESHING = 2,  ///< One of `TarnKeyMeshing`.
  TARN_CIPHER_GET_KEY_MESHING = 3,
};

/// Key meshing of GOST 28147-89, in all five modes. Without it one object takes at most 4 MiB in all.
enum TarnKeyMeshing : int {
  TARN_KEY_MESHING_NONE = 0,
  /// RFC 4357, 2.3.2: after every 1024 bytes a new key, and the IV encrypted under it. The default.
  TARN_KEY_MESHING_CRYPTOPRO = 0x300,
};

/// S-boxes of GOST 28147-89 (`TARN_CipherCtrl`, `TARN_KeyWrapCtrl`, `TARN_PSESetSbox`).
enum TarnSbox : int {
  TARN_SBOX_CRYPTOPRO_A = 32,  ///< RFC 4357, the default.
  TARN_SBOX_CRYPTOPRO_B = 33,
  TARN_SBOX_CRYPTOPRO_C = 34,
  TARN_SBOX_CRYPTOPRO_D = 35,
  TARN_SBOX_TC26_A = 36,
  TARN_SBOX_TC26_B = 37,  ///< id-tc26-gost-28147-param-Z of RFC 7836.
  TARN_SBOX_TC26_C = 38,
  TARN_SBOX_TC26_D = 39,
  TARN_SBOX_TC26_E = 40,
  TARN_SBOX_TC26_F = 41,
};

/// Digests (`TARN_DigestNew`) and HMACs (`TARN_HMACNew`, which has no `TARN_DIGEST_GOSTR3411_94_TEST`).
enum TarnDigestAlgorithm : int {
  /// GOST R 34.11-94 with the CryptoPro S-box and the CryptoPro rule for the empty message, in the order of
  /// RFC 5831 and `openssl dgst`.
  TARN_DIGEST_GOSTR3411_94_CRYPTOPRO = 0x20001,
  /// GOST R 34.11-94 with the library's default S-box, REVERSED; the empty message is hashed as one zero
  /// block.
  TARN_DIGEST_GOSTR3411_94 = 0x20002,
  /// GOST R 34.11-94 with the test S-box of the standard, REVERSED; the empty message as one zero block.
  TARN_DIGEST_GOSTR3411_94_TEST = 0x20003,
  TARN_DIGEST_STREEBOG_256 = 0x20004,  ///< GOST R 34.11-2012, in the order of RFC 6986.
  TARN_DIGEST_STREEBOG_512 = 0x20005,
};

/// Codes of `TARN_DigestCtrl`.
enum TarnDigestCtrl : int {
  TARN_DIGEST_SET_SBOX = 0,  ///< One of `TarnHashSbox`, for GOST R 34.11-94; effective at the next Init.
  TARN_DIGEST_GET_SBOX = 1,
  TARN_DIGEST_TOGGLE_REVERSAL = 2,  ///< Finals reverse their output while it is on; gives the new state.
};

/// S-boxes of GOST R 34.11-94.
enum TarnHashSbox : int {
  TARN_HASH_SBOX_DEFAULT = 21,
  TARN_HASH_SBOX_CRYPTOPRO = 22,
  TARN_HASH_SBOX_TEST = 23
};

/// Signature algorithms (`TARN_KeyPairGenerate`, `TARN_PrivateKeyReadRaw`, `TARN_PublicKeyReadRaw`).
enum TarnSignAlgorithm : int {
  TARN_SIGN_GOSTR3410_2001 = 0x40002,
  TARN_SIGN_GOSTR3410_2012_256 = 0x40003,
  TARN_SIGN_GOSTR3410_2012_512 = 0x40004,
};

/// Codes of `TARN_SignCtrl`.
enum TarnSignCtrl : int {
  /// Toggles the order in which the hash is read, from the next Init on, and gives the new state. For
  /// GOST R 34.10-2001 and 2012 keys the hash is read BIG-endian by default, which is not the standard:
  /// toggle it once for signatures that others verify. `TARN_SignDigest` ignores it.
  TARN_SIGN_TOGGLE_REVERSAL = 2,
};

/// Elliptic-curve parameter sets. With `TARN_SIGN_GOSTR3410_2012_256` or `_512` the key's size follows the
/// set, not the algorithm.
enum TarnParameterSet : int {
  TARN_PARAMS_SECP256R1 = 11,  ///< With `TARN_SIGN_GOSTR3410_2001` only.
  TARN_PARAMS_CRYPTOPRO_A = 12,
  TARN_PARAMS_CRYPTOPRO_B = 13,
  TARN_PARAMS_CRYPTOPRO_C = 14,
  TARN_PARAMS_CRYPTOPRO_XCHA = 15,
  TARN_PARAMS_CRYPTOPRO_XCHB = 16,
  TARN_PARAMS_TC26_512_A = 42,
  TARN_PARAMS_TC26_512_B = 43,
  TARN_PARAMS_TC26_512_C = 44,
  TARN_PARAMS_TC26_256_A = 51,
  TARN_PARAMS_TC26_256_B = 52,
  TARN_PARAMS_TC26_256_C = 53,
  TARN_PARAMS_TC26_256_D = 54,
};

/// Forms of a key (`TARN_KeyPairGetEncoded` and the other getters and writers).
enum TarnKeyEncoding : int {
  TARN_ENCODING_PRIVATE_KEY = 0,  ///< The key file under the attached PSE, DER.
  /// The private value as the PSE protects it, big-endian in the byte length n of p, then its 4-byte MAC.
  TARN_ENCODING_RAW_PRIVATE_KEY = 1,
  TARN_ENCODING_RAW_PUBLIC_KEY = 2,  ///< 04, X, Y, each big-endian in n bytes.
  /// A DER SubjectPublicKeyInfo (RFC 4491, RFC 9215): little-endian inside.
  TARN_ENCODING_PUBLIC_KEY_INFO = 3,
};

/// Key agreements (`TARN_KeyAgreeComputeSharedSecret`).
enum TarnAgreement : int {
  TARN_AGREE_ECDH = 0x80001,          ///< The shared X, big-endian in the byte length of p; no UKM.
  TARN_AGREE_VKO_2001 = 0x80002,      ///< RFC 4357, 5.2: 32 bytes, REVERSED; a UKM of 8 bytes.
  TARN_AGREE_VKO_2012_256 = 0x80003,  ///< RFC 7836, 4.3: 32 bytes, REVERSED; a UKM of 8 bytes.
  TARN_AGREE_VKO_2012_512 = 0x80004,  ///< RFC 7836, 4.3: 64 bytes, REVERSED; a UKM of 16 bytes.
};

/// Codes of `TARN_KeyAgreeCtrl`.
enum TarnAgreeCtrl : int { TARN_AGREE_SET_UKM_LENGTH = 0 };  ///< 0 to 64 bytes; 0: the agreement's own.

/// Key derivations (`TARN_KeyDeriveNew`).
enum TarnDerivation : int {
  TARN_KDF_COPY = 0x100001,  ///< The input as it is; the size, not negative, is not used.
  TARN_KDF_PAD = 0x100002,  ///< The input left-padded with zeros to 32 bytes, a longer one as it is; size 32.
  TARN_KDF_X942 = 0x100003,  ///< The KEK of RFC 2631 over GOST R 34.11-94, the seed as partyAInfo.
  TARN_KDF_TLS_GOSTR3411_94 = 0x100004,  ///< RFC 5246's P_hash over HMAC `TARN_DIGEST_GOSTR3411_94`.
  TARN_KDF_TLS_GOSTR3411_94_CRYPTOPRO = 0x100005,  ///< Over HMAC `TARN_DIGEST_GOSTR3411_94_CRYPTOPRO`.
  TARN_KDF_TLS_STREEBOG_256 = 0x100006,
  TARN_KDF_TLS_STREEBOG_512 = 0x100007,
  TARN_KDF_TREE_256 = 0x100008,  ///< KDF_TREE_GOSTR3411_2012_256 of RFC 7836, 4.5: 32 bytes, R of 1.
  TARN_KDF_TREE = 0x100009,      ///< The same for any R and up to 2^(8R) - 1 blocks of 32 bytes.
  TARN_KDF_IPSEC_STREEBOG_256 = 0x10000a,          ///< The key material of IKEv1 (RFC 2409) over HMAC.
  TARN_KDF_IPSEC_STREEBOG_256_COUNTER = 0x10000b,  ///< prf+ of IKEv2 (RFC 7296).
  TARN_KDF_IPSEC_STREEBOG_512 = 0x10000c,
  TARN_KDF_IPSEC_STREEBOG_512_COUNTER = 0x10000d,
};

/// Codes of `TARN_KeyDeriveCtrl`.
enum TarnDeriveCtrl : int {
  TARN_KDF_SET_LABEL = 0,  ///< The label of KDF_TREE: `value` bytes at `bytes`. Gives 0.
  TARN_KDF_SET_R = 1,      ///< KDF_TREE's counter width, 1 to 4 bytes.
};

/// Key wraps of a 32-byte key under a 32-byte KEK (`TARN_KeyWrapNew`).
enum TarnKeyWrapAlgorithm : int {
  TARN_WRAP_SIMPLE = 0x200001,  ///< The key in ECB, then the MAC of the clear key: 36 bytes. Our own format.
  TARN_WRAP_CMS = 0x200002,     ///< The RFC 3217 scheme with GOST 28147-89 CFB: 48 bytes. Our own format.
  /// RFC 4357, 6.3, CryptoPro KEK diversification: UKM, key, MAC in 44 bytes. It takes the KEK REVERSED, in
  /// the order `TARN_AGREE_VKO_2001` gives it.
  TARN_WRAP_RFC4357 = 0x200003,
  TARN_WRAP_RFC4357_SIMPLE = 0x200004,  ///< RFC 4357, 6.1, without diversification; the KEK REVERSED.
  TARN_WRAP_TC26 = 0x200005,            ///< RFC 7836, 4.6, KDF_TREE diversification; the KEK as it is.
};

/// Codes of `TARN_KeyWrapCtrl`.
enum TarnKeyWrapCtrl : int { TARN_WRAP_SET_SBOX = 0, TARN_WRAP_GET_SBOX = 1 };

/// Random-number generators (`TARN_RandomGetType`). A hardware generator reports its own type number.
enum TarnRandomType : int { TARN_RANDOM_NONE = 0, TARN_RANDOM_CONGRUENTIAL = 5, TARN_RANDOM_GAMMA = 6 };

/// Character sets of name strings (`TARN_SetInputEncoding`, `TARN_SetOutputEncoding`).
enum TarnCharacterSet : int { TARN_CHARSET_CP1251 = 1, TARN_CHARSET_CP866 = 3, TARN_CHARSET_UTF8 = 5 };

/// The thread's last error after a failure (`TARN_GetLastError`).
enum TarnLastError : int {
  TARN_ERROR_NONE = 0,
  TARN_ERROR_BAD_ARGUMENT = 1,  ///< A wrong or null handle, a null or out-of-range argument.
  TARN_ERROR_MAC_MISMATCH = 3,  ///< A key wrapped in `TARN_WRAP_SIMPLE` failed its check.
  TARN_ERROR_NO_GENERATOR = 4,  ///< No random-number generator runs: read a PSE first.
  TARN_ERROR_UNSUPPORTED = 9,   ///< An unknown or unsupported algorithm.
  TARN_ERROR_UNSUPPORTED_MODE = 10,
  TARN_ERROR_OUT_OF_MEMORY = 11,
  TARN_ERROR_INTERNAL = 12,
  TARN_ERROR_UNKNOWN_PARAMETER_SET = 13,
  TARN_ERROR_KEY_PARAMETERS_DIFFER = 19,  ///< The two keys of an agreement differ in type or parameters.
  TARN_ERROR_UNKNOWN_ENCODING = 20,
  TARN_ERROR_FILE_WRITE = 24,
  TARN_ERROR_OUTPUT_TOO_SMALL = 90,
  TARN_ERROR_ILLEGAL_STATE = 91,  ///< A required earlier step is missing.
};

/// The error library of the entries and the reasons they give.
inline constexpr int TARN_ERROR_LIBRARY = 89;
enum TarnReason : int {
  TARN_REASON_INTERNAL_ERROR = 12,  ///< A callee failed; its own entries lie beneath.
  TARN_REASON_INVALID_PARAMETER = 13,
  TARN_REASON_ILLEGAL_STATE = 14,
  TARN_REASON_UNKNOWN_ALGORITHM = 16,
  TARN_REASON_INVALID_PARAMETER_TYPE = 17,
  TARN_REASON_INVALID_MAC = 18,
  TARN_REASON_OUT_OF_MEMORY = 33,
  TARN_REASON_NULL_PARAMETER = 35,
};

// ---- Callbacks ----

/// Fills `buffer` (room for `size` bytes) with a password or PIN and gives its length; 0 means none.
/// `read_write` is 1 when the secret is being set.
using TARN_PASSWORD_CALLBACK = int (*)(char* buffer, int size, int read_write, void* user_data);

/// Asked for key presses while the generator gathers entropy: shows `character` as the key to press, the
/// `number`th of `total`, and gives the key pressed, or a negative number to cancel.
using TARN_KEY_PRESS_CALLBACK = int (*)(int character, int number, int total, void* user_data);

/// Asked to make the token of `path` present; gives 1 once it is.
using TARN_DEVICE_CALLBACK = int (*)(const char* path, void* user_data);

/// Called with 13 before and 14 after each access to the PSE's random-state file, which another process must
/// not touch meanwhile.
enum class StateAccess : int;
using TARN_LOCK_CALLBACK = void (*)(StateAccess event);

// ---- Secret keys (symmetric keys, derived material and shared secrets) ----
//
// A SecretKey holds its bytes masked in memory. Families take bytes from its front; what is left is
// available. A family that keeps a key keeps its own copy, so the caller may free its SecretKey at once.

/// A copy of `length` (> 0) bytes.
TARN_SECRET_KEY* TARN_SECRET_KEY_init(const void* bytes, int length);
/// `length` random bytes; a generator must run.
TARN_SECRET_KEY* TARN_SecretKeyRandomBytes(int length);
/// A new key for `TARN_CIPHER_GOST28147_89`, the only algorithm it knows: 32 random bytes.
TARN_SECRET_KEY* TARN_SecretKeyGenerate(int algorithm);
/// A new SecretKey of the available bytes.
TARN_SECRET_KEY* TARN_SECRET_KEY_dup(TARN_SECRET_KEY* key);
/// The number of available bytes; 0 for a wrong handle.
int TARN_SecretKeyGetLength(TARN_SECRET_KEY* key);
/// 0 when both hold the same bytes, of which the same number were taken; -1 for a wrong handle.
int TARN_SECRET_KEY_comp(TARN_SECRET_KEY* a, TARN_SECRET_KEY* b);
/// Wipes and frees the key; 0 for a wrong handle.
int TARN_SecretKeyFree(TARN_SECRET_KEY* key);
int TARN_SECRET_KEY_free(TARN_SECRET_KEY* key);

// ---- Ciphers ----
//
// New, optionally Ctrl, Init, any number of Update, Final; then Init again or Free. The key is the first 32
// available bytes of a SecretKey; CNT, CFB and CBC need an 8-byte IV, ECB and MAC take none, or an optional
// one for MAC. A failed Init leaves the object unusable until an Init succeeds.

TARN_CIPHER* TARN_CipherNew(int algorithm, int mode);
int TARN_CipherInit(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv, int direction);
int TARN_CipherInitEncrypt(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv);
int TARN_CipherInitDecrypt(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv);
/// For `TARN_MODE_MAC` only.
int TARN_CipherInitMAC(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv);
/// Ciphers `length` bytes, a multiple of the block length for ECB and CBC, into `output`, or in place when
/// `output` is null; `*output_length` receives `length`. A MAC object takes the bytes and may give null for
/// both.
int TARN_CipherUpdate(TARN_CIPHER* cipher, uint8_t* output, int* output_length, const uint8_t* input,
                      int length);
int TARN_CipherUpdateMAC(TARN_CIPHER* cipher, const uint8_t* input, int length);
/// A MAC object writes its 4-byte MAC to `output`; the other modes write nothing and set `*length` to 0.
int TARN_CipherFinal(TARN_CIPHER* cipher, uint8_t* output, int* length);
int TARN_CipherFinalMAC(TARN_CIPHER* cipher, uint8_t* output, int* length);
/// One of `TarnCipherCtrl`.
int TARN_CipherCtrl(TARN_CIPHER* cipher, int code, int value);
int TARN_CipherGetMode(const TARN_CIPHER* cipher);
int TARN_CipherGetKeyLength(const TARN_CIPHER* cipher);
int TARN_CipherGetBlockLength(const TARN_CIPHER* cipher);
int TARN_CipherGetIVLength(const TARN_CIPHER* cipher);
int TARN_CipherGetMACLength(const TARN_CIPHER* cipher);
/// A MAC object that goes on from where this one is, independently.
TARN_CIPHER* TARN_CipherCloneMAC(const TARN_CIPHER* cipher);
int TARN_CipherFree(TARN_CIPHER* cipher);

// ---- Digests ----
//
// New, optionally Ctrl, Init, any number of Update, Final; Init again starts a new hash. Final writes
// `TARN_DigestGetDigestLength` bytes; a finished digest takes no more until Init.

TARN_DIGEST* TARN_DigestNew(int algorithm);
int TARN_DigestInit(TARN_DIGEST* digest);
int TARN_DigestReset(TARN_DIGEST* digest);
/// One of `TarnDigestCtrl`.
int TARN_DigestCtrl(TARN_DIGEST* digest, int code, int value);
int TARN_DigestUpdate(TARN_DIGEST* digest, const void* data, int length);
int TARN_DigestFinal(TARN_DIGEST* digest, uint8_t* output, int* length);
int TARN_DigestGetBlockLength(const TARN_DIGEST* digest);
int TARN_DigestGetDigestLength(const TARN_DIGEST* digest);
/// A digest that goes on from where this one is, independently.
TARN_DIGEST* TARN_DigestClone(const TARN_DIGEST* digest);
int TARN_DigestFree(TARN_DIGEST* digest);

// ---- HMAC (RFC 2104) ----
//
// New, Init with a key, any number of Update, Final; then Reset, or Init with another key, for the next
// message. The object keeps its own copy of the key. `TARN_DIGEST_GOSTR3411_94` hashes REVERSED inside too,
// so its values match no other implementation.

TARN_HMAC* TARN_HMACNew(int algorithm);
int TARN_HMACInit(TARN_HMAC* hmac, TARN_SECRET_KEY* key);
/// Starts the next message under the key held.
int TARN_HMACReset(TARN_HMAC* hmac);
int TARN_HMACUpdate(TARN_HMAC* hmac, const void* data, int length);
/// Writes `TARN_HMACGetHMACLength` bytes, when `*length` has room for them.
int TARN_HMACFinal(TARN_HMAC* hmac, uint8_t* output, int* length);
int TARN_HMACGetBlockLength(const TARN_HMAC* hmac);
int TARN_HMACGetHMACLength(const TARN_HMAC* hmac);
TARN_HMAC* TARN_HMACClone(const TARN_HMAC* hmac);
int TARN_HMACFree(TARN_HMAC* hmac);

// ---- Signatures (GOST R 34.10-2001 and 2012) ----
//
// New on a key object, optionally SetDigestAlgorithm and Ctrl, Init, any number of Update, Final; or Init and
// Digest with a ready hash. Signatures are r then s, each big-endian, 64 or 128 bytes. A key on a token signs
// on the token. See `TARN_SIGN_TOGGLE_REVERSAL` for the order in which the hash is read: `TARN_SignDigest`
// reads it big-endian, so pass the standard's hash REVERSED.

TARN_SIGN_CTX* TARN_SignNew(PKEY_CTX* key);
TARN_SIGN_CTX* TARN_VerifyNew(PKEY_CTX* key);
int TARN_SignInit(TARN_SIGN_CTX* ctx);
int TARN_VerifyInit(TARN_SIGN_CTX* ctx);
int TARN_SignUpdate(TARN_SIGN_CTX* ctx, const void* data, int length);
inline int TARN_VerifyUpdate(TARN_SIGN_CTX* ctx, const void* data, int length) {
  return TARN_SignUpdate(ctx, data, length);
}
/// Signs the hash of what Update took. The hash stays until Init: a call again signs it again, and Update
/// fails with `TARN_ERROR_ILLEGAL_STATE` until Init.
int TARN_SignFinal(TARN_SIGN_CTX* ctx, uint8_t* signature, int* length);
int TARN_SignDigest(TARN_SIGN_CTX* ctx, const uint8_t* hash, int hash_length, uint8_t* signature,
                    int* length);
/// 1 for a valid signature.
int TARN_VerifyFinal(TARN_SIGN_CTX* ctx, const uint8_t* signature, int length);
int TARN_VerifyDigest(TARN_SIGN_CTX* ctx, const uint8_t* hash, int hash_length, const uint8_t* signature,
                      int length);
/// 64 or 128.
int TARN_SignGetSignatureLength(const TARN_SIGN_CTX* ctx);
int TARN_SignGetDigestAlgorithm(const TARN_SIGN_CTX* ctx);
/// Only the key's own digest is accepted.
int TARN_SignSetDigestAlgorithm(TARN_SIGN_CTX* ctx, int algorithm);
/// One of `TarnSignCtrl`.
int TARN_SignCtrl(TARN_SIGN_CTX* ctx, int code);
int TARN_SignFree(TARN_SIGN_CTX* ctx);
inline int TARN_VerifyGetSignatureLength(const TARN_SIGN_CTX* ctx) {
  return TARN_SignGetSignatureLength(ctx);
}
inline int TARN_VerifyGetDigestAlgorithm(const TARN_SIGN_CTX* ctx) {
  return TARN_SignGetDigestAlgorithm(ctx);
}
inline int TARN_VerifySetDigestAlgorithm(TARN_SIGN_CTX* ctx, int algorithm) {
  return TARN_SignSetDigestAlgorithm(ctx, algorithm);
}
inline int TARN_VerifyCtrl(TARN_SIGN_CTX* ctx, int code) { return TARN_SignCtrl(ctx, code); }
inline int TARN_VerifyFree(TARN_SIGN_CTX* ctx) { return TARN_SignFree(ctx); }

// ---- Key objects ----
//
// One type serves the three families below: every function accepts any key object. A key object is counted;
// the Free calls drop one reference, and objects made from it hold references of their own.

// Key pairs.
PKEY_CTX* TARN_KeyPairNew();
int TARN_KeyPairFree(PKEY_CTX* key);
/// Attaches the opened PSE of a PSE handle, which protects private keys; a PSE on a token keeps keys there.
int TARN_KeyPairSetPSE(PKEY_CTX* key, PSE_CTX* pse);
/// A new pair of `TarnSignAlgorithm` on a `TarnParameterSet`, under the attached PSE or on its token.
int TARN_KeyPairGenerate(PKEY_CTX* key, int algorithm, int parameter_set);
/// One of `TarnKeyEncoding`, copied out.
int TARN_KeyPairGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding);
/// Write encodings 0, 1, 2 and 3 to the path set with `TARN_PrivateKeySetPath`.
int TARN_KeyPairWritePrivateKey(PKEY_CTX* key);
int TARN_KeyPairWriteRawPrivateKey(PKEY_CTX* key);
int TARN_KeyPairWriteRawPublicKey(PKEY_CTX* key);
int TARN_KeyPairWritePublicKey(PKEY_CTX* key);
/// A `TarnSignAlgorithm`, and a `TarnParameterSet` (11 for every secp256r1 key).
int TARN_KeyPairGetAlgorithm(PKEY_CTX* key);
int TARN_KeyPairGetParameters(PKEY_CTX* key);
/// New key objects that share the key: the public one without PSE, path or password.
PKEY_CTX* TARN_KeyPairGetPublicKey(PKEY_CTX* key);
PKEY_CTX* TARN_KeyPairGetPrivateKey(PKEY_CTX* key);
/// 1 when the two hold the halves of one pair.
int TARN_IsKeyPair(PKEY_CTX* private_key, PKEY_CTX* public_key);

// Private keys: in a key file under a PSE, on a token, or raw (encoding 1).
PKEY_CTX* TARN_PrivateKeyNew();
int TARN_PrivateKeyFree(PKEY_CTX* key);
int TARN_PrivateKeySetPSE(PKEY_CTX* key, PSE_CTX* pse);
/// Asked for the key file's password when none is set.
int TARN_PrivateKeySetPasswordCallback(PKEY_CTX* key, TARN_PASSWORD_CALLBACK callback, void* user_data);
/// The key's file, or its path on the PSE's token. Clears the encoded key.
int TARN_PrivateKeySetPath(PKEY_CTX* key, const char* path);
/// A copy of the key in encoding 0 or 1. Clears the path.
int TARN_PrivateKeySetEncoded(PKEY_CTX* key, const void* bytes, int length);
int TARN_PrivateKeySetPassword(PKEY_CTX* key, const void* password, int length);
int TARN_PrivateKeyRead(PKEY_CTX* key);
/// Reads encoding 1 of a key of `TarnSignAlgorithm` on the `TarnParameterSet`, under the attached PSE.
int TARN_PrivateKeyReadRaw(PKEY_CTX* key, int algorithm, int parameter_set);
/// A key on a token gives none.
int TARN_PrivateKeyGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding);
int TARN_PrivateKeyWrite(PKEY_CTX* key);
int TARN_PrivateKeyWriteRaw(PKEY_CTX* key);
int TARN_PrivateKeyGetAlgorithm(PKEY_CTX* key);
int TARN_PrivateKeyGetParameters(PKEY_CTX* key);
PKEY_CTX* TARN_PrivateKeyGetPublicKey(PKEY_CTX* key);

// Public keys: from a certificate, a SubjectPublicKeyInfo (encoding 3) or a raw point (encoding 2).
PKEY_CTX* TARN_PublicKeyNew();
int TARN_PublicKeyFree(PKEY_CTX* key);
/// A file, or for a certificate also a token path.
int TARN_PublicKeySetPath(PKEY_CTX* key, const char* path);
int TARN_PublicKeySetEncoded(PKEY_CTX* key, const void* bytes, int length);
/// The key of a certificate in DER, PEM or base64.
int TARN_PublicKeyReadCertificate(PKEY_CTX* key);
int TARN_PublicKeyReadRaw(PKEY_CTX* key, int algorithm, int parameter_set);
int TARN_PublicKeyRead(PKEY_CTX* key);
int TARN_PublicKeyGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding);
int TARN_PublicKeyWriteRaw(PKEY_CTX* key);
int TARN_PublicKeyWrite(PKEY_CTX* key);
int TARN_PublicKeyGetAlgorithm(PKEY_CTX* key);
int TARN_PublicKeyGetParameters(PKEY_CTX* key);

// ---- Key agreement ----
//
// New; an own key (SetPrivateKey or GenerateKeyPair) and a peer's (SetPeerPublicKey) of one type and
// parameter set, in either order; ComputeSharedSecret as often as needed. A UKM of zero, or none, counts as
// 1; a key on a token takes 8 UKM bytes and gives 32 bytes for every VKO.

TARN_KEY_AGREE* TARN_KeyAgreeNew();
/// One of `TarnAgreeCtrl`.
int TARN_KeyAgreeCtrl(TARN_KEY_AGREE* agree, int code, int value);
/// An ephemeral own key of the agreement's or signature's algorithm on the `TarnParameterSet`.
int TARN_KeyAgreeGenerateKeyPair(TARN_KEY_AGREE* agree, int algorithm, int parameter_set);
int TARN_KeyAgreeSetPrivateKey(TARN_KEY_AGREE* agree, PKEY_CTX* key);
int TARN_KeyAgreeSetPeerPublicKey(TARN_KEY_AGREE* agree, PKEY_CTX* key);
/// The own key object, with a reference for the caller: its encodings 2 and 3 go to the peer.
PKEY_CTX* TARN_KeyAgreeGetPublicKey(TARN_KEY_AGREE* agree);
/// One of `TarnAgreement`, with a UKM (little-endian) of the set length, or null.
TARN_SECRET_KEY* TARN_KeyAgreeComputeSharedSecret(TARN_KEY_AGREE* agree, int agreement, const uint8_t* ukm);
int TARN_KeyAgreeFree(TARN_KEY_AGREE* agree);

// ---- Key derivation ----
//
// New, optionally Ctrl, Derive, then take the material piece by piece; a new Derive replaces it.

TARN_KEY_DERIVE* TARN_KeyDeriveNew(int derivation);
/// One of `TarnDeriveCtrl`.
int TARN_KeyDeriveCtrl(TARN_KEY_DERIVE* derive, int code, int value, const void* bytes);
/// Derives `size` bytes from ALL available bytes of `input`, which it uses up, and the seed (null: none).
int TARN_KeyDerive(TARN_KEY_DERIVE* derive, TARN_SECRET_KEY* input, int size, const uint8_t* seed,
                   int seed_length);
int TARN_KeyDeriveGetAvailable(const TARN_KEY_DERIVE* derive);
/// The next `length` bytes; 0 takes all that are left.
TARN_SECRET_KEY* TARN_KeyDeriveGetSecretKey(TARN_KEY_DERIVE* derive, int length);
/// The next 32 bytes as a key for `TARN_CIPHER_GOST28147_89`.
TARN_SECRET_KEY* TARN_KeyDeriveGenerateSecretKey(TARN_KEY_DERIVE* derive, int algorithm);
/// The next `length` bytes, copied to `destination`.
int TARN_KeyDeriveGetIV(TARN_KEY_DERIVE* derive, uint8_t* destination, int length);
int TARN_KeyDeriveFree(TARN_KEY_DERIVE* derive);
/// The IPsec expansion of `TARN_KDF_IPSEC_STREEBOG_256` and its kin, for a key held as bytes: T(1) T(2) ...
/// cut to `output_length`, where T(i) = HMAC(key, T(i-1) | seed | [i]) over the HMAC `hmac_algorithm`,
/// T(0) is empty and [i] is the low byte of i with a non-zero `counter` (prf+ of IKEv2, RFC 7296, 2.13),
/// else nothing (IKEv1, RFC 2409, 5.5). The values are in the HMAC's byte order.
int IPSEC_KEYMAT(int hmac_algorithm, const uint8_t* key, int key_length, const uint8_t* seed, int seed_length,
                 uint8_t* output, int output_length, int counter);

// ---- Key wrap ----
//
// New, optionally Ctrl, Init with a 32-byte KEK, then any number of KeyWrap and KeyUnwrap.

TARN_KEY_WRAP* TARN_KeyWrapNew(int algorithm);
/// One of `TarnKeyWrapCtrl`.
int TARN_KeyWrapCtrl(TARN_KEY_WRAP* wrap, int code, int value);
int TARN_KeyWrapInit(TARN_KEY_WRAP* wrap, TARN_SECRET_KEY* kek);
/// Wraps the 32 available bytes of `key` with the UKM (`TARN_KeyWrapGetIVLength` bytes; null: random ones)
/// into `TARN_KeyWrapGetWrappedLength` bytes, when `*length` has room for them.
int TARN_KeyWrap(TARN_KEY_WRAP* wrap, TARN_SECRET_KEY* key, const uint8_t* ukm, uint8_t* output, int* length);
/// Reads the first `TARN_KeyWrapGetWrappedLength` bytes and checks them; `TARN_WRAP_CMS` reads all `length`
/// bytes, and refuses a surplus. A key that fails its check gives null.
TARN_SECRET_KEY* TARN_KeyUnwrap(TARN_KEY_WRAP* wrap, const uint8_t* wrapped, int length);
int TARN_KeyWrapGetWrappedLength(const TARN_KEY_WRAP* wrap);
int TARN_KeyWrapGetIVLength(const TARN_KEY_WRAP* wrap);
int TARN_KeyWrapFree(TARN_KEY_WRAP* wrap);

// ---- PSE and random numbers ----
//
// A PSE handle names where a PSE lives (a directory, a token path beginning "pkcs11", or the paths of its
// four parts) or holds the parts in memory; reading it opens the PSE and starts the random generator.

PSE_CTX* TARN_PSENew();
int TARN_PSEFree(PSE_CTX* pse);
int TARN_PSESetPath(PSE_CTX* pse, const char* path);
int TARN_PSESetMkeyPath(PSE_CTX* pse, const char* path);
int TARN_PSESetMasksPath(PSE_CTX* pse, const char* path);
int TARN_PSESetKEKPath(PSE_CTX* pse, const char* path);
int TARN_PSESetRandPath(PSE_CTX* pse, const char* path);
int TARN_PSESetMkey(PSE_CTX* pse, const void* bytes, int length);
int TARN_PSESetMasks(PSE_CTX* pse, const void* bytes, int length);
int TARN_PSESetKEK(PSE_CTX* pse, const void* bytes, int length);
int TARN_PSESetRand(PSE_CTX* pse, const void* bytes, int length);
/// Copy out a part: `*length` receives its size, and a destination needs room for it; a null destination
/// only asks for the size. `TARN_PSEGetRand` of a read PSE gives a fresh 36-byte state, and fails below 36
/// bytes also with a null destination.
int TARN_PSEGetMkey(PSE_CTX* pse, uint8_t* destination, int* length);
int TARN_PSEGetMasks(PSE_CTX* pse, uint8_t* destination, int* length);
int TARN_PSEGetKEK(PSE_CTX* pse, uint8_t* destination, int* length);
int TARN_PSEGetRand(PSE_CTX* pse, uint8_t* destination, int* length);
/// Asked for the password of the masks when none is set.
int TARN_PSESetPasswordCallback(PSE_CTX* pse, TARN_PASSWORD_CALLBACK callback, void* user_data);
/// Asked for key presses when the generator must gather entropy; it replaces a plug-in's gathering.
int TARN_PSESetRandCallback(PSE_CTX* pse, TARN_KEY_PRESS_CALLBACK callback, void* user_data);
int TARN_PSESetDeviceCallback(PSE_CTX* pse, TARN_DEVICE_CALLBACK callback, void* user_data);
int TARN_PSESetLockCallback(PSE_CTX* pse, TARN_LOCK_CALLBACK callback);
/// The password of the masks.
int TARN_PSESetPassword(PSE_CTX* pse, const void* password, int length);
/// The `TarnSbox` of a new PSE.
int TARN_PSESetSbox(PSE_CTX* pse, int sbox);
int TARN_PSERead(PSE_CTX* pse);
int TARN_PSEWrite(PSE_CTX* pse);
int TARN_PSEGenerate(PSE_CTX* pse);
int TARN_PSEErase(PSE_CTX* pse);

/// A `TarnRandomType`.
int TARN_RandomGetType();
/// The type when a generator runs, else 0 and `TARN_ERROR_NO_GENERATOR`.
int TARN_RandomInited();
/// Reads the PSE unless a generator runs already.
int TARN_RandomInit(PSE_CTX* pse);
/// Stops the generator; fails with `TARN_ERROR_ILLEGAL_STATE` when none runs.
int TARN_RandomClose();
/// `length` random bytes; 0 without an entry when no generator runs (`TARN_ERROR_NO_GENERATOR`).
int TARN_RandomBytes(uint8_t* buffer, int length);

// ---- Errors ----

/// 1 when the thread's queue holds an entry; otherwise 0, and the last errors are cleared too.
int TARN_ErrorCheck();
void TARN_ErrorClear();
/// The thread's entries, oldest first, one line each: the thread id, the entry's text ("error:" with its code
/// and the names of library, function and reason), source file, line and data, joined by colons. They leave
/// the queue. Null when there are none. Release with `TARN_Free`.
char* TARN_ErrorGetString();
int TARN_GetLastError();
int TARN_SetLastError(int code);
/// The last return value of a PKCS #11 module, 0 for none.
unsigned long TARN_GetLastTokenError();
void TARN_SetLastTokenError(unsigned long value);

// ---- Library services and start ----

/// Three lines: product and version, "Release: " and the build time, and the maker's notice.
const char* TARN_GetVersion();
/// A hex dump headed "thread: title (length):"; release with `TARN_Free`.
char* TARN_Dump(const char* title, const void* bytes, int length);
/// One of `TarnCharacterSet`, for the names the library reads and writes.
int TARN_SetInputEncoding(int character_set);
int TARN_SetOutputEncoding(int character_set);
void TARN_Free(void* memory);
/// The PIN callback of the token sessions opened from now on.
void TARN_TokenSetPasswordCallback(TARN_PASSWORD_CALLBACK callback);
/// Overwrites the file with zeros and removes it; a token path removes the object.
int TARN_FileErase(const char* path);
/// 1 when the known-answer tests and the integrity checks pass.
int TARN_SelfTest();

/// Memory routines kept for the program: they are stored and given back, and all must be given at once.
void TARN_set_mem_functions(void* (*allocate)(size_t), void* (*reallocate)(void*, size_t),
                            void (*release)(void*));
void TARN_get_mem_functions(void* (**allocate)(size_t), void* (**reallocate)(void*, size_t),
                            void (**release)(void*));
void TARN_set_locked_mem_functions(void* (*allocate)(size_t), void (*release)(void*));
void TARN_get_locked_mem_functions(void* (**allocate)(size_t), void (**release)(void*));
/// Replacements for memmove, memcpy and memset, taken when all three are given.
void TARN_set_memove_functions(void* (*move)(void*, const void*, size_t),
                               void* (*copy)(void*, const void*, size_t), void* (*set)(void*, int, size_t));

/// Starts the library once, and loads the entropy plug-in "libquelm.so" when there is one; gives 1.
int TARN_Init();
/// Undoes `TARN_Init`; the library itself stops when no other starter holds it. 1 when stopped.
int TARN_Close();
int TARN_Inited();

}  // namespace tarnwell
