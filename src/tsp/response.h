// The time-stamp response, TimeStampResp (RFC 3161, 2.4.2): a PKIStatusInfo and, when the request was
// granted, the token. Built and encoded by an authority; decoded with its token and read by a client.
//
// Each operation gives 1 or 0 and reports under (Lib::tsp, its TspFunction), a null response or argument
// with reason 100. Getters copy out by the rule of frame/encoding/copy_out.h, but a too small area fails
// without an entry.
#pragma once

#include "tsp/records.h"

namespace tarnwell {

/// PKIStatus (RFC 3161, 2.4.2): 0 granted, 1 grantedWithMods, 2 rejection, 3 waiting, 4 revocationWarning,
/// 5 revocationNotification. Any value is stored.
int TIME_STAMP_RESP_set_status(TIME_STAMP_RESP* response, int status);
/// A UTF8String of the bytes as they are; `length` below 0 takes the text up to its zero.
int TIME_STAMP_RESP_add_status_string(TIME_STAMP_RESP* response, const char* text, int length);
/// Bit i of `bits` is named bit i of PKIFailureInfo (0 badAlg, 2 badRequest, 5 badDataFormat, 14
/// timeNotAvailable, 15 unacceptedPolicy, 16 unacceptedExtension, 17 addInfoNotAvailable, 25
/// systemFailure); 0 leaves an empty BIT STRING.
int TIME_STAMP_RESP_set_fail_info(TIME_STAMP_RESP* response, int bits);
/// The encoding of the token's ContentInfo, kept unparsed.
int TIME_STAMP_RESP_set_token(TIME_STAMP_RESP* response, const void* token, int length);

/// The DER; nothing is checked.
int TIME_STAMP_RESP_encode(const TIME_STAMP_RESP* response, void* destination, int* length);
/// A new response. Statuses 0 and 1 need a token, which is decoded (tsp/token.h); any other, taken as an
/// unsigned number, needs none.
TIME_STAMP_RESP* TIME_STAMP_RESP_decode(const void* der, int length);

/// The status, whole: an INTEGER that does not fit an int fails.
int TIME_STAMP_RESP_get_status(const TIME_STAMP_RESP* response, int* status);
/// String `index` in the output character set, without a zero; length 0 when there is none. A string of
/// valid UTF-8 is read as UTF-8, any other as CP1251.
int TIME_STAMP_RESP_get_status_string(const TIME_STAMP_RESP* response, void* destination, int* length,
                                      int index);
/// All strings so converted, joined by line feeds and ended by a zero, which the length counts.
int TIME_STAMP_RESP_get_status_strings(const TIME_STAMP_RESP* response, void* destination, int* length);
/// The bits as `TIME_STAMP_RESP_set_fail_info` takes them; 0 without failure information.
int TIME_STAMP_RESP_get_fail_info(const TIME_STAMP_RESP* response, int* bits);
/// The token's encoding as kept; length 0 without one.
int TIME_STAMP_RESP_get_token(const TIME_STAMP_RESP* response, void* destination, int* length);

}  // namespace tarnwell
