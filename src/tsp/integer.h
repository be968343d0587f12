// INTEGERs as the content octets of their DER (X.690, 8.3): two's complement, big-endian, shortest form.
//
// libcrypto keeps an INTEGER as a sign and a magnitude; nonces and serial numbers travel through the
// interface as content octets, so that 80 is -128 and 00 80 is 128, whatever libcrypto would pad or drop.
#pragma once

#include <optional>

#include "frame/base/bytes.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The shortest content octets of the value: 00 80 for 128, 80 for -128, 00 for zero; empty for null.
Bytes integer_octets(const ASN1_INTEGER* integer);

/// The INTEGER of those octets, read as two's complement; leading octets that repeat the sign go. Null for
/// empty octets; `std::bad_alloc` when libcrypto cannot allocate.
Owned<ASN1_INTEGER> integer_from_octets(ByteView octets);

/// The value when an int holds it, whatever padding its octets had; none for null or a larger number.
std::optional<int> int_value(const ASN1_INTEGER* integer);

/// Whether both hold the same value, however their octets were padded; false when either is null.
bool integers_equal(const ASN1_INTEGER* first, const ASN1_INTEGER* second);

}  // namespace tarnwell
