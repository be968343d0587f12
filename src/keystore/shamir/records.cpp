/*
 * Converts the public parameters and the points of a sharing to and from DER, and computes the
 * check value that ties the parameters to a secret. Both decoders run through `read_record`, which
 * picks the matching `read_members` by record type. The `to_asn1` functions build records from
 * live values; for the parameters this writes the secret as fixed-width bytes and takes an HMAC of
 * them. The records own their numbers, so those are copied in.
 */
#include "keystore/shamir/records.h"

#include <climits>

#include "frame/asn1/values.h"
#include "frame/error/codes/shamir.h"
#include "frame/error/failure.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/hmac.h"
#include "gost/evp/standard_digests.h"
#include "gost/mask/masked_number.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

using Params = SHAMIR_SHARED_SECRET_PARAMS;
using Point = SHAMIR_SHARED_SECRET_POINT;

// Decoding stores whatever algorithm it read, so an unsupported one is only turned away here, by
// the null that makes `shared_secret_check` give nothing.
const EVP_MD* digest_of(Nid check_algorithm) {
  switch (check_algorithm) {
    case Nid::hmac_sha1: return EVP_sha1();
    case Nid::hmac_r3411: return EVP_rus_hash();
    case Nid::hmac_gost3411_2012_256: return EVP_tc26_gost3411_2012_256();
    default: return nullptr;
  }
}

// The fold runs left to right and stops at the first failure, so the arguments must be listed in
// the order of the record's fields.
bool read_integers(BerReader& members, std::same_as<Owned<BIGNUM>> auto&... numbers) {
  return (((numbers = read_integer(members)) != nullptr) && ...);
}

bool read_members(BerReader& members, Params& params) {
  if (!read_integers(members, params.version, params.prime, params.threshold, params.bits)) return false;
  const auto algorithm = read_algorithm(members);
  const auto check = members.read(tag::octet_string);
  if (!algorithm || !check) return false;
  params.check_algorithm = algorithm->nid;
  params.check_value.assign(check->contents.begin(), check->contents.end());
  return true;
}

bool read_members(BerReader& members, Point& point) {
  return read_integers(members, point.version, point.x, point.y);
}

/// The entry carries this library's function code under Lib::asn1.
template <class Record>
Record* read_record(ShamirFunction function, Record** slot, const uint8_t** in, long length) {
  const Failure fail{Lib::asn1, function};
  BerReader reader = reader_at(in, length);
  auto members = read_sequence(reader);
  // Parsing goes into a local record, so a failure halfway through the members cannot leave the
  // caller's record partly overwritten. Extra members inside the sequence are an error; bytes
  // after it are left for the next read, with `*in` pointing at them.
  Record read;
  if (!members || !read_members(*members, read) || !members->at_end()) return fail(Reason::nested_asn1_error);

  // A record already in the slot is reused and keeps its address, while its old contents are
  // replaced. With a null `slot` the returned pointer is the only one, and the caller must free
  // it.
  Record* record = slot != nullptr && *slot != nullptr ? *slot : new Record;
  *record = std::move(read);
  *in = reader.rest().data();
  if (slot != nullptr) *slot = record;
  return record;
}

}  // namespace

Params* SHAMIR_SHARED_SECRET_PARAMS_new() { return new Params; }

Point* SHAMIR_SHARED_SECRET_POINT_new() { return new Point; }

void SHAMIR_SHARED_SECRET_PARAMS_free(Params* params) { delete params; }

void SHAMIR_SHARED_SECRET_POINT_free(Point* point) { delete point; }

int i2d_SHAMIR_SHARED_SECRET_PARAMS(const Params* params, uint8_t** out) {
  if (params == nullptr) return 0;
  // The order here has to match `read_members`, which reads the fields by position.
  const Der der = der_sequence({
      der_integer(params->version.get()),
      der_integer(params->prime.get()),
      der_integer(params->threshold.get()),
      der_integer(params->bits.get()),
      der_sequence({der_oid(params->check_algorithm)}),
      der_element(tag::octet_string, params->check_value),
  });
  return emit(der, out);
}

int i2d_SHAMIR_SHARED_SECRET_POINT(const Point* point, uint8_t** out) {
  if (point == nullptr) return 0;
  const Der der = der_sequence(
      {der_integer(point->version.get()), der_integer(point->x.get()), der_integer(point->y.get())});
  return emit(der, out);
}

Params* d2i_SHAMIR_SHARED_SECRET_PARAMS(Params** slot, const uint8_t** in, long length) {
  return read_record(ShamirFunction::d2i_SHAMIR_SHARED_SECRET_params, slot, in, length);
}

Point* d2i_SHAMIR_SHARED_SECRET_POINT(Point** slot, const uint8_t** in, long length) {
  return read_record(ShamirFunction::d2i_SHAMIR_SHARED_SECRET_point, slot, in, length);
}

Params* SHAMIR_SHARED_SECRET_PARAMS_to_asn1(const SHAMIR_SHARED_SECRET* state, const EVP_MD* digest) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_PARAMS_to_asn1};
  // A state that has only collected points has no `secret` and is refused, even when the points
  // would suffice to compute it.
  if (state == nullptr || !state->secret) return fail(Reason::internal_error);

  // A null `digest` also ends up with `hmac_r3411`. The choice is stored in the record, so a
  // reader can repeat the check with the same algorithm.
  const Nid algorithm = digest == EVP_sha1() ? Nid::hmac_sha1 : Nid::hmac_r3411;
  const Owned<BUFFER> secret = shared_secret_bytes(state->secret.get(), state->bits);
  // The bytes are null when `bits` is out of range or the secret does not fit, and then no check
  // is attempted.
  auto check = secret ? shared_secret_check(secret->bytes(), algorithm) : std::nullopt;
  if (!check) return fail(Reason::internal_error);

  return new Params{
      .version = new_number(),
      .prime = copy_of(state->prime.get()),
      .threshold = new_number(state->threshold),
      .bits = new_number(state->bits),
      .check_algorithm = algorithm,
      .check_value = std::move(*check),
  };
}

Point* SHAMIR_SHARED_SECRET_POINT_to_asn1(const BIGNUM* x, const BIGNUM* y) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_POINT_to_asn1};
  if (x == nullptr || y == nullptr) return fail(Reason::internal_error);
  return new Point{new_number(), copy_of(x), copy_of(y)};
}

Owned<BUFFER> shared_secret_bytes(const BIGNUM* secret, int bits) {
  // Bounding `bits` first also keeps the rounding below from overflowing.
  if (bits <= 0 || bits > longest_secret_bits) return nullptr;
  // Rounds up to whole bytes: 256 bits take 32 and 9 bits take 2. The width depends on `bits`
  // alone, so a small secret keeps its leading zeros: 5 in 16 bits is 00 05. The check value
  // covers those zeros, so both sides need the same `bits`.
  Owned<BUFFER> bytes = make_buffer((bits + CHAR_BIT - 1) / CHAR_BIT);
  return BN_bn2bin_n(secret, bytes->data, bytes->length) != 0 ? std::move(bytes) : nullptr;
}

std::optional<Bytes> shared_secret_check(ByteView secret, Nid algorithm) {
  const EVP_MD* digest = digest_of(algorithm);
  if (digest == nullptr) return std::nullopt;

  HMAC_CTX hmac;
  // `HMAC_Final` is given no length pointer, so the size has to come from the digest, 20 bytes for
  // SHA-1.
  Bytes check(digest->md_size);
  if (!HMAC_Init(&hmac, secret.data(), std::ssize(secret), digest) ||
      !HMAC_Update(&hmac, secret.data(), secret.size()) || !HMAC_Final(&hmac, check.data(), nullptr)) {
    return std::nullopt;
  }
  return check;
}

}  // namespace tarnwell
