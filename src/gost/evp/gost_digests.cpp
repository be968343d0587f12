/*
 * Builds the constant GOST digest records by combining a hash, which gives sizes and slots, with a
 * signature scheme, which gives key types and signing functions. The slots adapt each algorithm to
 * the common state variant: init puts its own kind of state there, and update and final fail when
 * they find another kind. Byte order is part of the hash, so one algorithm appears in several
 * records that differ only in whether the finished digest is reversed. The pass-through hashes
 * compute nothing and return the hash that the caller supplied, so that an existing hash can be
 * signed or verified through the same calls.
 */
#include "gost/evp/gost_digests.h"

#include <algorithm>
#include <climits>

#include "gost/cipher/goste_mac.h"
#include "gost/cipher/sbox.h"
#include "gost/evp/signature_slots.h"
#include "gost/key/key.h"

namespace tarnwell {
namespace {

/// The update slot of an algorithm whose own update takes an `int` and returns the bytes that it took.
template <class Context, auto update>
bool update_in_pieces(DigestState& state, ByteView data) {
  // A state of another kind gives null, the loop is skipped, and the data that is left makes the
  // result false; this relies on never getting empty data. With a 32-bit `int`, 2147483657 bytes
  // go through as 2147483647 and then 10.
  Context* context = std::get_if<Context>(&state);
  while (context != nullptr && !data.empty()) {
    const int length = std::min<size_t>(data.size(), INT_MAX);
    if (update(context, data.data(), length) != length) return false;
    data = data.subspan(length);
  }
  return data.empty();
}

// Wraps a final slot and reverses its digest in place, so that 01 02 .. 20 becomes 20 .. 02 01.
// The whole view is turned round, so it must be exactly as long as the digest. A failed final
// leaves the bytes unreversed.
template <auto final>
bool inverted(DigestState& state, MutableByteView digest) {
  if (!final(state, digest)) return false;
  std::ranges::reverse(digest);
  return true;
}

// GOST R 34.11-94

bool GOSTH_Init(DigestState& state) { return GOSTH_init(&state.emplace<GOSTH>(), nullptr, GOSTH_get_sbox()); }

bool CP_GOSTH_Init(DigestState& state) {
  return CP_GOSTH_init(&state.emplace<GOSTH>(), nullptr, CP_GOSTH_get_sbox());
}

bool TEST_GOSTH_Init(DigestState& state) {
  return CP_GOSTH_init(&state.emplace<GOSTH>(), nullptr, GOSTH_get_test_sbox());
}

constexpr auto GOSTH_Update = update_in_pieces<GOSTH, GOSTH_update>;

bool GOSTH_Final(DigestState& state, MutableByteView digest) {
  GOSTH* hash = std::get_if<GOSTH>(&state);
  // The view's length is not passed on, so a record that uses this slot must declare the full 32
  // bytes.
  return hash != nullptr && GOSTH_final(hash, digest.data()) != 0;
}

constexpr auto CP_GOSTH_FinalInvert = inverted<GOSTH_Final>;

// Streebog

template <int bits>
bool STRIBOG_init(DigestState& state) {
  return STRIBOG_Init(&state.emplace<Secret<STRIBOG>>(), bits);
}

bool STRIBOG_update(DigestState& state, ByteView data) {
  STRIBOG* hash = std::get_if<Secret<STRIBOG>>(&state);
  return hash != nullptr && STRIBOG_Update(hash, data.data(), data.size());
}

bool STRIBOG_final(DigestState& state, MutableByteView digest) {
  STRIBOG* hash = std::get_if<Secret<STRIBOG>>(&state);
  int length = 0;
  // The state counts bits and the view bytes: 32 * 8 = 256. The check matters because a context's
  // record may be swapped during a message; a 512-bit state under a 32-byte record is refused here
  // instead of writing past the view.
  return hash != nullptr && hash->size == std::ssize(digest) * CHAR_BIT &&
         STRIBOG_Final(hash, digest.data(), &length);
}

constexpr auto STRIBOG_final_invert = inverted<STRIBOG_final>;

// Pass-through

/// The real hash is started first, so that its self-test guards these signatures too.
template <auto init, uint8_t padding>
bool dummy_init(DigestState& state) {
  if (!init(state)) return false;
  // Replaces the started hash, which is no longer needed. All 64 bytes get the padding value, and
  // what the update does not cover keeps it: 20 bytes given to a 32-byte record with padding 0x01
  // come out followed by 12 bytes of 0x01.
  state.emplace<ReadyHash>().fill(padding);
  return true;
}

bool dummy_update(DigestState& state, ByteView data) {
  ReadyHash* hash = std::get_if<ReadyHash>(&state);
  if (hash == nullptr) return false;
  // Each call writes from the first byte and does not append, so the hash has to come in a single
  // update. Anything beyond 64 bytes is ignored.
  std::copy_n(data.begin(), std::min(data.size(), hash->size()), hash->begin());
  return true;
}

bool dummy_final(DigestState& state, MutableByteView digest) {
  const ReadyHash* hash = std::get_if<ReadyHash>(&state);
  if (hash == nullptr) return false;
  // Takes the record's size from the 64-byte store, so a record that uses this slot must not
  // declare a larger digest.
  std::copy_n(hash->begin(), digest.size(), digest.begin());
  return true;
}

// The MAC of GOST 28147-89

bool CP_GOST_mac_init(DigestState& state) {
  return GOSTE_mac_init(&state.emplace<GOSTE>(), nullptr, CP_GOSTE_get_sbox_A());
}

constexpr auto CP_GOST_mac_update = update_in_pieces<GOSTE, GOSTE_mac_update>;

bool CP_GOST_mac_final(DigestState& state, MutableByteView digest) {
  GOSTE* mac = std::get_if<GOSTE>(&state);
  // The MAC length is asked for in bits: the record's 4 bytes become 32.
  return mac != nullptr && GOSTE_mac_final(mac, digest.data(), digest.size() * CHAR_BIT) != 0;
}

// A record is its two identifiers, a hash and a signature scheme.

struct Hash {
  int size;
  int block_size;
  DigestSlots slots;
};

// The plain final slots do not agree on byte order. For GOST R 34.11-94 the plain final gives the
// reversed digest and the inverting one the usual; for Streebog it is the other way round. Check
// the slot, not just the name, when adding a hash.
constexpr Hash own_reversed{32, 32, {GOSTH_Init, GOSTH_Update, GOSTH_Final}};
constexpr Hash test_reversed{32, 32, {TEST_GOSTH_Init, GOSTH_Update, GOSTH_Final}};
constexpr Hash cryptopro_reversed{32, 32, {CP_GOSTH_Init, GOSTH_Update, GOSTH_Final}};
constexpr Hash cryptopro_usual{32, 32, {CP_GOSTH_Init, GOSTH_Update, CP_GOSTH_FinalInvert}};
constexpr Hash cryptopro_ready{32, 32, {dummy_init<CP_GOSTH_Init, 0x00>, dummy_update, dummy_final}};
constexpr Hash streebog256_usual{32, 64, {STRIBOG_init<256>, STRIBOG_update, STRIBOG_final}};
constexpr Hash streebog256_reversed{32, 64, {STRIBOG_init<256>, STRIBOG_update, STRIBOG_final_invert}};
constexpr Hash streebog256_ready{32, 64, {dummy_init<STRIBOG_init<256>, 0x01>, dummy_update, dummy_final}};
constexpr Hash streebog512_usual{64, 64, {STRIBOG_init<512>, STRIBOG_update, STRIBOG_final}};
constexpr Hash streebog512_reversed{64, 64, {STRIBOG_init<512>, STRIBOG_update, STRIBOG_final_invert}};
constexpr Hash streebog512_ready{64, 64, {dummy_init<STRIBOG_init<512>, 0x00>, dummy_update, dummy_final}};
constexpr Hash keyless_mac{4, 1, {CP_GOST_mac_init, CP_GOST_mac_update, CP_GOST_mac_final}};

// `key` and `signature` both go into the record's list of accepted key types, and `signature` is
// also the default for its `pkey_type`.
struct Scheme {
  Nid key;
  Nid signature;
  SignatureSlots slots;
};

/// The slots that hand a record's inner key to `sign` and `verify`.
template <class Key, auto sign, auto verify>
constexpr SignatureSlots slots_of() {
  // Neither lambda captures anything, which lets them convert to the plain function pointers of
  // `SignatureSlots`. Only a result of exactly 1 counts as success, so a negative error code
  // cannot pass for true.
  return {[](Nid type, ByteView hash, uint8_t* signature, int* length, const EVP_PKEY& key) {
            return sign(type, hash.data(), hash.size(), signature, length, key_in<Key>(&key)) == 1;
          },
          [](Nid type, ByteView hash, ByteView signature, const EVP_PKEY& key) {
            return verify(type, hash.data(), hash.size(), signature.data(), signature.size(),
                          key_in<Key>(&key)) == 1;
          }};
}

// Everything is zero: null slots and no key types, for a record that only hashes.
constexpr Scheme no_scheme{};
constexpr Scheme own_94{Nid::r3410, Nid::r3410_with_r3411, slots_of<GOSTS, R3410_signing, R3410_verifying>()};
constexpr Scheme own_ec{Nid::ecr3410, Nid::ecr3410_with_r3411,
                        slots_of<ECGOST, ECGOST_signing, ECGOST_verifying>()};
constexpr Scheme cp_94{Nid::gost3410_94, Nid::gost3410_94_with_gost3411_94,
                       slots_of<GOSTS, CP_R3410_signing, CP_R3410_verifying>()};
constexpr Scheme cp_2001{Nid::gost3410_2001, Nid::gost3410_2001_with_gost3411_94,
                         slots_of<ECGOST, CP_ECGOST_signing, CP_ECGOST_verifying>()};
constexpr Scheme tc26_256{Nid::gost3410_2012_256, Nid::gost3410_2012_256_with_digest,
                          slots_of<ECGOST, GOSTR3410_2012_256_signing, GOSTR3410_2012_256_verifying>()};
constexpr Scheme tc26_512{Nid::gost3410_2012_512, Nid::gost3410_2012_512_with_digest,
                          slots_of<ECGOST, GOSTR3410_2012_512_signing, GOSTR3410_2012_512_verifying>()};

// Of the four places for key types two are filled, and the rest become `Nid::undef`. This overload
// is for records whose `pkey_type` is not the scheme's signature identifier.
constexpr EVP_MD record(Nid type, const Hash& hash, const Scheme& scheme, Nid pkey_type) {
  return {type,        pkey_type, hash.size, hash.block_size, hash.slots, {scheme.key, scheme.signature},
          scheme.slots};
}

constexpr EVP_MD record(Nid type, const Hash& hash, const Scheme& scheme) {
  return record(type, hash, scheme, scheme.signature);
}

constexpr EVP_MD rus_md = record(Nid::rus_hash, own_reversed, own_94);
// Shares its identifier and scheme with `rus_md` but hashes with the test S-box, so the two give
// different digests under one identifier.
constexpr EVP_MD rus_md_test = record(Nid::rus_hash, test_reversed, own_94);
constexpr EVP_MD r3410_md = record(own_94.signature, own_reversed, own_94);
constexpr EVP_MD ecgost_md = record(own_ec.signature, own_reversed, own_ec);
// Differs from `ecgost_md` only in its type, so its sign and verify functions are given
// `Nid::undef`.
constexpr EVP_MD ecgost_tls_md = record(Nid::undef, own_reversed, own_ec);

constexpr EVP_MD cp_r3411_94_md = record(Nid::gost3411_94, cryptopro_reversed, cp_94);
// Names the hash itself as `pkey_type`, where the record above has the signature identifier.
constexpr EVP_MD cp_r3411_94_md_invert = record(Nid::gost3411_94, cryptopro_usual, cp_94, Nid::gost3411_94);
constexpr EVP_MD cp_r3410_94_md = record(cp_94.signature, cryptopro_reversed, cp_94);
constexpr EVP_MD cp_r3410_94_md_invert = record(cp_94.signature, cryptopro_usual, cp_94);
constexpr EVP_MD cp_r3410_2001_md = record(cp_2001.signature, cryptopro_reversed, cp_2001);
constexpr EVP_MD cp_r3410_2001_md_invert = record(cp_2001.signature, cryptopro_usual, cp_2001);
constexpr EVP_MD cp_r3410_2001_dummy_md = record(cp_2001.signature, cryptopro_ready, cp_2001);

constexpr EVP_MD tc26_gost3411_2012_256_md = record(Nid::gost3411_2012_256, streebog256_usual, no_scheme);
constexpr EVP_MD tc26_gost3411_2012_256_md_invert =
    record(Nid::gost3411_2012_256, streebog256_reversed, tc26_256);
// Equal in content to the record above, yet a separate object: comparing record pointers tells
// them apart, comparing fields does not.
constexpr EVP_MD tc26_gost3410_2012_256_md = record(Nid::gost3411_2012_256, streebog256_reversed, tc26_256);
constexpr EVP_MD tc26_gost3410_2012_256_dummy_md =
    record(Nid::gost3411_2012_256, streebog256_ready, tc26_256);

constexpr EVP_MD tc26_gost3411_2012_512_md = record(Nid::gost3411_2012_512, streebog512_usual, no_scheme);
constexpr EVP_MD tc26_gost3411_2012_512_md_invert =
    record(Nid::gost3411_2012_512, streebog512_reversed, tc26_512);
constexpr EVP_MD tc26_gost3410_2012_512_md = record(Nid::gost3411_2012_512, streebog512_reversed, tc26_512);
constexpr EVP_MD tc26_gost3410_2012_512_dummy_md =
    record(Nid::gost3411_2012_512, streebog512_ready, tc26_512);

// Has the signing slots and key types of `cp_94`, but no signature identifier in `pkey_type`.
constexpr EVP_MD cp_gost28147_mac = record(Nid::gost28147_mac, keyless_mac, cp_94, Nid::undef);

}  // namespace

// The accessors return the address of a constant that lives as long as the program, so the result
// is never freed and is the same on each call.
const EVP_MD* EVP_rus_hash() { return &rus_md; }
const EVP_MD* EVP_rus_hash_test() { return &rus_md_test; }
const EVP_MD* EVP_r3410() { return &r3410_md; }
const EVP_MD* EVP_ecgost() { return &ecgost_md; }
const EVP_MD* EVP_ecgost_tls() { return &ecgost_tls_md; }

const EVP_MD* EVP_cp_r3411_94() { return &cp_r3411_94_md; }
const EVP_MD* EVP_cp_r3411_94_invert() { return &cp_r3411_94_md_invert; }
const EVP_MD* EVP_cp_r3410_94() { return &cp_r3410_94_md; }
const EVP_MD* EVP_cp_r3410_94_invert() { return &cp_r3410_94_md_invert; }
const EVP_MD* EVP_cp_r3410_2001() { return &cp_r3410_2001_md; }
const EVP_MD* EVP_cp_r3410_2001_invert() { return &cp_r3410_2001_md_invert; }
const EVP_MD* EVP_cp_r3410_2001_dummy() { return &cp_r3410_2001_dummy_md; }

const EVP_MD* EVP_tc26_gost3411_2012_256() { return &tc26_gost3411_2012_256_md; }
const EVP_MD* EVP_tc26_gost3411_2012_256_invert() { return &tc26_gost3411_2012_256_md_invert; }
const EVP_MD* EVP_tc26_gost3410_2012_256() { return &tc26_gost3410_2012_256_md; }
const EVP_MD* EVP_tc26_gost3410_2012_256_dummy() { return &tc26_gost3410_2012_256_dummy_md; }

const EVP_MD* EVP_tc26_gost3411_2012_512() { return &tc26_gost3411_2012_512_md; }
const EVP_MD* EVP_tc26_gost3411_2012_512_invert() { return &tc26_gost3411_2012_512_md_invert; }
const EVP_MD* EVP_tc26_gost3410_2012_512() { return &tc26_gost3410_2012_512_md; }
const EVP_MD* EVP_tc26_gost3410_2012_512_dummy() { return &tc26_gost3410_2012_512_dummy_md; }

// Chooses by the type of the key, not of the hash. Key types outside these cases,
// `Nid::gost3410_94` among them, give null, which the caller has to check for.
const EVP_MD* pass_through_digest(Nid key_type) {
  switch (key_type) {
    case Nid::gost3410_2001: return EVP_cp_r3410_2001_dummy();
    case Nid::gost3410_2012_256: return EVP_tc26_gost3410_2012_256_dummy();
    case Nid::gost3410_2012_512: return EVP_tc26_gost3410_2012_512_dummy();
    default: return nullptr;
  }
}

const EVP_MD* EVP_cp_gost28147_mac() { return &cp_gost28147_mac; }

}  // namespace tarnwell
