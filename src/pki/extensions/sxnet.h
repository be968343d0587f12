// The Strong Extranet ID extension (Thawte's SXNetID, 1.3.101.1.4.1): user names, each within a zone of its
// own. Its value is libcrypto's SXNET record.
#pragma once

#include "pki/extensions/method.h"

namespace tarnwell {

/// "Version: 1 (0x0)", then one line "Zone: 1, User: name" for each identity, the user's bytes as
/// `ASN1_STRING_print` shows them; numbers in decimal, and the version also in hexadecimal, in full. No
/// line end after the last. 1, or 0 for a null value or stream.
int sxnet_i2r(const X509V3_EXT_METHOD* method, const SXNET* value, BIO* out, int indent);

}  // namespace tarnwell
