/*
 * Derives a key-encryption key by hashing a shared secret together with a DER record, one block of
 * at most a digest at a time. `X942_kek_generate` keeps one record for the whole run and, for each
 * block, raises its counter, encodes it anew and hashes it. The `i2d_` functions use the same
 * writers, so a change to a writer alters both the emitted records and the derived keys.
 */
#include "gost/wrap/x942.h"

#include <algorithm>
#include <climits>
#include <new>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

// Both tags are explicit: each wraps a complete OCTET STRING rather than replacing its tag.
constexpr Tag party_a_info_tag{0, true, TagClass::context};
constexpr Tag supp_pub_info_tag{2, true, TagClass::context};

// Leading zeros stay, as the field is always four bytes: 192 becomes 04 04 00 00 00 C0.
Der der_four_octets(uint32_t number) {
  uint8_t octets[sizeof number];
  store_be(octets, number);
  return der_element(tag::octet_string, octets);
}

Der write_key_info(const X942_KEY_SPECIFIC_INFO& info) {
  return der_sequence({der_oid(info.algorithm), der_four_octets(info.counter)});
}

Der write_other_info(const X942_OTHER_INFO& info) {
  std::vector<Der> members{write_key_info(info.key_info)};
  // An absent value leaves out the whole field, while an empty one is still written, as A0 02 04
  // 00, so the two lead to different digests.
  if (info.party_a_info) {
    members.push_back(der_element(party_a_info_tag, der_element(tag::octet_string, *info.party_a_info)));
  }
  members.push_back(der_element(supp_pub_info_tag, der_four_octets(info.key_bits)));
  return der_sequence(members);
}

/// Fills `out`, which is no longer than a digest.
bool derive_block(const EVP_MD* digest, ByteView zz, ByteView other_info, MutableByteView out) {
  EVP_MD_CTX context;
  SecretArray<max_digest_size> block;
  if (!EVP_DigestInit(&context, digest) || !EVP_DigestUpdate(&context, zz.data(), zz.size()) ||
      !EVP_DigestUpdate(&context, other_info.data(), other_info.size()) ||
      !EVP_DigestFinal(&context, block.data(), nullptr)) {
    return false;
  }
  std::copy_n(block.begin(), out.size(), out.begin());
  return true;
}

}  // namespace

X942_KEY_SPECIFIC_INFO* X942_KEY_SPECIFIC_INFO_new() {
  const Failure fail{Lib::asn1, Asn1Function::X942_KEY_SPECIFIC_INFO_new};
  auto* made = new (std::nothrow) X942_KEY_SPECIFIC_INFO;
  if (made == nullptr) return fail(Reason::out_of_memory);
  return made;
}

void X942_KEY_SPECIFIC_INFO_free(X942_KEY_SPECIFIC_INFO* info) { delete info; }

X942_OTHER_INFO* X942_OTHER_INFO_new() {
  const Failure fail{Lib::asn1, Asn1Function::X942_OTHER_INFO_new};
  auto* made = new (std::nothrow) X942_OTHER_INFO;
  if (made == nullptr) return fail(Reason::out_of_memory);
  return made;
}

void X942_OTHER_INFO_free(X942_OTHER_INFO* info) { delete info; }

int i2d_X942_KEY_SPECIFIC_INFO(const X942_KEY_SPECIFIC_INFO* info, uint8_t** out) {
  return info == nullptr ? 0 : emit(write_key_info(*info), out);
}

int i2d_X942_OTHER_INFO(const X942_OTHER_INFO* info, uint8_t** out) {
  return info == nullptr ? 0 : emit(write_other_info(*info), out);
}

int X942_kek_generate(const EVP_MD* digest, const uint8_t* zz, int zz_length, Nid wrap_algorithm,
                      uint8_t* out, int length, const ASN1_OCTET_STRING* party_a_info) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::X942_kek_generate};
  if (length <= 0) return 0;
  if (digest == nullptr || out == nullptr || (zz == nullptr && zz_length > 0)) {
    return fail(Reason::null_parameter);
  }
  // The bound keeps the bit count within an `int`: 268435455 bytes is the longest key accepted.
  if (zz_length < 0 || length > INT_MAX / CHAR_BIT) return fail(Reason::invalid_parameter);

  // The bit count is that of the whole key, not of one block, and so stays the same in each
  // record.
  X942_OTHER_INFO info{.key_info = {wrap_algorithm}, .key_bits = static_cast<uint32_t>(length * CHAR_BIT)};
  if (party_a_info != nullptr) {
    const ByteView octets = bytes_of(*party_a_info);
    info.party_a_info.emplace(octets.begin(), octets.end());
  }

  // With a 20-byte digest and a length of 24, the first round fills 20 bytes under counter 1, and
  // the second takes the last 4 from a new digest under counter 2.
  for (MutableByteView rest = mutable_bytes_at(out, length); !rest.empty();) {
    ++info.key_info.counter;
    const Der other_info = write_other_info(info);
    if (other_info.empty()) return fail(Lib::pkcs7);

    const size_t size = std::min<size_t>(rest.size(), digest->md_size);
    if (!derive_block(digest, bytes_at(zz, zz_length), other_info, rest.first(size))) {
      return fail(Reason::internal_error);
    }
    rest = rest.subspan(size);
  }
  return length;
}

}  // namespace tarnwell
