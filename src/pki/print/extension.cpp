/*
 * Prints one X.509v3 extension as readable text on a BIO. X509_EXTENSION_print writes the heading
 * line and hands the value to X509V3_EXT_print, which looks up the registered method, decodes the
 * value and has value_text build the whole text before a byte goes out. A value that cannot be
 * turned into text therefore leaves the stream untouched, and the raw fallback starts on a fresh
 * line.
 */
#include "pki/print/extension.h"

#include <memory>
#include <string>

#include "frame/base/memory.h"
#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "pki/extensions/method.h"

namespace tarnwell {
namespace {

void free_pairs(STACK_OF(CONF_VALUE) * pairs) { sk_CONF_VALUE_pop_free(pairs, ::X509V3_conf_free); }

/// The layout of libcrypto's `X509V3_EXT_val_prn`, which `openssl x509 -text` shows.
std::string pairs_text(STACK_OF(CONF_VALUE) * pairs, int indent, bool multiline) {
  // At indent 2 the pairs CA:TRUE and pathlen:0 read "  CA:TRUE, pathlen:0" on one line; a
  // multiline method gets two lines with two blanks each. Neither form ends its last line, which
  // is left to the caller.
  const int count = sk_CONF_VALUE_num(pairs);
  if (count == 0) return spaces(indent) + "<EMPTY>\n";
  std::string text = multiline ? "" : spaces(indent);
  for (int i = 0; i < count; ++i) {
    if (multiline) text += (i > 0 ? "\n" : "") + spaces(indent);
    if (!multiline && i > 0) text += ", ";
    const CONF_VALUE& pair = *sk_CONF_VALUE_value(pairs, i);
    // Either half of a pair may be null: a value without a name stands alone, a name without a
    // value loses its colon, and a pair with neither still keeps its separator.
    if (pair.name == nullptr) {
      text += pair.value != nullptr ? pair.value : "";
    } else {
      text += pair.value != nullptr ? std::string{pair.name} + ':' + pair.value : std::string{pair.name};
    }
  }
  return text;
}

/// What the method writes, or none when it cannot.
std::optional<std::string> value_text(const X509V3_EXT_METHOD& method, void* value, int indent) {
  auto* method_pointer = &method;
  if (method.i2s != nullptr) {
    const Owned<char> text{method.i2s(method_pointer, value)};
    if (!text) return std::nullopt;
    return spaces(indent) + text.get();
  }
  if (method.i2v != nullptr) {
    // Given a null list, i2v builds a new one, which is ours to free together with its pairs.
    const std::unique_ptr<STACK_OF(CONF_VALUE), decltype(&free_pairs)> pairs{
        method.i2v(method_pointer, value, nullptr), free_pairs};
    if (!pairs) return std::nullopt;
    return pairs_text(pairs.get(), indent, has(method.ext_flags, ExtFlag::multiline));
  }
  if (method.i2r != nullptr) {
    const Owned<BIO> memory = memory_stream();
    // i2r writes to a memory stream, so that output it left before failing is thrown away.
    if (!method.i2r(method_pointer, value, memory.get(), indent)) return std::nullopt;
    return std::string{buffer_of(*memory)->text()};
  }
  return std::nullopt;
}

}  // namespace

int X509V3_EXT_print(BIO* stream, const X509_EXTENSION* extension, int indent) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(extension);
  if (stream == nullptr || method == nullptr) return 0;
  void* value = X509V3_EXT_d2i(extension);
  if (value == nullptr) return 0;
  const std::unique_ptr<void, void (*)(void*)> owned{value, method->ext_free};

  const std::optional<std::string> text = value_text(*method, value, indent);
  return text && write_text(stream, *text);
}

int X509_EXTENSION_print(BIO* stream, const X509_EXTENSION* extension, int indent) {
  if (stream == nullptr || extension == nullptr) return 0;
  // libcrypto's getters change nothing, though they do not say so.
  auto* const readable = const_cast<X509_EXTENSION*>(extension);
  const std::string name = short_name_or_oid(::X509_EXTENSION_get_object(readable));
  const char* critical = ::X509_EXTENSION_get_critical(extension) != 0 ? "critical" : "";
  if (!write_text(stream, spaces(indent) + name + ": " + critical + '\n')) return 0;

  if (!X509V3_EXT_print(stream, extension, indent + 4)) {
    const LibcryptoErrorScope scope;
    if (!write_text(stream, spaces(indent + 4)) ||
        ::ASN1_STRING_print(stream, ::X509_EXTENSION_get_data(readable)) != 1) {
      return 0;
    }
  }
  return write_text(stream, "\n");
}

}  // namespace tarnwell
