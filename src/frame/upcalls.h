// The few calls from the frame into the layers above it, which define them.
#pragma once

#include "frame/base/buffer.h"
#include "frame/base/format.h"
#include "frame/file/directory.h"
#include "frame/object/nid.h"
#include "frame/random/rand_lib.h"

namespace tarnwell {

// gost/curve/built_in.cpp

/// Between these two calls each built-in curve is read once, and its generator has a table that all share.
/// Curves that hold a table keep it after the second.
void ECPOINT_FBW_cache_init();
void ECPOINT_FBW_cache_close();

// gost/evp/names.cpp

/// Between these two calls the digest and cipher records can be found by name.
void EVP_add_all_algorithms();
void EVP_cleanup();

// gost/mask/start.cpp

int PSE_mask_init();
void PSE_mask_close();

// gost/selftest/suites.cpp

/// Every check of the built-in tables, stopping at the first that fails; 1 or 0.
int TARNLIB_check_data_integrity();

// keystore/random/pse_rand.cpp

/// Unless a generator runs, starts the gamma generator with a seed from the card. `types` is as for
/// `PSE_rand_init_hardware`, and so is the result.
int PSE_pseudo_rand_init_hardware(const RandType* types);

/// Cleans up and removes the current generator, if any.
void PSE_rand_close();

// keystore/token/module.cpp

/// They count the users of the PKCS #11 modules. When the last has gone, each module is unloaded as soon as
/// no session holds it.
void PKCS11_init();
void PKCS11_close();

// keystore/token/files.cpp

/// Calls back with "prefix/id" for each object of the kind in `flags` that lies directly in `directory` or,
/// if recursive, anywhere on the token. Objects without an id are passed over.
int pkcs11_by_dir(const char* directory, WalkFlag flags, WalkCallback callback, void* user_data);

/// 1 when a public key or a certificate has that id or lies below it. Needs no login, and empties the error
/// queue.
int pkcs11_file_exists(const char* path);

/// Destroys the key pair with that id or, when no private key has it, the certificates. Finding neither is
/// success.
int pkcs11_file_destroy(const char* path);

// keystore/token/path.cpp

/// 1 when the module that the path names can be loaded. Empties the error queue.
int pkcs11_inited(const char* path);

/// `pkcs11_token_present` without the slot.
int pkcs11_token_inserted(const char* path);

// keystore/token/queries.cpp

/// What the functions of frame/file/token.h do for a token path.
int pkcs11_logout(const char* path);
int pkcs11_change_pin(const char* path, const char* old_pin, const char* new_pin);
int pkcs11_pin_required(const char* path);
int pkcs11_get_label(const char* path, char* destination, int* size);
int pkcs11_get_id(const char* path, char* destination, int* size);
int pkcs11_get_slot_name(const char* path, char* destination, int* size);

// messages/cms/protected_buffer.cpp

/// Bytes under a password: a CMS encryptedData (RFC 5652, 8) of the DER of a digestedData (RFC 5652, 7) of
/// them, under GOST 28147-89 CFB (174) or, when `cipher` asks for it, DES-EDE3-CBC (44); any other cipher
/// is 174. The key is `CMS_passwd2key`'s: an all-zero salt and `iterations` (2048 for 0 or less) that are
/// stored nowhere, so the same count must open it. A `length` or `password_length` of 0 or less means up to
/// the zero byte. `format` is `Format::der` or `Format::pem`; `reserved` is not used. The IV comes from
/// `RAND_bytes`, so a generator must run. Null after (66, 326, 12) and (66, 326, 66).
BUFFER* _BUFFER_encrypt(const void* data, int length, Nid cipher, const void* password, int password_length,
                        int iterations, void* reserved, Format format);
/// The same with the password first taken from the input character set to UTF-8, unless `raw` is set or
/// the password is empty. This is how a PSE keeps its masks.
BUFFER* _BUFFER_encrypt_ex(const void* data, int length, Nid cipher, const void* password,
                           int password_length, int iterations, void* reserved, Format format, int raw);
/// `_BUFFER_encrypt` into DER, with the password as given; `BUFFER_encrypt` with 2048 iterations.
BUFFER* BUFFER_encrypt_ex(const void* data, int length, Nid cipher, const void* password, int password_length,
                          int iterations, void* reserved);
BUFFER* BUFFER_encrypt(const void* data, int length, Nid cipher, const void* password, int password_length);

/// The bytes of such a container, DER or PEM, under the password as given: reason 127 for no encryptedData,
/// 128 for no digestedData inside (also the mark of a wrong password under 174), 129 for no data inside
/// that, 126 for a digest that does not match; each closed by (66, 327, 66).
BUFFER* _decrypt(const void* data, int length, const void* password, int password_length, int iterations);
/// `_decrypt` with the password as given when `raw` is set; otherwise first in UTF-8 from the input
/// character set and, when that fails, as given (so that a container written either way opens).
BUFFER* _BUFFER_decrypt_ex(const void* data, int length, const void* password, int password_length,
                           int iterations, int raw);
/// `_BUFFER_decrypt_ex` with `raw` set; `BUFFER_decrypt` with 2048 iterations.
BUFFER* _BUFFER_decrypt(const void* data, int length, const void* password, int password_length,
                        int iterations);
BUFFER* BUFFER_decrypt_ex(const void* data, int length, const void* password, int password_length,
                          int iterations);
BUFFER* BUFFER_decrypt(const void* data, int length, const void* password, int password_length);

// pki/extensions/standard.cpp

/// Registers the methods of the standard extensions (pki/extensions/method.h); 1.
int X509V3_add_standard_extensions();

// pki/extensions/method.cpp

/// Empties the registry of extension methods.
void X509V3_EXT_cleanup();

}  // namespace tarnwell
