// The content-encryption key of an envelope (RFC 5652, 6.2), encrypted for one recipient and recovered by
// the holder of the private key: RSA PKCS #1 v1.5 (RFC 3370, 4.2.1), and the GOST R 34.10 key transport of
// RFC 4490, 4.2 and its key-agreement form of 5.2, with the CryptoPro key wrap of RFC 4357, 6.3. DSA,
// GOST R 34.10-94 and ECR3410 keys agree on a KEK instead (agreement.h).
//
// Failures push their entries under Lib::pkcs7, function PKCS7_cek_encrypt when sending and
// PKCS7_cek_decrypt when receiving and agreeing, and the four message functions close with one more entry
// (Lib::pkcs7). No CEK is written unless its MAC, or its padding, was right.
//
// KEK byte order: the REVERSE of the order in which RFC 4357 and RFC 7836 print a VKO result, which is the
// order of `EVP_cp_r3411_94` and `EVP_tc26_gost3410_2012_256`, and the one that gost/wrap/gost28147.h takes.
#pragma once

#include <cstdint>

#include "gost/evp/cipher.h"
#include "gost/key/key.h"
#include "messages/recipient/recipient_info.h"

namespace tarnwell {

/// The most that `CP_PKCS7_cek_encrypt` writes: a GostR3410-KeyTransport of any GOST key.
inline constexpr int cek_transport_room = 1024;
inline constexpr int vko_ukm_size = 8;
inline constexpr int vko_kek_size = 32;

/// Encrypts `cek` for the certificate of `info`, and returns the length written to `out`, which holds `size`
/// bytes. RSA needs the size of the modulus and the GOST transport `cek_transport_room`; a smaller `out`
/// fails with Pkcs7Reason::output_too_small. The GOST transport takes only a CEK of 32 bytes, and the S-box
/// that `cipher` names, else Pkcs7Reason::unsupported_cipher_type. The caller stores the result as the
/// encrypted key.
int PKCS7_cek_encrypt(uint8_t* out, int size, const uint8_t* cek, int cek_length, PKCS7_RECIP_INFO* info,
                      const EVP_CIPHER* cipher);

/// Recovers the CEK of `info`, whose encrypted key is `encrypted`, with `key`, whose private value is made
/// clear first when a PSE holds it. Returns the CEK length written to `out`, which holds `size` bytes; 0 on
/// failure. `info` is not changed.
int PKCS7_cek_decrypt(uint8_t* out, int size, const uint8_t* encrypted, int encrypted_length,
                      const PKCS7_RECIP_INFO* info, EVP_PKEY* key);

/// RFC 4490, 4.2: a GostR3410-KeyTransport in DER, of an ephemeral key on the curve of the recipient's key
/// (types 271, 388 and 389) and a random 8-byte UKM, into `out` of `cek_transport_room` bytes. VKO applies
/// the curve's cofactor (RFC 7836, 4.3.1).
int CP_PKCS7_cek_encrypt(uint8_t* out, const uint8_t* cek, int cek_length, const PKCS7_RECIP_INFO* info,
                         const EVP_CIPHER* cipher);

/// The receiving side, for a version-0 key transport and a version-3 key agreement (RFC 4490, 5.2), with
/// keys of types 271, 272, 388 and 389; 32 bytes into `out`. On the curves whose cofactor is not 1 a MAC
/// that fails is tried once more without the cofactor, as older senders left it out.
int CP_PKCS7_cek_decrypt(uint8_t* out, const uint8_t* encrypted, int encrypted_length,
                         const PKCS7_RECIP_INFO* info, const EVP_PKEY* key);

/// The KEK of two elliptic GOST keys of one type and parameter set (types 271, 388 and 389), with the
/// cofactor of a 2012 curve applied: the GOST R 34.11-94 or Streebog-256 hash of the CryptoPro form of the
/// VKO point. `ukm` is 8 bytes, LITTLE-endian; 1 and 32 bytes written, or 0.
int CP_ECGOST_VKO(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek);

/// RFC 4357, 5.2: the KEK of two GOST R 34.10-94 keys of one parameter set, the GOST R 34.11-94 hash of
/// y^x mod p written LITTLE-endian. The UKM takes no part, but must be given. A peer value outside 2..p-1 or
/// not of order q is refused (RFC 2631, 2.1.5), and both that and a failed computation give reason 120.
int CP_GOST_VKO(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek);

}  // namespace tarnwell
