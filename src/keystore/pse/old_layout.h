// Opening a PSE in the older layout (old_files.h). The directory keeps that layout.
#pragma once

#include <cstdint>

#include "gost/r3410/key.h"
#include "keystore/pse/old_files.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

inline constexpr int old_sbox_shares = 7;
inline constexpr int old_sbox_record_size = old_header_size + old_sbox_shares * sizeof(Sbox);

/// `kek_record`, unless it is null, stands for the 42 bytes of the KEK's file. When no generator runs, this
/// starts one from the master key's first share and then renews the shares, as `PSE_gk_backup` does; should
/// that fail, the generator is removed again.
PSE* TARNLIB_init_ex(const char* directory, const uint8_t* kek_record);

/// Gives the master key eight fresh shares in the directory that holds the file `path`. The old ones are in
/// "gk.db2" until the new are on the disk. Starts the generator like `TARNLIB_init_ex`.
int PSE_gk_backup(const char* path);

/// Reads a master-key file, whose shares may be fewer than it says. `first_share` gets 32 bytes. The key is
/// left CLEAR in the record, for `GOSTE_KEY_init`; a failure destroys it.
int PSE_load_mkey_old(const char* path, GOSTE_KEY* key, uint8_t* first_share, const uint8_t* sbox);

/// A PSE with that master key, and no KEK.
PSE* PSE_init_old(const char* master_key_path, uint8_t* first_share, SboxId sbox_id);

/// Give a PSE that is not shared yet its S-box: from the 454 bytes of "uz.db3", or the 64 bytes themselves.
int PSE_load_sbox_old(PSE* pse, const uint8_t* record);
int PSE_load_sbox(PSE* pse, const uint8_t* sbox);

/// The 64 bytes of the S-box in such a file; zeros on failure.
int PSE_read_sbox(const char* path, uint8_t* sbox);

/// `PSE_load_kek` for a key record.
int PSE_load_kek_old(PSE* pse, const uint8_t* record);

/// The 32 bytes in a key record under the KEK, REVERSED: a private key is stored little-endian, and so comes
/// out big-endian.
int PSE_read_opaque_old(PSE* pse, const uint8_t* record, uint8_t* out);

/// Reads the signature key's record from the PSE's directory.
int PSE_read_sec_sgn_old(PSE* pse, uint8_t* record);

/// The GOST R 34.10-94 key pair in that record, with the library's own parameters. It is not bound to `pse`.
GOSTS* R3410_read_pse_sec_sgn(PSE* pse, const uint8_t* record);

}  // namespace tarnwell
