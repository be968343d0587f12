/*
 * Maps ids and parameter sets to static S-boxes through four constant tables, and holds the
 * changeable default of the CryptoPro modes. Every forward lookup goes through sbox_named, which
 * takes the first match in the tables it is given; the reverse lookup compares contents instead.
 * The default is set only from a successful lookup, so it always points to static data.
 */
#include "gost/cipher/sbox.h"

#include <algorithm>
#include <atomic>
#include <span>

#include "frame/error/failure.h"

namespace tarnwell {
namespace {

template <class Name>
struct Named {
  Name name;
  const Sbox* sbox;
};

// A span drops the array's length from the type, so tables of different sizes fit in one list.
template <class Name>
using Table = std::span<const Named<Name>>;

constexpr Named<SboxId> hash_ids[] = {
    {SboxId::hash_default, &GOSTH_sbox},
    {SboxId::hash_cryptopro, &crypto_pro_hash_sbox},
    {SboxId::test, &SelTabA},
};

constexpr Named<SboxId> cipher_ids[] = {
    {SboxId::test, &SelTabA},
    {SboxId::cipher_default, &GOSTE_sbox},
    {SboxId::cryptopro_a, &crypto_pro_enc_sbox_A},
    {SboxId::cryptopro_b, &crypto_pro_enc_sbox_B},
    {SboxId::cryptopro_c, &crypto_pro_enc_sbox_C},
    {SboxId::cryptopro_d, &crypto_pro_enc_sbox_D},
    {SboxId::tc26_a, &GOSTE_sbox_TC26_A},
    {SboxId::tc26_b, &GOSTE_sbox_TC26_B},
    {SboxId::tc26_c, &GOSTE_sbox_TC26_C},
    {SboxId::tc26_d, &GOSTE_sbox_TC26_D},
    {SboxId::tc26_e, &GOSTE_sbox_TC26_E},
    {SboxId::tc26_f, &GOSTE_sbox_TC26_F},
};

// Also serves the reverse lookup, so an entry added here becomes an answer of CP_GOSTE_sbox2nid.
// The contents of GOSTE_sbox_TC26_B therefore give gost28147_tc26_z, never gost28147_tc26_b.
constexpr Named<Nid> sets_with_oid[] = {
    {Nid::gost28147_cryptopro_a, &crypto_pro_enc_sbox_A},
    {Nid::gost28147_cryptopro_b, &crypto_pro_enc_sbox_B},
    {Nid::gost28147_cryptopro_c, &crypto_pro_enc_sbox_C},
    {Nid::gost28147_cryptopro_d, &crypto_pro_enc_sbox_D},
    {Nid::gost28147_tc26_z, &GOSTE_sbox_TC26_B},
};

// Param-Z appears here again so that TC26_GOSTE_nid2sbox, which searches this table alone, finds
// it too.
constexpr Named<Nid> tc26_sets[] = {
    {Nid::gost28147_tc26_a, &GOSTE_sbox_TC26_A}, {Nid::gost28147_tc26_b, &GOSTE_sbox_TC26_B},
    {Nid::gost28147_tc26_c, &GOSTE_sbox_TC26_C}, {Nid::gost28147_tc26_d, &GOSTE_sbox_TC26_D},
    {Nid::gost28147_tc26_e, &GOSTE_sbox_TC26_E}, {Nid::gost28147_tc26_f, &GOSTE_sbox_TC26_F},
    {Nid::gost28147_tc26_z, &GOSTE_sbox_TC26_B},
};

// Atomic rather than locked, because every CryptoPro init reads it.
constinit std::atomic<const uint8_t*> crypto_pro_enc_sbox_default{crypto_pro_enc_sbox_A.data()};

/// Looks through the tables in turn.
template <class Name>
const uint8_t* sbox_named(Name name, std::initializer_list<Table<std::type_identity_t<Name>>> tables) {
  for (const auto table : tables) {
    const auto found = std::ranges::find(table, name, &Named<Name>::name);
    if (found != table.end()) return found->sbox->data();
  }
  return fail_with(LastError::unknown_parameter_set);
}

}  // namespace

const uint8_t* CP_GOSTE_get_sbox() { return crypto_pro_enc_sbox_default.load(); }

int CP_GOSTE_set_sbox(Nid parameter_set) {
  const uint8_t* sbox = CP_GOSTE_nid2sbox(parameter_set);
  // An unknown set leaves the old default in place.
  if (sbox == nullptr) return 0;
  crypto_pro_enc_sbox_default.store(sbox);
  return 1;
}

const uint8_t* GOSTE_nid2sbox(SboxId id) { return sbox_named(id, {cipher_ids}); }

const uint8_t* GOSTH_nid2sbox(SboxId id) { return sbox_named(id, {hash_ids}); }

const uint8_t* CP_GOSTE_nid2sbox(Nid parameter_set) {
  return sbox_named(parameter_set, {sets_with_oid, tc26_sets});
}

const uint8_t* TC26_GOSTE_nid2sbox(Nid parameter_set) { return sbox_named(parameter_set, {tc26_sets}); }

Nid CP_GOSTE_sbox2nid(const uint8_t* sbox) {
  if (sbox == nullptr) return Nid::undef;
  for (const auto& set : sets_with_oid) {
    // Reads up to 64 bytes from sbox, so the caller must supply a whole S-box; the pointer itself
    // need not be a built-in one.
    if (std::equal(set.sbox->begin(), set.sbox->end(), sbox)) return set.name;
  }
  return fail_with(LastError::unknown_parameter_set).returning(Nid::undef);
}

}  // namespace tarnwell
