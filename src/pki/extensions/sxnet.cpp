/*
 * Prints the version and then each zone with its user, starting a new line before each identity
 * rather than ending one after it.
 */
#include "pki/extensions/sxnet.h"

#include <string>

#include "frame/asn1/numbers.h"
#include "pki/extensions/lines.h"

namespace tarnwell {

int sxnet_i2r(const X509V3_EXT_METHOD* /*method*/, const SXNET* value, BIO* out, int indent) {
  if (value == nullptr || out == nullptr) return 0;
  // `openssl x509 -text` shows this version in upper-case hexadecimal: "Version: 11 (0xA)".
  write_indented(out, indent, "Version: " + version_text(value->version, IntegerForm::upper_hex));
  // The count of a null stack is -1, so a value without identities prints its version alone.
  for (int i = 0; i < sk_SXNETID_num(value->ids); ++i) {
    const SXNETID* id = sk_SXNETID_value(value->ids, i);
    write_text(out, "\n");
    write_indented(out, indent, "Zone: " + integer_text(id->zone, IntegerForm::decimal) + ", User: ");
    const LibcryptoErrorScope scope;
    ::ASN1_STRING_print(out, id->user);
  }
  return 1;
}

}  // namespace tarnwell
