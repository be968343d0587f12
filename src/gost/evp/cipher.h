// Any cipher through one interface: the cipher record, its context, block padding and ASN.1 parameters.
//
// The records are in gost_ciphers.h and standard_ciphers.h, and found by name through names.h.
#pragma once

#include <array>
#include <variant>

#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "frame/object/nid.h"
#include "gost/cipher/goste.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

inline constexpr int max_cipher_key_size = 32;
inline constexpr int max_cipher_block_size = 16;
inline constexpr int max_iv_size = 16;

enum class CipherDirection : int { decrypt = 0, encrypt = 1 };

/// How a cipher runs.
struct CipherSlots {
  /// Makes the context's state from the key, and from the IV, direction and S-box that the context holds.
  bool (*init)(EVP_CIPHER_CTX& context, const uint8_t* key);

  /// Gets a keyed context and one or more whole blocks; `output` may be the input itself.
  bool (*do_cipher)(EVP_CIPHER_CTX& context, uint8_t* output, ByteView input);
};

/// How the parameters of a cipher's AlgorithmIdentifier are written and read; both null when it has none.
struct CipherParameterSlots {
  bool (*set_asn1_parameters)(const EVP_CIPHER_CTX& context, ASN1_TYPE* parameters);
  bool (*get_asn1_parameters)(EVP_CIPHER_CTX& context, const ASN1_TYPE* parameters);
};

/// A cipher in one mode. The records are constant and shared.
struct EVP_CIPHER {
  Nid nid;
  int block_size;  ///< 1 for the modes that take any length, and are not padded.
  int key_len;
  int iv_len;
  CipherSlots slots;
  CipherParameterSlots parameters;
  const uint8_t* (*default_sbox)() = nullptr;  ///< For a context that has none.
  Nid parameter_set = Nid::undef;  ///< The S-box meant for it in messages. It is the caller who sets it.
};

/// A running cipher; it belongs to one thread at a time, and wipes itself.
struct EVP_CIPHER_CTX {
  const EVP_CIPHER* cipher = nullptr;
  CipherDirection direction = CipherDirection::decrypt;
  std::array<uint8_t, max_iv_size> iv{};  ///< The one that the message starts with.

  /// For the CryptoPro and TC26 records. Set it before the key; an init that finds none takes the record's
  /// default. It is not owned, and stays until the context is cleaned.
  const uint8_t* sbox = nullptr;

  /// There is none until a key is given, nor after a failure.
  std::variant<std::monostate, GOSTE, Owned<::EVP_CIPHER_CTX>> state;

  SecretArray<max_cipher_block_size> held{};  ///< Input that waits for the rest of its block, or for final.
  int held_length = 0;
};

// Init, update and final give 1 or 0, and leave the errors of the cipher beneath. Once one has failed, the
// context needs a key again. No input is copied to the output unless it has been through the cipher.

/// The arguments may come in several calls: a null cipher or IV keeps the one that the context has (at first
/// zeros). A key starts the message. An IV without a key is only noted for the next key; another cipher or
/// direction without a key ends the message that was running.
int EVP_CipherInit(EVP_CIPHER_CTX* context, const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv,
                   CipherDirection direction);

/// Takes any length, 0 too, and writes whole blocks: less than `length` plus one block. Decryption keeps the
/// last block back for final. `output` may be the input itself.
int EVP_CipherUpdate(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length, const void* input,
                     int length);

/// The same without keeping a block back: for decrypting whole blocks that have no padding, and need no
/// final.
int _EVP_DecryptUpdate(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length, const void* input,
                       int length);

/// Adds the padding of RFC 5652, section 6.3, or checks and removes it, and writes at most one block. A
/// cipher whose block size is 1 writes nothing.
int EVP_CipherFinal(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length);

/// Wipes the context and makes it as new; null is ignored.
void EVP_CIPHER_CTX_cleanup(EVP_CIPHER_CTX* context);

/// The object that names the cipher in an AlgorithmIdentifier, which for RC2 and RC4 is one for all key
/// lengths; `Nid::undef` when there is none.
Nid EVP_CIPHER_type(const EVP_CIPHER* cipher);

/// Writes the context's IV, and what else the cipher needs, as an AlgorithmIdentifier's parameters: 1 or 0.
/// For a cipher that has none they stay as they are.
int EVP_CIPHER_param_to_asn1(const EVP_CIPHER_CTX* context, ASN1_TYPE* parameters);

/// The reverse, to be called between giving the cipher and giving the key. For RC2 it may change the
/// context's cipher, and so the key length. After a failure the context has no cipher.
int EVP_CIPHER_asn1_to_param(EVP_CIPHER_CTX* context, const ASN1_TYPE* parameters);

/// The parameter slots of the ciphers that have their IV as an OCTET STRING.
bool EVP_CIPHER_set_asn1_iv(const EVP_CIPHER_CTX& context, ASN1_TYPE* parameters);
bool EVP_CIPHER_get_asn1_iv(EVP_CIPHER_CTX& context, const ASN1_TYPE* parameters);
inline constexpr CipherParameterSlots iv_as_octet_string{EVP_CIPHER_set_asn1_iv, EVP_CIPHER_get_asn1_iv};

}  // namespace tarnwell
