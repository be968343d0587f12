// The few calls from the frame into the layers above it, which define them.
#pragma once

#include "frame/file/directory.h"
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

// pki/extensions/standard.cpp

/// Registers the methods of the standard extensions (pki/extensions/method.h); 1.
int X509V3_add_standard_extensions();

// pki/extensions/method.cpp

/// Empties the registry of extension methods.
void X509V3_EXT_cleanup();

}  // namespace tarnwell
