/*
 * Holds the steps of reading that need no template: the list of forms to try, PEM armour for bare
 * base64, and two helpers for the split parts.
 */
#include "pki/objects/reading.h"

#include "frame/object/registry.h"

namespace tarnwell {

std::vector<Attempt> attempts_of(Format format, ByteView bytes) {
  if (format != Format::detect) return {{format, bytes}};
  return {{Format::der, bytes}, {Format::pem, bytes}};
}

std::string armoured(ByteView base64, std::string_view label, std::string_view line_end) {
  std::string block = "-----BEGIN " + std::string{label} + "-----" + std::string{line_end};
  block += text_of(base64);
  if (base64.empty() || base64.back() != '\n') block += '\n';
  return block + "-----END " + std::string{label} + "-----" + std::string{line_end};
}

bool split_entries(const X509_NAME* name, Owned<ATTRIBUTE>& entries) {
  entries.reset(X509_NAME_split(name));
  // Null from the split is a failure for a name with one entry or more, but the right result for a
  // name with none.
  return entries || ::X509_NAME_entry_count(name) <= 0;
}

const CADB_PKEY_USAGE_PERIOD* key_usage_period_of(const Stack<CADB_V3EXT>* extensions) {
  const CADB_V3EXT* period = CADB_V3EXT_ext_by_nid(extensions, Nid::private_key_usage_period);
  if (period == nullptr) return nullptr;
  // Null too when the extension's value is held as some other type.
  const auto* value = std::get_if<Owned<CADB_PKEY_USAGE_PERIOD>>(&period->value);
  return value == nullptr ? nullptr : value->get();
}

}  // namespace tarnwell
