// What every family of the TARN interface (api/tarn.h) shares: the check of a handle, and the copy-out of
// encodings. Each entry point also runs its body under `guarded`, so that lack of memory becomes an entry.
#pragma once

#include "api/tarn.h"
#include "frame/base/bytes.h"
#include "frame/base/type_tag.h"
#include "frame/error/codes/tarn.h"
#include "frame/error/failure.h"

namespace tarnwell {

/// The failure of a TARN operation.
constexpr Failure tarn_failure(TarnFunction function) { return Failure{Lib::tarn, function}; }

/// Opens an operation on a handle: when `handle` is null or of another kind it leaves the entry of
/// `TARN_check_type` (reason 35 or 17, last error 1), then the operation's own with reason 13, and gives
/// false.
bool is_handle(const void* handle, TypeTag tag, const Failure& fail) noexcept;

/// Gives an encoding to a caller who has `*length` bytes at `destination`: `*length` receives its size in
/// every case, and less room than that fails with reason 13 and last error 90, also for a null destination,
/// which with room enough only asks for the size. A null `length` fails with reason 13.
int copy_out_encoding(ByteView value, uint8_t* destination, int* length, const Failure& fail) noexcept;

/// Whether `value` names one of the S-boxes of GOST 28147-89 that a cipher or key wrap may be set to.
constexpr bool is_sbox(int value) { return value >= TARN_SBOX_CRYPTOPRO_A && value <= TARN_SBOX_TC26_F; }

}  // namespace tarnwell
