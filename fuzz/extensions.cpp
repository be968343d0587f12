// Extensions reach every certificate, CRL, entry, request and template: read a DER Extensions (RFC 5280,
// 4.1) straight, so that mutations land in the values rather than in a signed wrapper, then parse them into
// entries of our registry, decompose those and print each extension.
#include "frame/encoding/stream.h"
#include "fuzz.h"
#include "pki/decomposed/extension.h"
#include "pki/print/extension.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  using Extensions = STACK_OF(X509_EXTENSION);
  const Owned<Extensions> extensions{decode_der<Extensions>(::d2i_X509_EXTENSIONS, nullptr, {data, size})};
  if (!extensions) return 0;

  if (const Owned<V3EXTS> entries{V3EXT_EXTENSIONS_parse(extensions.get())}) {
    // The list stops at the first entry that does not decompose; each alone goes on past it.
    const Owned<Stack<CADB_V3EXT>> decomposed{CADB_V3EXT_parse_extensions(entries.get())};
    for (const V3EXT* entry : *entries) {
      const Owned<CADB_V3EXT> record{CADB_V3EXT_parse(entry)};
    }
  }
  const Owned<BIO> text = memory_stream();
  for (int i = 0; i < sk_X509_EXTENSION_num(extensions.get()); ++i) {
    static_cast<void>(X509_EXTENSION_print(text.get(), sk_X509_EXTENSION_value(extensions.get(), i), 4));
  }
  return 0;
}
