/*
 * Fills, encodes, decodes and reads the request that a client sends to a time-stamp authority.
 * Setters replace one field of a TIME_STAMP_REQ, TIME_STAMP_REQ_encode turns the record into DER,
 * and TIME_STAMP_REQ_decode builds a checked record that the getters then read. The message
 * imprint must be set before encoding, while policy, nonce and certReq may stay unset. Generated
 * nonces draw on process-wide generator state, so that step runs under Lock::rand.
 */
#include "tsp/request.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/base/lock.h"
#include "frame/encoding/copy_out.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"
#include "keystore/random/congruential.h"
#include "keystore/random/pse_rand.h"
#include "tsp/imprint.h"
#include "tsp/integer.h"

namespace tarnwell {
namespace {

// These bounds apply to generated nonces only; a nonce given to TIME_STAMP_REQ_set_nonce may have
// any length.
constexpr int min_nonce_bits = 64;
constexpr int max_nonce_bits = 256;
// The content octet that DER prescribes for a BOOLEAN of TRUE.
constexpr int32_t der_true = 0xFF;

/// An unsigned big-endian number as a non-negative INTEGER: a zero in front keeps the first bit from
/// reading as a sign, and the shortest form drops it again with the other leading zeros.
Owned<ASN1_INTEGER> unsigned_integer(ByteView bytes) {
  // The extra first octet is already zero and the copy starts behind it. So 80 01 is handed on as
  // 00 80 01 and reads as 32769, not as a negative number; an empty input leaves the single octet
  // 00, the value 0.
  Bytes octets(bytes.size() + 1);
  std::ranges::copy(bytes, octets.begin() + 1);
  return integer_from_octets(octets);
}

/// The fallback when no real generator runs: the congruential sequence of keystore/random/congruential.h on
/// a state of its own. Seeded once with the time, it is predictable and serves only to tell one request of
/// the process from another. The caller holds `Lock::rand`.
Bytes fallback_bytes(int count) {
  // Both statics outlive the call, so a later nonce continues the sequence instead of repeating
  // it. The separate flag lets the state take any value, 0 included, without being seeded again.
  static bool seeded = false;
  static uint32_t state = 0;
  if (!seeded) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    state = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    seeded = true;
  }
  Bytes bytes(static_cast<size_t>(count));
  for (uint8_t& byte : bytes) byte = congruential_byte(state);
  return bytes;
}

}  // namespace

// The old policy is dropped before the new text is parsed, so a failure leaves the request without
// a policy, which encodes as a request that names none.
int TIME_STAMP_REQ_set_policy(TIME_STAMP_REQ* request, const char* policy, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_set_policy};
  if (request == nullptr || policy == nullptr) return fail(TspReason::missing_parameter);
  request->policy.reset();
  // OBJ_txt2obj reads up to a terminating zero, which the copy supplies when the caller's text is
  // given by length.
  const std::string text{text_of(bytes_or_text_at(policy, length))};
  request->policy = OBJ_txt2obj(text.c_str());
  return request->policy != nullptr ? 1 : fail(Lib::tsp);
}

// Takes an encoded imprint, not a bare hash. When it can't be decoded the field ends up null, the
// earlier imprint is gone, and TIME_STAMP_REQ_encode then refuses the request with illegal_state.
int TIME_STAMP_REQ_set_message_imprint(TIME_STAMP_REQ* request, const void* der, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_set_message_imprint};
  if (request == nullptr || der == nullptr || length < 0) return fail(TspReason::missing_parameter);
  request->message_imprint.reset(MESSAGE_IMPRINT_decode(der, length));
  return request->message_imprint != nullptr ? 1 : fail(Lib::tsp);
}

int TIME_STAMP_REQ_set_nonce(TIME_STAMP_REQ* request, const void* bytes, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_set_nonce};
  if (request == nullptr || bytes == nullptr || length < 0) return fail(TspReason::missing_parameter);
  request->nonce = unsigned_integer(bytes_at(bytes, length));
  return 1;
}

// Replaces the nonce with a generated one. The size is clamped, not refused: 0 bits gives 64 and
// 1000 gives 256.
int TIME_STAMP_REQ_use_nonce(TIME_STAMP_REQ* request, int bits) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_use_nonce};
  if (request == nullptr) return fail(TspReason::missing_parameter);
  bits = std::clamp(bits, min_nonce_bits, max_nonce_bits);

  // The generator must not change between the question and the draw.
  const GlobalLock lock{Lock::rand};
  if (PSE_rand_inited() == 0) {
    request->nonce = unsigned_integer(fallback_bytes(bits / 8));
    return 1;
  }
  // A number of `bits` bits whose top bit may be 0, as any other.
  Bytes bytes(static_cast<size_t>((bits + 7) / 8));
  // Here RAND_bytes reports the number of bytes drawn, so anything but the full count is a
  // failure; the nonce that the request had is then still in place.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != std::ssize(bytes)) return fail(Lib::rand);
  // Clears the surplus high bits of the first byte. For 100 bits there are 13 bytes, or 104 bits,
  // so the shift is 4 and the mask 0x0F; for a multiple of 8 the shift is 0 and nothing is
  // cleared.
  bytes.front() &= static_cast<uint8_t>(0xFFU >> (8 * std::ssize(bytes) - bits));
  request->nonce = unsigned_integer(bytes);
  return 1;
}

int TIME_STAMP_REQ_set_cert_req(TIME_STAMP_REQ* request, int flag) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_set_cert_req};
  if (request == nullptr) return fail(TspReason::missing_parameter);
  request->cert_req = flag != 0 ? der_true : 0;
  return 1;
}

int TIME_STAMP_REQ_encode(const TIME_STAMP_REQ* request, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_encode};
  if (request == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  // The imprint is checked here because the field is null in a new request and after a failed
  // TIME_STAMP_REQ_set_message_imprint.
  if (request->message_imprint == nullptr) return fail(TspReason::illegal_state);
  const Der der = der_of(i2d_TIME_STAMP_REQ, request);
  if (der.empty()) return fail(Lib::tsp);
  return copy_out_quietly(der, destination, length);
}

// Returns a new request that the caller frees with TIME_STAMP_REQ_free, or null. Until the final
// release the local owner holds it, so each early return frees the partly checked record.
TIME_STAMP_REQ* TIME_STAMP_REQ_decode(const void* der, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_decode};
  if (der == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // The last error is set only when none is stored, and the decoder's own entries must not count as one.
  const bool unmarked = ERR_get_last_error() == LastError::none;
  const auto mark = [unmarked](LastError code) {
    if (unmarked) ERR_set_last_error(code);
  };

  // d2i_TIME_STAMP_REQ advances the pointer it is given, so it works on a local copy.
  const auto* in = static_cast<const uint8_t*>(der);
  Owned<TIME_STAMP_REQ> request{d2i_TIME_STAMP_REQ(nullptr, &in, length)};
  if (request == nullptr || request->message_imprint == nullptr ||
      request->message_imprint->hash_algorithm == nullptr) {
    mark(LastError::decoding);
    return fail(Reason::nested_asn1_error);
  }
  // Any digest that the library knows will do, not only those that an imprint is made with.
  const MESSAGE_IMPRINT& imprint = *request->message_imprint;
  // The algorithm's object is mapped to its number, then to its short name, then to a digest. An
  // object unknown to the registry gives Nid::undef, and the null carries through to the one check
  // below.
  const Nid nid = OBJ_obj2nid(imprint.hash_algorithm->algorithm);
  const char* name = nid != Nid::undef ? OBJ_nid2sn(nid) : nullptr;
  const EVP_MD* digest = name != nullptr ? EVP_get_digestbyname(name) : nullptr;
  if (digest == nullptr) {
    mark(LastError::unsupported);
    return fail(TspReason::unknown_digest_algorithm);
  }
  // An absent hash counts as length 0 and so fails against a digest of any other size; with
  // SHA-256 exactly 32 octets pass. This failure leaves the last error unset, unlike the two
  // above.
  const int hash_length = imprint.hashed_message != nullptr ? imprint.hashed_message->length : 0;
  if (hash_length != digest->md_size) return fail(TspReason::invalid_digest_length);
  return request.release();
}

int TIME_STAMP_REQ_get_version(const TIME_STAMP_REQ* request, int* version) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_get_version};
  if (request == nullptr || version == nullptr) return fail(TspReason::missing_parameter);
  if (request->version == nullptr) return fail(TspReason::illegal_state);
  // The INTEGER may be too large for an int; then there is no value, and the caller's variable
  // stays untouched.
  const std::optional<int> value = int_value(request->version.get());
  if (!value) return fail(Lib::asn1);
  *version = *value;
  return 1;
}

int TIME_STAMP_REQ_get_message_imprint(const TIME_STAMP_REQ* request, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_get_message_imprint};
  if (request == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (request->message_imprint == nullptr) return fail(TspReason::illegal_state);
  return MESSAGE_IMPRINT_encode(request->message_imprint.get(), destination, length) != 0 ? 1
                                                                                          : fail(Lib::tsp);
}

// Gives the policy as dotted text. An absent policy is a success with length 0, so callers must
// look at the length and not only at the result. Null arguments return 0 without pushing an error
// entry here.
int TIME_STAMP_REQ_get_policy(const TIME_STAMP_REQ* request, void* destination, int* length) {
  if (request == nullptr || length == nullptr) return 0;
  if (request->policy == nullptr) {
    *length = 0;
    return 1;
  }
  const std::string oid = dotted_oid(request->policy.get());
  return oid.empty() ? 0 : copy_out_quietly(bytes_of(oid), destination, length);
}

int TIME_STAMP_REQ_get_nonce(const TIME_STAMP_REQ* request, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_get_nonce};
  if (request == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  // The nonce is optional in a request, so its absence is reported as success with length 0 and
  // the destination is left alone.
  if (request->nonce == nullptr) {
    *length = 0;
    return 1;
  }
  return copy_out_quietly(integer_octets(request->nonce.get()), destination, length);
}

// Reduces the stored octet to 0 or 1: a request made here holds 255 for TRUE, and a decoded one
// may hold another non-zero octet.
int TIME_STAMP_REQ_get_cert_req(const TIME_STAMP_REQ* request, int* flag) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_get_cert_req};
  if (request == nullptr || flag == nullptr) return fail(TspReason::missing_parameter);
  *flag = request->cert_req != 0 ? 1 : 0;
  return 1;
}

}  // namespace tarnwell
