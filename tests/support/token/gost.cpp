/*
 * Turns keys, digests and points from their PKCS #11 bytes into numbers for the library's curve
 * engine and back, hashes messages and opens key transport blobs. A `Curve` starts from DER
 * parameters: the identifier is looked up in a fixed table, whose hex strings give the numbers
 * that select an engine. Callers test private values and points first, since signing and agreement
 * take them unchecked. For an unwrap, `KeyTransport` splits the blob, `Curve::agree` makes the KEK
 * from its point and UKM, and `KeyTransport::unwrap` recovers the key with that.
 */
#include "support/token/gost.h"

#include <algorithm>
#include <random>

#include "frame/asn1/ber.h"
#include "frame/base/hex_constant.h"
#include "frame/object/registry.h"
#include "gost/hash/gosth.h"
#include "gost/hash/streebog.h"
#include "gost/wrap/gost28147.h"
#include "support/token/refusal.h"

namespace tarnwell::stand_in {
namespace {

constexpr size_t mac_size = 4;

constexpr std::array curves{
    &curve_data::cp256a,
    &curve_data::cp256b,
    &curve_data::cp256c,
    &curve_data::cp256xa,
    &curve_data::cp256xb,
    &curve_data::gost_3410_2012_256_paramSetA,
    &curve_data::gost_3410_2012_256_paramSetB,
    &curve_data::gost_3410_2012_256_paramSetC,
    &curve_data::gost_3410_2012_256_paramSetD,
    &curve_data::gost_3410_2012_512_paramSetA,
    &curve_data::gost_3410_2012_512_paramSetB,
    &curve_data::gost_3410_2012_512_paramSetC,
};

const ECURVE_DEF& definition_of(Nid parameter_set) {
  const auto* found = std::ranges::find(curves, parameter_set, &ECURVE_DEF::nid);
  require(found != curves.end(), CKR_DOMAIN_PARAMS_INVALID);
  return **found;
}

// Reads the digit pairs from the end, so that the lowest byte comes first: "0102" gives number[0]
// = 2 and number[1] = 1. The bytes above stay zero.
FixedNumber number_from_hex(std::string_view digits) {
  FixedNumber number{};
  for (size_t i = 0; i < digits.size() / 2; ++i) number[i] = hex_byte(&digits[digits.size() - 2 * (i + 1)]);
  return number;
}

// The bytes must fit in a `FixedNumber`, as the copy has no bound of its own; the tests of keys
// and points therefore compare sizes first.
FixedNumber number_from_le(ByteView bytes) {
  FixedNumber number{};
  std::ranges::copy(bytes, number.begin());
  return number;
}

// The base point is one hex string. Its first two digits are no part of the coordinates; what
// follows is X and then Y, of equal length.
const CurveEngine* engine_of(const ECURVE_DEF& curve) {
  const std::string_view base = std::string_view{curve.base_point}.substr(2);
  const size_t half = base.size() / 2;
  return CurveEngine::find({number_from_hex(curve.p),
                            number_from_hex(curve.a),
                            number_from_hex(curve.b),
                            number_from_hex(curve.q),
                            {number_from_hex(base.substr(0, half)), number_from_hex(base.substr(half))}});
}

bool is_zero(const FixedNumber& number) { return number == FixedNumber{}; }

/// Both signing and VKO replace a factor of 0 by 1.
FixedNumber or_one(const FixedNumber& number) { return is_zero(number) ? FixedNumber{1} : number; }

ByteView contents_of_next(BerReader& reader, Tag tag) {
  const std::optional<BerElement> element = reader.read(tag);
  require(element.has_value(), CKR_WRAPPED_KEY_INVALID);
  return element->contents;
}

/// From the contents of a SubjectPublicKeyInfo.
ByteView point_in(ByteView public_key_info) {
  BerReader fields{public_key_info};
  contents_of_next(fields, tag::sequence);
  const ByteView bits = contents_of_next(fields, tag::bit_string);
  // The first byte of a BIT STRING counts its unused bits. It must be 0 here, as the remaining
  // bytes are read as a whole OCTET STRING that holds the point.
  require(!bits.empty() && bits[0] == 0, CKR_WRAPPED_KEY_INVALID);
  BerReader key{bits.subspan(1)};
  return contents_of_next(key, tag::octet_string);
}

}  // namespace

Bytes digest_of(Hash hash, ByteView message) {
  static constexpr uint8_t nothing = 0;  // The hashes take no null, not even for an empty message.
  const uint8_t* data = message.empty() ? &nothing : message.data();
  // The buffer has room for the longest digest, 64 bytes, and is cut to the real length at the
  // end.
  Bytes digest(STRIBOG::block_size);
  int length = 0;
  if (hash == Hash::gost3411_94) {
    GOSTH context;
    CP_GOSTH_init(&context, nullptr, CP_GOSTH_get_sbox());
    GOSTH_update(&context, data, static_cast<int>(message.size()));
    length = GOSTH_final(&context, digest.data());
    // The bytes are turned round to give the little-endian order that the interface has for
    // digests. Streebog's output is passed on as it is.
    std::reverse(digest.begin(), digest.begin() + length);
  } else {
    STRIBOG context{};
    (hash == Hash::streebog256 ? STRIBOG256_Init : STRIBOG512_Init)(&context);
    STRIBOG_Update(&context, data, message.size());
    STRIBOG_Final(&context, digest.data(), &length);
  }
  require(length > 0, CKR_FUNCTION_FAILED);
  digest.resize(length);
  return digest;
}

void fill_with_random(MutableByteView bytes) {
  std::random_device source{"/dev/urandom"};
  std::ranges::generate(bytes, std::ref(source));
}

// Bytes after the identifier also give `Nid::undef`, so a value counts only when it is one OID and
// nothing else.
Nid parameter_set_of(ByteView der) {
  BerReader reader{der};
  const std::optional<BerElement> oid = reader.read(tag::object_identifier);
  return oid && reader.at_end() ? nid_of(oid->contents) : Nid::undef;
}

Curve::Curve(ByteView parameters) : Curve{definition_of(parameter_set_of(parameters))} {}

// The size comes from the digits of p: 64 hex digits make 32 bytes. A definition without a
// cofactor counts as having cofactor 1.
Curve::Curve(const ECURVE_DEF& definition)
    : size_{std::strlen(definition.p) / 2},
      cofactor_{number_from_hex(definition.cofactor != nullptr ? definition.cofactor : "01")},
      engine_{engine_of(definition)} {}

// A number that reduction modulo q leaves unchanged is below q, so this accepts just 0 < d < q, in
// exactly `size_` bytes.
bool Curve::is_private_value(ByteView d) const {
  return d.size() == size_ && !is_zero(number_from_le(d)) &&
         engine_->reduce(number_from_le(d)) == number_from_le(d);
}

// The length is tested first because `point_of` cuts `size_` bytes from each end. A point on the
// curve must also lie in the subgroup, which matters where the cofactor is above 1.
bool Curve::is_public_value(ByteView point) const {
  return point.size() == 2 * size_ && engine_->contains(point_of(point)) &&
         engine_->in_subgroup_public(point_of(point));
}

Bytes Curve::draw_private_value() const {
  // The buffer starts as all zeros, which is no private value, so at least one draw is made.
  // Values out of range are drawn again rather than reduced, which would favour some of them.
  Bytes d(size_);
  while (!is_private_value(d)) fill_with_random(d);
  return d;
}

Bytes Curve::public_value(ByteView d) const { return value_of(engine_->multiply_base(number_from_le(d))); }

// RFC 7091, 6.1: s = (r * d + k * e) mod q. Neither r nor s will ever be zero.
Bytes Curve::sign(ByteView d, ByteView digest) const {
  const FixedNumber e = or_one(engine_->reduce(number_from_le(digest)));
  const FixedNumber k = number_from_le(draw_private_value());
  // The x coordinate is a number modulo p and may exceed q, so it is reduced before it serves as a
  // scalar.
  const FixedNumber r = engine_->reduce(engine_->multiply_base(k).x);
  const FixedNumber s =
      engine_->add_scalars(engine_->multiply_scalars(r, number_from_le(d)), engine_->multiply_scalars(k, e));
  // `value_of` writes r and then s, each little-endian. Reversing the whole swaps the halves and
  // their byte order at once: r = 01 02 and s = 03 04 become 04 03 02 01, which is s and then r,
  // both big-endian.
  Bytes signature = value_of({r, s});
  std::ranges::reverse(signature);
  return signature;
}

Bytes Curve::agree(ByteView d, ByteView peer, ByteView ukm, Hash hash) const {
  // The peer's point is multiplied by cofactor * UKM * d modulo q: cofactor 4, UKM 3 and d = 5
  // give 60 times the point. The hash then runs over X and Y of the result, both little-endian.
  const FixedNumber factor =
      engine_->multiply_scalars(cofactor_, or_one(engine_->reduce(number_from_le(ukm))));
  const FixedNumber k = engine_->multiply_scalars(factor, number_from_le(d));
  return digest_of(hash, value_of(engine_->multiply(k, point_of(peer))));
}

FixedPoint Curve::point_of(ByteView value) const {
  return {number_from_le(value.first(size_)), number_from_le(value.last(size_))};
}

Bytes Curve::value_of(const FixedPoint& point) const {
  Bytes value(2 * size_);
  std::copy_n(point.x.data(), size_, value.data());
  std::copy_n(point.y.data(), size_, value.data() + size_);
  return value;
}

// GostR3410-KeyTransport ::= SEQUENCE {
//     sessionEncryptedKey SEQUENCE { encryptedKey OCTET STRING, macKey OCTET STRING },
//     transportParameters [0] IMPLICIT SEQUENCE {
//         encryptionParamSet OBJECT IDENTIFIER,
//         ephemeralPublicKey [0] IMPLICIT SubjectPublicKeyInfo,
//         ukm OCTET STRING } }
KeyTransport::KeyTransport(ByteView der) {
  // Both fields tagged [0] are implicit SEQUENCEs, so this one tag serves for the transport
  // parameters and for the public key inside them.
  constexpr Tag implicit{0, true, TagClass::context};
  BerReader whole{der};
  BerReader fields{contents_of_next(whole, tag::sequence)};
  BerReader key{contents_of_next(fields, tag::sequence)};
  encrypted_key = contents_of_next(key, tag::octet_string);
  mac = contents_of_next(key, tag::octet_string);

  BerReader parameters{contents_of_next(fields, implicit)};
  sbox = CP_GOSTE_nid2sbox(nid_of(contents_of_next(parameters, tag::object_identifier)));
  ephemeral_point = point_in(contents_of_next(parameters, implicit));
  ukm = contents_of_next(parameters, tag::octet_string);
  // `CP_GOST_unwrap` gets bare pointers without lengths, so the sizes must be settled here. An
  // unknown parameter set shows as a null S-box.
  require(whole.at_end() && encrypted_key.size() == secret_key_size && mac.size() == mac_size &&
              sbox != nullptr && ukm.size() == gost_wrap_ukm_size,
          CKR_WRAPPED_KEY_INVALID);
}

Bytes KeyTransport::unwrap(ByteView kek) const {
  // The KEK arrives as `digest_of` gives it, and the unwrap function takes its bytes in the
  // opposite order.
  const Bytes reversed_kek{kek.rbegin(), kek.rend()};
  Bytes key(secret_key_size);
  require(CP_GOST_unwrap(reversed_kek.data(), encrypted_key.data(), mac.data(), ukm.data(), key.data(), sbox),
          CKR_WRAPPED_KEY_INVALID);
  return key;
}

}  // namespace tarnwell::stand_in
