// UTCTime and GeneralizedTime printed for people, as libcrypto's printers lay them out:
// "Aug 16 14:18:20 2005 GMT".
#pragma once

#include <optional>
#include <string>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// A UTCTime as read into `tm` (frame/time/asn1_time.h), and so in UTC, "GMT", with seconds 0 when they are
/// absent; a GeneralizedTime as `ASN1_GENERALIZEDTIME_print_ex` writes it. Any other time, or one that
/// cannot be read, writes "Bad time value" and gives 0; else 1.
int ASN1_TIME_print(BIO* stream, const ASN1_TIME* time);

/// The fields as the text gives them, with its fraction of a second: "Dec 31 23:59:59.123 2050 GMT", where
/// "GMT" stands for a final 'Z'. Only the twelve digits up to the minute, and the month, are checked.
int ASN1_GENERALIZEDTIME_print_ex(BIO* stream, const ASN1_GENERALIZEDTIME* time);

/// What `ASN1_TIME_print` writes; none for a time that it calls bad.
std::optional<std::string> time_text(const ASN1_TIME* time);

}  // namespace tarnwell
