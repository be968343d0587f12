// The time-stamp request, TimeStampReq (RFC 3161, 2.4.1): built by a client with its policy, imprint,
// nonce and certReq, encoded to be sent; decoded by an authority.
//
// Each operation gives 1 or 0 and reports under (Lib::tsp, its TspFunction), a null request or argument
// with reason 100; the policy getter reports nothing. Getters copy out by the rule of
// frame/encoding/copy_out.h, but a too small area fails without an entry.
#pragma once

#include "tsp/records.h"

namespace tarnwell {

/// A registered name or dotted numbers; `length` below 0 takes the text up to its zero.
int TIME_STAMP_REQ_set_policy(TIME_STAMP_REQ* request, const char* policy, int length);
/// The DER of a MessageImprint; on failure the request has none.
int TIME_STAMP_REQ_set_message_imprint(TIME_STAMP_REQ* request, const void* der, int length);
/// An unsigned big-endian number, kept in its shortest form.
int TIME_STAMP_REQ_set_nonce(TIME_STAMP_REQ* request, const void* bytes, int length);
/// A random nonce of `bits`, held to 64..256. It is drawn from the library's generator when one that is
/// not merely pseudo-random runs; otherwise it falls back to a congruential sequence seeded once with the
/// time, which is predictable and serves only against replays within one process.
int TIME_STAMP_REQ_use_nonce(TIME_STAMP_REQ* request, int bits);
int TIME_STAMP_REQ_set_cert_req(TIME_STAMP_REQ* request, int flag);

/// The DER; the imprint is required.
int TIME_STAMP_REQ_encode(const TIME_STAMP_REQ* request, void* destination, int* length);
/// A new request whose hash is of a registered digest and of its length. Last error 20 when the DER does
/// not decode, 9 for an unknown hash.
TIME_STAMP_REQ* TIME_STAMP_REQ_decode(const void* der, int length);

int TIME_STAMP_REQ_get_version(const TIME_STAMP_REQ* request, int* version);
/// The imprint's DER; unlike the other getters, a too small area fails with an entry of reason 80.
int TIME_STAMP_REQ_get_message_imprint(const TIME_STAMP_REQ* request, void* destination, int* length);
/// Dotted numbers without a terminating zero; length 0 without a policy.
int TIME_STAMP_REQ_get_policy(const TIME_STAMP_REQ* request, void* destination, int* length);
/// The nonce's content octets, two's complement (tsp/content.h); length 0 without one.
int TIME_STAMP_REQ_get_nonce(const TIME_STAMP_REQ* request, void* destination, int* length);
int TIME_STAMP_REQ_get_cert_req(const TIME_STAMP_REQ* request, int* flag);

}  // namespace tarnwell
