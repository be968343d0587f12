/*
 * Reads and writes two pieces of the key encodings, the version of a private key and the sequence
 * of parameter sets, giving nothing when a read fails and leaving the report to the caller.
 */
#include "gost/encoding/codec.h"

namespace tarnwell {

std::optional<int32_t> read_version(BerReader& reader) {
  const auto element = reader.read(tag::integer);
  if (!element) return std::nullopt;
  // A longer INTEGER is accepted but cut to its first octet: contents of 01 00 give 1, not 256.
  return element->contents.empty() ? 0 : element->contents.front();
}

Der der_version(int32_t version) {
  constexpr uint32_t low_seven_bits = 0x7F;
  // Above 0x7F DER would need a second octet for the sign. A version of 0x81 is written as 1.
  return der_integer(version & low_seven_bits);
}

std::optional<ParameterSets> read_parameter_sets(BerReader& members, DigestSet digest) {
  const auto key_set = read_oid(members);
  // At the end of the members a required digest set still goes to `read_oid`, which finds nothing
  // there, so the whole read fails.
  const auto digest_set = members.at_end() && digest == DigestSet::optional ? Nid::undef : read_oid(members);
  const auto cipher_set = members.at_end() ? Nid::undef : read_oid(members);
  if (!key_set || !digest_set || !cipher_set || !members.at_end()) return std::nullopt;
  return ParameterSets{*key_set, *digest_set, *cipher_set};
}

Der der_parameter_sets(const ParameterSets& sets, DigestSet digest) {
  std::vector<Der> members{der_oid(sets.key)};
  if (sets.digest != Nid::undef || digest == DigestSet::required) members.push_back(der_oid(sets.digest));
  if (sets.cipher != Nid::undef) members.push_back(der_oid(sets.cipher));
  return der_sequence(members);
}

}  // namespace tarnwell
