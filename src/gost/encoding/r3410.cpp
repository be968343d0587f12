/*
 * Converts GOST R 34.10-94 keys to and from DER: each public `i2d_` or `d2i_` function hands a
 * small writer or reader to `encode` or `decode`. Where a form spells out p, q and a, they are
 * parsed into a `Domain` and moved into the key only once the form has been accepted, which also
 * refreshes the recorded bit lengths. CryptoPro's OID form loads them from a built-in set instead.
 * The functions at the end map between CryptoPro NIDs, their values and an index.
 */
#include "gost/encoding/r3410.h"

#include <array>

#include "frame/base/lock.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "gost/encoding/codec.h"
#include "gost/r3410/parameters.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constexpr size_t cryptopro_public_key_size = 128;

constexpr Failure fail_params{Lib::asn1, Asn1Function::d2i_R3410params};
constexpr Failure fail_private_key{Lib::asn1, Asn1Function::d2i_R3410PrivateKey};
constexpr Failure fail_public_key{Lib::asn1, Asn1Function::d2i_R3410PublicKey};

// The lengths are stored beside p and q, so a reader that replaces either must end up here, or
// they go stale.
void record_bit_lengths(GOSTS& key) {
  key.p_bits = ::BN_num_bits(key.p.get());
  key.q_bits = ::BN_num_bits(key.q.get());
}

/// The three INTEGERs that follow one another in most forms.
struct Domain {
  Owned<BIGNUM> p;
  Owned<BIGNUM> q;
  Owned<BIGNUM> a;
  // The length of q's INTEGER contents as encoded, sign octet included: a q of exactly 256 bits
  // takes 33, as its top bit forces a leading zero.
  size_t q_octets = 0;

  void move_to(GOSTS& key) {
    key.p = std::move(p);
    key.q = std::move(q);
    key.a = std::move(a);
    record_bit_lengths(key);
  }
};

std::optional<Domain> read_domain(BerReader& members) {
  Owned<BIGNUM> p = read_integer(members);
  // Read as a raw element rather than through `read_integer`, because the encoded length is wanted
  // as well as the value.
  const auto q = members.read(tag::integer);
  if (!p || !q) return std::nullopt;
  Domain domain{std::move(p), integer_from(q->contents), read_integer(members), q->contents.size()};
  if (!domain.q || !domain.a) return std::nullopt;
  return domain;
}

struct Validation {
  uint16_t x0 = 0;
  uint16_t c = 0;
};

// Cuts a longer number down instead of refusing it: 0x12345 gives 0x2345.
std::optional<uint16_t> read_low_16_bits(BerReader& members) {
  const Owned<BIGNUM> number = read_integer(members);
  if (!number) return std::nullopt;
  ::BN_mask_bits(number.get(), 16);  // Gives 0, and leaves it alone, when the number is that short already.
  return static_cast<uint16_t>(::BN_get_word(number.get()));
}

std::optional<Validation> read_validation(BerReader& members) {
  // An absent member and NULL both give zeros, which `write_validation` turns back into NULL.
  if (members.at_end()) return Validation{};
  if (members.next_is(tag::null)) return read_null(members) ? std::optional{Validation{}} : std::nullopt;

  auto pair = read_sequence(members);
  // Each step runs only if the one before succeeded, so a `c` that is set implies that `pair` and
  // `x0` are set too.
  const auto x0 = pair ? read_low_16_bits(*pair) : std::nullopt;
  const auto c = x0 ? read_low_16_bits(*pair) : std::nullopt;
  if (!c || !pair->at_end()) return std::nullopt;
  return Validation{*x0, *c};
}

Der write_validation(const GOSTS& key) {
  if (!key.params_flag || key.x0 == 0 || key.c == 0) return der_null();
  return der_sequence({der_integer(key.x0), der_integer(key.c)});
}

bool read_params(BerReader& reader, GOSTS& key) {
  auto members = read_sequence(reader);
  auto domain = members ? read_domain(*members) : std::nullopt;
  const auto validation = domain ? read_validation(*members) : std::nullopt;
  if (!validation || !members->at_end()) return fail_params(Reason::nested_asn1_error);

  domain->move_to(key);
  key.x0 = validation->x0;
  key.c = validation->c;
  return true;
}

Der write_params(const GOSTS& key) {
  return der_sequence(
      {der_integer(key.p.get()), der_integer(key.q.get()), der_integer(key.a.get()), write_validation(key)});
}

bool read_private_key(BerReader& reader, GOSTS& key) {
  auto members = read_sequence(reader);
  const auto version = members ? read_version(*members) : std::nullopt;
  auto domain = version ? read_domain(*members) : std::nullopt;
  if (!domain) return fail_private_key(Asn1Reason::parsing);
  // This runs before y and x are read, so a short q is reported as a failure of Lib::bn even when
  // the rest is damaged.
  if (domain->q_octets < r3410_q_size) return fail_private_key(Lib::bn);

  Owned<BIGNUM> y = read_integer(*members);
  auto x = read_private_value(*members);
  if (!y || !x || !members->at_end()) return fail_private_key(Asn1Reason::parsing);

  key.version = *version;
  domain->move_to(key);
  key.y = std::move(y);
  // Not a plain assignment to x, so that what was prepared for signing with the old value goes
  // too.
  set_private_value(key, std::move(*x));
  return true;
}

Der write_private_key(const GOSTS& key) {
  return der_sequence({der_version(key.version), der_integer(key.p.get()), der_integer(key.q.get()),
                       der_integer(key.a.get()), der_integer(key.y.get()),
                       der_private_value(private_value_of(key))});
}

/// The INTEGER may have the constructed bit set.
Owned<BIGNUM> read_bare_y(BerReader& reader) {
  const auto element = reader.read();
  if (!element || Tag{element->tag.number, false, element->tag.tag_class} != tag::integer) return nullptr;
  return integer_from(element->contents);
}

bool read_public_key(BerReader& reader, GOSTS& key) {
  auto members = read_sequence(reader);
  // What is not a SEQUENCE is tried as a bare y. Then p, q and a stay as the key had them, and
  // `write_params` becomes false, so that the key is written back in the form it came in.
  Owned<BIGNUM> y = members ? read_integer(*members) : read_bare_y(reader);
  if (!y) return fail_public_key(Asn1Reason::parsing);
  if (members) {
    auto domain = read_domain(*members);
    if (!domain || !members->at_end()) return fail_public_key(Asn1Reason::parsing);
    domain->move_to(key);
  }
  key.y = std::move(y);
  key.write_params = members.has_value();
  return true;
}

bool writes_params(const GOSTS& key) {
  // The flag is copied out under the lock, which is released before any encoding starts.
  const GlobalLock lock{Lock::evp_pkey};
  return key.write_params;
}

Der write_public_key(const GOSTS& key) {
  if (!writes_params(key)) return der_integer(key.y.get());
  return der_sequence({der_integer(key.y.get()), der_integer(key.p.get()), der_integer(key.q.get()),
                       der_integer(key.a.get())});
}

bool read_cryptopro_params(BerReader& reader, GOSTS& key) {
  auto members = read_sequence(reader);
  if (members && members->next_is(tag::object_identifier)) {
    const auto sets = read_parameter_sets(*members, DigestSet::required);
    if (!sets || !CP_R3410_nid2params(&key, sets->key)) return fail_params(Reason::nested_asn1_error);
    sets->give_to(key);
    // These p and q did not pass through `Domain::move_to`, so their lengths are recorded here.
    record_bit_lengths(key);
    return true;
  }

  auto domain = members ? read_domain(*members) : std::nullopt;
  if (!domain || !members->at_end()) return fail_params(Reason::nested_asn1_error);
  domain->move_to(key);
  // The set is recognised by its values, so a key read in the explicit form still gets a NID;
  // without a match it becomes `Nid::undef`, replacing an older one.
  key.param_nid = CP_R3410_params2nid(&key);
  return true;
}

Der write_cryptopro_params(const GOSTS& key) {
  return der_parameter_sets(ParameterSets::of(key), DigestSet::required);
}

Der write_domain(const GOSTS& key) {
  return der_sequence({der_integer(key.p.get()), der_integer(key.q.get()), der_integer(key.a.get())});
}

bool read_cryptopro_public_key(BerReader& reader, GOSTS& key) {
  const auto octets = reader.read(tag::octet_string);
  if (!octets) return fail_public_key(Asn1Reason::parsing);
  key.y = number_from_le(octets->contents);
  return true;
}

Der write_cryptopro_public_key(const GOSTS& key) {
  std::array<uint8_t, cryptopro_public_key_size> y{};
  // Zeros fill the high end, which here is the end of the array: y = 0x0201 gives 01 02 and then
  // 126 zeros. A y longer than 128 bytes makes the call return -1, and the result is empty.
  if (!key.y || ::BN_bn2lebinpad(key.y.get(), y.data(), y.size()) < 0) return {};
  return der_element(tag::octet_string, y);
}

bool equals(const Owned<BIGNUM>& number, ByteView big_endian) {
  return ::BN_cmp(number.get(), number_from_be(big_endian).get()) == 0;
}

}  // namespace

int i2d_R3410params(const GOSTS* key, uint8_t** out) { return encode(key, out, write_params); }

GOSTS* d2i_R3410params(GOSTS** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_params);
}

int i2d_R3410_validation_params(const GOSTS* key, uint8_t** out) {
  return encode(key, out, write_validation);
}

int i2d_R3410PrivateKey(const GOSTS* key, uint8_t** out) { return encode(key, out, write_private_key); }

GOSTS* d2i_R3410PrivateKey(GOSTS** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_private_key);
}

int i2d_R3410PublicKey(const GOSTS* key, uint8_t** out) { return encode(key, out, write_public_key); }

GOSTS* d2i_R3410PublicKey(GOSTS** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_public_key);
}

int i2d_CP_R3410params(const GOSTS* key, uint8_t** out) { return encode(key, out, write_cryptopro_params); }

GOSTS* d2i_CP_R3410params(GOSTS** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_cryptopro_params);
}

int i2d_CP_R3410parameters(const GOSTS* key, uint8_t** out) { return encode(key, out, write_domain); }

int i2d_CP_R3410PublicKey(const GOSTS* key, uint8_t** out) {
  return encode(key, out, write_cryptopro_public_key);
}

GOSTS* d2i_CP_R3410PublicKey(GOSTS** slot, const uint8_t** in, long length) {
  return decode(slot, in, length, read_cryptopro_public_key);
}

int CP_R3410_nid2params(GOSTS* key, Nid parameter_set) {
  const ParamSetId id = R3410_nid2params(parameter_set);
  return key != nullptr && id != ParamSetId::own && GOSTS_nid2params(key, id);
}

Nid CP_R3410_params2nid(const GOSTS* key) {
  if (key == nullptr || !key->has_parameters()) return Nid::undef;
  int nid = number_of(Nid::gost3410_94_a);
  for (const CryptoProParamSet& set : CryptoPro_GostR3410_94_ParamSet) {
    // The NID is counted along with the table, so the table must keep the order of the NIDs
    // without gaps: a match on the third entry gives the number of `gost3410_94_a` plus 2.
    if (equals(key->p, set.p) && equals(key->q, set.q) && equals(key->a, set.a)) return Nid{nid};
    ++nid;
  }
  return Nid::undef;
}

int CP_R3410_nid2ndx(Nid parameter_set) {
  // The subtraction needs the NIDs of sets A to D to be consecutive. As 0 stands for set A as well
  // as for a foreign NID, a caller who must tell them apart has to check the NID itself.
  if (parameter_set < Nid::gost3410_94_a || parameter_set > Nid::gost3410_94_d) return 0;
  return number_of(parameter_set) - number_of(Nid::gost3410_94_a);
}

}  // namespace tarnwell
