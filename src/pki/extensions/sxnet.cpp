#include "pki/extensions/sxnet.h"

#include <algorithm>
#include <memory>
#include <string>

#include "frame/asn1/numbers.h"
#include "ossl/number.h"
#include "pki/extensions/lines.h"

namespace tarnwell {
namespace {

void free_text(char* text) { ::OPENSSL_free(text); }

/// The number in upper-case hexadecimal without leading zeros, "-" first when it is negative: "%lX" of a
/// `long` would differ between the builds.
std::string hex_text(const BIGNUM* number) {
  const Owned<BIGNUM> magnitude = copy_of(number);
  ::BN_set_negative(magnitude.get(), 0);
  const std::unique_ptr<char, decltype(&free_text)> digits{allocated(::BN_bn2hex(magnitude.get())),
                                                           free_text};
  // Whole bytes of digits: "05" for five.
  std::string text = digits.get();
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  return ::BN_is_negative(number) != 0 ? '-' + text : text;
}

/// X.509's versions count from 0, as v1; so does this one.
std::string version_text(const ASN1_INTEGER* version) {
  const LibcryptoErrorScope scope;
  const Owned<BIGNUM> number{::ASN1_INTEGER_to_BN(version, nullptr)};
  if (!number) return "<unsupported>";
  const Owned<BIGNUM> shown = copy_of(number.get());
  completed(::BN_add_word(shown.get(), 1));
  const std::unique_ptr<char, decltype(&free_text)> digits{allocated(::BN_bn2dec(shown.get())), free_text};
  return std::string{digits.get()} + " (0x" + hex_text(number.get()) + ')';
}

}  // namespace

int sxnet_i2r(const X509V3_EXT_METHOD* /*method*/, const SXNET* value, BIO* out, int indent) {
  if (value == nullptr || out == nullptr) return 0;
  write_indented(out, indent, "Version: " + version_text(value->version));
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
