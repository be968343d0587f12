// UTCTime and GeneralizedTime, from and to the record `tm`.
//
// Given a null destination, each function uses an area of its own, one for each thread, which its next such
// call overwrites.
#pragma once

#include <ctime>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// The time in UTC, with all fields but the first six zero; null, and the record untouched, for a text that
/// is not a whole and possible time. Seconds may be absent and the zone may be an offset. A GeneralizedTime
/// may have a fraction of a second, which is dropped. Two-digit years run from 1950 to 2049.
tm* ASN1_TIME_to_tm(const ASN1_TIME* time, tm* record);

/// The room that a destination of the functions below must have. They give null for a time whose text would
/// not fit, as after the year 9999, or that no text can hold, as before the year 0.
inline constexpr int time_text_size = 16;

/// Whether the time falls in the years 1950 to 2049, the only ones that a UTCTime can name (RFC 5280,
/// 4.1.2.5).
bool is_utc_time_year(const tm& time);

/// "YYYYMMDDhhmmssZ", the text of a GeneralizedTime. The two are the same.
char* tm2gentime(const tm* time, char* text);
char* tm2genstr(const tm* time, char* text);

/// "YYMMDDhhmmssZ", the text of a UTCTime, for the years that it can name, and that of a GeneralizedTime
/// for the others: two digits would make 1949 read back as 2049.
char* tm2str(const tm* time, char* text);

}  // namespace tarnwell
