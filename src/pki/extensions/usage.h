// Extensions that say what the key of a certificate may do and when: basicConstraints (RFC 5280, 4.2.1.9),
// privateKeyUsagePeriod (RFC 3280, 4.2.1.4) and extendedKeyUsage (RFC 5280, 4.2.1.12). Their values are
// libcrypto's records.
#pragma once

#include <ctime>

#include "pki/extensions/method.h"

namespace tarnwell {

TARNWELL_OWNED(BASIC_CONSTRAINTS, ::BASIC_CONSTRAINTS_free);
TARNWELL_OWNED(PKEY_USAGE_PERIOD, ::PKEY_USAGE_PERIOD_free);
TARNWELL_OWNED(EXTENDED_KEY_USAGE, ::EXTENDED_KEY_USAGE_free);

/// A non-zero `ca` makes the subject a CA (cA TRUE), with pathLenConstraint `path_length`, or none when it
/// is negative; a zero `ca` makes it no CA and leaves pathLenConstraint as it was. 1, or 0 with an entry.
int BASIC_CONSTRAINTS_set(BASIC_CONSTRAINTS* constraints, int ca, int path_length);

/// "CA" with "TRUE" or "FALSE", then "pathlen" with the number in decimal when there is one.
STACK_OF(CONF_VALUE) * i2v_BASIC_CONSTRAINTS(const X509V3_EXT_METHOD* method, const BASIC_CONSTRAINTS* value,
                                             STACK_OF(CONF_VALUE) * list);

/// Replaces each time that is given, in UTC, with a GeneralizedTime "YYYYMMDDhhmmssZ". 1; 0, and the period
/// as it was, for a null period, for two null times, for a notBefore not earlier than the notAfter, and for
/// a time that is no date.
int PKEY_USAGE_PERIOD_set(PKEY_USAGE_PERIOD* period, const tm* not_before, const tm* not_after);

/// "Not Before: Jan  1 00:00:00 2020 GMT, Not After: Feb  3 04:05:06 2021 GMT", each part when present; 1,
/// or 0 for a null value or stream.
int i2r_PKEY_USAGE_PERIOD(const X509V3_EXT_METHOD* method, const PKEY_USAGE_PERIOD* value, BIO* out,
                          int indent);

/// Appends the purpose that a registered name or a dotted OID stands for, such as "clientAuth"; 1, or 0
/// with entries.
int EXTENDED_KEY_USAGE_add(EXTENDED_KEY_USAGE* purposes, const char* text);

/// One value without a name for each purpose: its long name, or its dotted OID.
STACK_OF(CONF_VALUE) * i2v_ext_ku(const X509V3_EXT_METHOD* method, const EXTENDED_KEY_USAGE* purposes,
                                  STACK_OF(CONF_VALUE) * list);

}  // namespace tarnwell
