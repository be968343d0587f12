// Name strings from outside: text in the input character set that becomes a distinguished-name entry or a
// request attribute, and names in DER. Each is printed back in the output character set.
#include <array>
#include <string>

#include "frame/base/memory.h"
#include "frame/encoding/stream.h"
#include "frame/text/attribute.h"
#include "frame/text/convert.h"
#include "frame/text/name.h"
#include "frame/text/name_print.h"
#include "frame/text/oneline.h"
#include "frame/text/symset.h"
#include "fuzz.h"

namespace {

using namespace tarnwell;

/// The attributes whose rules of length and string type are known.
constexpr int attributes[] = {13,  14,  15,  16,  17,  18,  48,  49,  54,  99,  100, 101, 105, 106,
                              107, 221, 222, 223, 334, 335, 336, 337, 338, 339, 341, 342, 345};

constexpr Converter* converters[] = {
    convert_to_ansi,      convert_to_utf8, convert_to_unicode, convert_from_ansi,   convert_from_utf8,
    convert_from_unicode, ansi2insymset,   outsymset2utf8,     convert_to_internal, convert_to_external};

void print(const X509_NAME* name) {
  const Owned<char> whole{X509_NAME_oneline(name, nullptr, 0)};
  std::array<char, 24> line{};
  static_cast<void>(X509_NAME_oneline(name, line.data(), static_cast<int>(line.size())));
  const Owned<ATTRIBUTE> entries{X509_NAME_split(name)};
  static_cast<void>(name_text(name));
  static_cast<void>(X509_NAME_print(memory_stream().get(), name, 4));
}

/// The first byte chooses the attribute and the flags, the rest is the text.
void add_text(fuzz::Input input) {
  if (input.empty()) return;
  const Nid nid{attributes[input.front() % std::size(attributes)]};
  const auto flags = NameFlag{static_cast<uint32_t>(input.front() / std::size(attributes)) & 0x55U};
  // A length of 0 means "up to the first zero byte", as for a C string, so the text has one after it.
  const std::string given(input.begin() + 1, input.end());
  const Owned<BUFFER> text{convert_to_internal(given.c_str(), static_cast<int>(given.size()))};
  if (!text) return;
  const Owned<X509_NAME> name{::X509_NAME_new()};
  static_cast<void>(X509_NAME_add(name.get(), Nid{13}, "Test", 0, 0, NameFlag::none));
  if (X509_NAME_add(name.get(), nid, text->data, text->length, 0, flags) == 1) print(name.get());
  STACK_OF(X509_ATTRIBUTE)* request = sk_X509_ATTRIBUTE_new_null();
  if (X509_ATTRIBUTES_add(request, nid, text->data, text->length, 0, flags) == 1) {
    STACK_OF(X509_EXTENSION)* extensions = nullptr;
    const Owned<ATTRIBUTE> split{X509_ATTRIBUTES_split(request, &extensions)};
    sk_X509_EXTENSION_pop_free(extensions, ::X509_EXTENSION_free);
  }
  sk_X509_ATTRIBUTE_pop_free(request, ::X509_ATTRIBUTE_free);
}

void read_der(fuzz::Input input) {
  const uint8_t* in = input.data();
  const Owned<X509_NAME> name{::d2i_X509_NAME(nullptr, &in, static_cast<long>(input.size()))};
  if (name) print(name.get());
}

}  // namespace

// The selector chooses the input and output sets and what is read: a text for an entry, a name in DER, or
// the text through each of the converters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Round round;
  const auto [selector, rest] = fuzz::select_first({data, size});
  X509_NAME_set_insymset(Symset{1 + selector % 5});
  X509_NAME_set_outsymset(Symset{1 + selector / 5 % 5});
  switch (selector / 25 % 3) {
    case 0: add_text(rest); break;
    case 1: read_der(rest); break;
    default: {
      const std::string text(rest.begin(), rest.end());
      for (Converter* convert : converters) {
        const Owned<BUFFER> converted{convert(text.c_str(), static_cast<int>(text.size()))};
      }
      break;
    }
  }
  return 0;
}
