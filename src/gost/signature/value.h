// The pair (r, s) that is a signature in every edition of GOST R 34.10, and its three encodings.
#pragma once

#include <cstdint>

#include "frame/base/bytes.h"
#include "frame/error/failure.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

struct R3410_SIG {
  Owned<BIGNUM> r;
  Owned<BIGNUM> s;
};

/// A value without numbers.
R3410_SIG* R3410_SIG_new();

/// Null is ignored.
void R3410_SIG_free(R3410_SIG* value);
TARNWELL_OWNED(R3410_SIG, R3410_SIG_free);

/// In the two raw forms each number is big-endian and padded to n bytes, the length of q.
enum class SignatureForm {
  der,        ///< SEQUENCE { r INTEGER, s INTEGER }.
  tls,        ///< r, then s. Any even length is read.
  cryptopro,  ///< s, then r (RFC 4491, 2.2). Only 64 or 128 bytes are read.
};

/// The most bytes that a signature takes when q has `n`.
int signature_size(SignatureForm form, int n);

/// The body of every `i2d_`. Returns the length and, unless `out` is null, writes at `*out`; only DER moves
/// that on. 0, with nothing written, when a number is absent, negative or too long for a raw form.
int write_signature(SignatureForm form, const R3410_SIG* value, uint8_t** out, int n);

/// The body of every `d2i_`. Fills `*target`, or else a new value, which it stores there; `target` may be
/// null. Only DER moves `*in` on. A failure changes nothing and is reported through `fail`: malformed DER or
/// a negative number as `Reason::nested_asn1_error`, a wrong raw length as `Reason::internal_error`.
R3410_SIG* read_signature(SignatureForm form, const Failure& fail, R3410_SIG** target, const uint8_t** in,
                          long length);

int i2d_R3410_SIG(const R3410_SIG* value, uint8_t** out);
int i2d_GOSTS_SIG_TLS(const R3410_SIG* value, uint8_t** out, int n);
int i2d_CP_R3410_SIG(const R3410_SIG* value, uint8_t** out, int n);

R3410_SIG* d2i_R3410_SIG(R3410_SIG** target, const uint8_t** in, long length);
R3410_SIG* d2i_GOSTS_SIG_TLS(R3410_SIG** target, const uint8_t** in, long length);
R3410_SIG* d2i_CP_R3410_SIG(R3410_SIG** target, const uint8_t** in, long length);

/// The number e that is signed: the digest read BIG-endian modulo the positive `q`, with 1 in place of 0. The
/// standards read a hash little-endian, so the digest records that sign hand theirs over reversed.
Owned<BIGNUM> number_to_sign(ByteView digest, const BIGNUM* q);

}  // namespace tarnwell
