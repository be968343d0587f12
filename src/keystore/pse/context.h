// PSE_CTX, the handle through which a PSE is made, opened, written and erased.
//
// Say where the PSE lives (keystore/token/pse_method.h has what differs on a token), then either generate and
// write it, or read it. Each call holds the context's lock, so threads may share one. A null or foreign
// handle fails with `LastError::bad_argument`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frame/base/buffer.h"
#include "frame/base/lock.h"
#include "frame/base/type_tag.h"
#include "frame/file/flags.h"
#include "frame/file/token.h"
#include "frame/random/rand_lib.h"
#include "keystore/pse/file_names.h"
#include "keystore/pse/master_key.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

struct PSE_CTX;

/// Where a PSE is kept. An empty slot does nothing and succeeds.
struct PSE_CTX_METHOD {
  const char* name = nullptr;
  int (*generate)(PSE_CTX* ctx) = nullptr;
  PSE* (*read)(PSE_CTX* ctx) = nullptr;
  int (*write)(PSE_CTX* ctx) = nullptr;
  int (*erase)(PSE_CTX* ctx) = nullptr;
};

/// The method that keeps it in files (file_method.h).
const PSE_CTX_METHOD* PSE_CTX_get_default_method();

enum class PseFlag : uint32_t {
  none = 0,
  leave_generator = 1,    ///< A read neither starts the generator nor touches the random state.
  always_read_parts = 2,  ///< From a token, even when a generator runs.
  raw = 4,                ///< The parts travel as they are stored; a read gives a PSE without keys.
  stored_random = 8,      ///< The random state is given and written as it is held, not made afresh.
  every_part = 16,        ///< An operation fails when a part does, even on a token that needs none.
};
TARNWELL_FLAGS(PseFlag);

/// Called before and after an open reads or rewrites the random state, so that the application can keep
/// other processes off the file. `Lock::rand` is held meanwhile.
enum class StateAccess : int { begin = 13, end = 14 };
using StateLockCallback = void (*)(StateAccess event);

/// One of the four byte strings as which a PSE is stored.
struct PsePart {
  PseFile file;
  std::optional<std::string> path;  ///< Replaces the file's usual place in the directory.
  Owned<BUFFER> content;

  /// The file that `content` came from or went to; a read from another file drops the content.
  std::optional<std::string> origin;
  bool given = false;  ///< By a setter. Such content has no origin, and so wins over any file.
};

struct PSE_CTX {
  TypeTag tag = TypeTag::pse_ctx;
  CRYPTO_LOCK_DATA lock;
  const PSE_CTX_METHOD* method = PSE_CTX_get_default_method();
  PseFlag flags{};  ///< The holder sets them directly, before sharing the context.

  std::optional<std::string> path;  ///< A directory, or a token.
  PsePart master_key{PseFile::master_key};
  PsePart masks{PseFile::masks};
  PsePart kek{PseFile::kek};
  PsePart random_state{PseFile::random_state};
  Owned<PSE> pse;

  // For a new PSE.
  int shares = most_shares;
  SboxId sbox_id = SboxId::cryptopro_a;

  Owned<BUFFER> password;  ///< Of the masks.
  pem_password_cb* password_callback = nullptr;
  void* user_data = nullptr;  ///< For the password callback, and a token's PIN callback.
  KeyPressPrompt prompt;
  DeviceCallback device_callback = nullptr;
  void* device_user_data = nullptr;
  StateLockCallback lock_callback = nullptr;

  // Handed to the file layer.
  FileFlag file_flags{};
  Owned<BUFFER> file_pin;
};

PSE_CTX* PSE_CTX_new();

/// Leaves a null or foreign handle alone, after the entry of `TARN_check_type`.
void PSE_CTX_free(PSE_CTX* ctx);
TARNWELL_OWNED(PSE_CTX, PSE_CTX_free);

/// A new PSE and its parts, in memory alone. Without a generator it first gathers entropy.
int PSE_CTX_generate(PSE_CTX* ctx);

/// Opens the PSE; after a failure the context holds none. Unless a generator runs, this starts one from the
/// random state, which is renewed at once, or else from gathered entropy.
int PSE_CTX_read(PSE_CTX* ctx);

/// Stores the open PSE's parts, over any other PSE and without asking. With `PseFlag::raw` any may be absent,
/// and the stored one then stays.
int PSE_CTX_write(PSE_CTX* ctx);

/// Erases the four stored parts. The keys, the store and all that the context holds stay.
int PSE_CTX_erase(PSE_CTX* ctx);

/// The open PSE, or null. The reference stays the context's.
PSE* PSE_CTX_get_pse(PSE_CTX* ctx);

/// A `length` of 0 or less means up to the zero byte, and a null text clears the setting.
int PSE_CTX_set_path(PSE_CTX* ctx, const char* path, int length);
int PSE_CTX_set_mk_path(PSE_CTX* ctx, const char* path, int length);
int PSE_CTX_set_masks_path(PSE_CTX* ctx, const char* path, int length);
int PSE_CTX_set_kek_path(PSE_CTX* ctx, const char* path, int length);
int PSE_CTX_set_rand_path(PSE_CTX* ctx, const char* path, int length);
int PSE_CTX_set_passwd(PSE_CTX* ctx, const void* password, int length);

/// Give a part, which a read then takes in place of its file. Null and a negative length are refused.
int PSE_CTX_set_mkey(PSE_CTX* ctx, const void* bytes, int length);
int PSE_CTX_set_masks(PSE_CTX* ctx, const void* bytes, int length);
int PSE_CTX_set_kek(PSE_CTX* ctx, const void* bytes, int length);
int PSE_CTX_set_rand(PSE_CTX* ctx, const void* bytes, int length);

/// Copy a part out as it would be written. `*length` is the room on the way in and the part's length on the
/// way out; a null `out` asks for that alone, and too little room fails without an entry.
int PSE_CTX_get_mkey(PSE_CTX* ctx, uint8_t* out, int* length);
int PSE_CTX_get_masks(PSE_CTX* ctx, uint8_t* out, int* length);
int PSE_CTX_get_kek(PSE_CTX* ctx, uint8_t* out, int* length);

/// A fresh random state, which needs a running generator, and a `*length` of 36 even with a null `out`. With
/// `PseFlag::stored_random` it is the held one instead, or no bytes.
int PSE_CTX_get_rand(PSE_CTX* ctx, uint8_t* out, int* length);

/// For a new PSE. The number of shares is brought into the range 2 to 8; an unknown S-box is refused.
int PSE_CTX_set_masks_num(PSE_CTX* ctx, int shares);
int PSE_CTX_set_sbox(PSE_CTX* ctx, SboxId sbox_id);

/// Sets the file layer's flags and, unless it is null, the PIN; a negative length means up to the zero byte.
int PSE_CTX_set_etoken(PSE_CTX* ctx, const char* pin, int pin_length, FileFlag flags);

int PSE_CTX_set_passwd_callback(PSE_CTX* ctx, pem_password_cb* callback);
int PSE_CTX_set_user_data(PSE_CTX* ctx, void* user_data);
int PSE_CTX_set_rand_callback(PSE_CTX* ctx, KeyPressCallback callback);
int PSE_CTX_set_rand_user_data(PSE_CTX* ctx, void* user_data);
int PSE_CTX_set_device_callback(PSE_CTX* ctx, DeviceCallback callback);
int PSE_CTX_set_device_user_data(PSE_CTX* ctx, void* user_data);
int PSE_CTX_set_lock_callback(PSE_CTX* ctx, StateLockCallback callback);

/// Tokens are reached through PKCS#11 alone, so these settings for single makes do nothing.
inline void ETOKEN_set_passwd_callback(pem_password_cb* /*callback*/) {}
inline void RUTOKEN_set_passwd_callback(pem_password_cb* /*callback*/) {}
inline void TOUCH_MEMORY_set_info_callback(DeviceCallback /*callback*/) {}

/// For the methods, which hold the lock: the masks as they are to be stored, or null. Under the context's
/// password, if it has one, in a new DER encryptedData (frame/upcalls.h, `_BUFFER_encrypt_ex` under 174 with
/// 2048 iterations); else clear, which is also how a password is taken off. The callback is never asked.
Owned<BUFFER> stored_masks(const PSE_CTX& ctx);

/// Opens masks that are under a password in place, with the context's password or else the one its callback
/// gives (tried in UTF-8 from the input character set first, then as given); clear masks are left as they
/// are. 0 without an entry for a null argument; else 0 after (66, 333, 12) for no password or a wrong one.
int PSE_CTX_decrypt_masks(BUFFER* masks, PSE_CTX* ctx);

}  // namespace tarnwell
