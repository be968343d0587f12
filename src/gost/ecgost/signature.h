// Signing and verifying by GOST R 34.10-2001 and 2012 (RFC 5832, RFC 7091).
//
// Byte order: a digest, of any length, is read BIG-endian, which is the REVERSE of a hash as the standards
// and common tools write it. r and s are big-endian in every form.
#pragma once

#include "gost/ecgost/key.h"
#include "gost/signature/value.h"

namespace tarnwell {

using ECGOST_SIG = R3410_SIG;

inline ECGOST_SIG* ECGOST_SIG_new() { return R3410_SIG_new(); }
inline void ECGOST_SIG_free(ECGOST_SIG* sig) { R3410_SIG_free(sig); }

/// DER, and r then s in `n` bytes each, as `write_signature` and `read_signature` have them.
int i2d_ECGOST_SIG(const ECGOST_SIG* sig, uint8_t** out);
int i2d_ECGOST_SIG_TLS(const ECGOST_SIG* sig, uint8_t** out, int n);
ECGOST_SIG* d2i_ECGOST_SIG(ECGOST_SIG** target, const uint8_t** in, long length);
ECGOST_SIG* d2i_ECGOST_SIG_TLS(ECGOST_SIG** target, const uint8_t** in, long length);

/// Prepares the nonce of the key's next signature. k is the big-endian `k_bytes` modulo q or, without them,
/// random. Whoever learns k, or sees it used twice, has the key. `ctx` is not needed.
int ECGOST_sign_setup(ECGOST* key, const uint8_t* k_bytes, int k_length, BN_CTX* ctx = nullptr);

/// Uses up the prepared nonce, if there is one. Fails when d is absent, zero or opaque.
ECGOST_SIG* ECGOST_do_sign(const uint8_t* digest, int length, ECGOST* key);

/// 1 for a valid signature and 0 for an invalid one. -1 for an error, such as a Q that is absent, at infinity
/// or off the curve; its order is not checked.
int ECGOST_do_verify(const uint8_t* digest, int length, const ECGOST_SIG* sig, const ECGOST* key);

/// The same with an encoded signature, giving 1 or 0. `type` chooses the form: `Nid::undef` r then s; the
/// 2001 signature algorithm and the 2012 key and signature algorithms s then r; any other DER. `sig` needs
/// room for the size below.
int ECGOST_sign(Nid type, ECGOST* key, const uint8_t* digest, int length, uint8_t* sig, int* sig_length);
int ECGOST_verify(Nid type, const ECGOST* key, const uint8_t* digest, int length, const uint8_t* sig,
                  int sig_length);

/// The most bytes that a signature takes as DER, and its length in the raw forms; 0 without a curve.
int ECGOST_size(const ECGOST* key);
int CP_ECGOST_size(const ECGOST* key);

}  // namespace tarnwell
