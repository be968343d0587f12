#include "messages/crmf/utf8_string.h"

#include "frame/text/convert.h"

namespace tarnwell {

int ASN1_UTF8STRING_set(ASN1_UTF8STRING* string, const char* text, int length) {
  if (string == nullptr || text == nullptr) return 0;
  // The copy is wiped as it is freed: the text may be a pass phrase.
  const Owned<BUFFER> utf8{ansi2utf8(text, length)};
  if (!utf8) return 0;
  const LibcryptoErrorScope scope;
  if (::ASN1_STRING_set(string, utf8->data, utf8->length) != 1) throw std::bad_alloc{};
  return 1;
}

}  // namespace tarnwell
