// Finding the built-in domain parameters of GOST R 34.10-94, and giving them to a key.
#pragma once

#include <iterator>
#include <optional>

#include "frame/base/bytes.h"
#include "gost/r3410/key.h"
#include "gost/r3410/parameter_data.h"

namespace tarnwell {

/// The numbers by which callers choose a set.
enum class ParamSetId : int {
  own = 1,
  dh = 2,  ///< For `DH_nid2params` only.
  cryptopro_a = 3,
  cryptopro_b = 4,
  cryptopro_c = 5,
  cryptopro_d = 6,
  cryptopro_xch_a = 7,
  cryptopro_xch_b = 8,
  cryptopro_xch_c = 9,
  test = 10,  ///< For `GOSTS_nid2params` only.
};

/// Big-endian; q is empty in the Diffie-Hellman set.
struct ParamSet {
  ByteView p;
  ByteView q;
  ByteView a;
};

std::optional<ParamSet> find_param_set(ParamSetId id);

/// The id of a CryptoPro set, and the own set's for any other NID.
ParamSetId R3410_nid2params(Nid parameter_set);

/// Replaces p, q and a. An unknown id leaves `LastError::unknown_parameter_set` and no entry.
int GOSTS_nid2params(GOSTS* key, ParamSetId id);

/// Both leave complete parameters alone. Otherwise the first loads the own set, whatever `param_nid` says,
/// and the second the CryptoPro set that it names, or else set A.
int R3410_assign_parameters(GOSTS* key);
int CP_R3410_assign_parameters(GOSTS* key);

// The stored bytes, big-endian.

constexpr const uint8_t* GOSTS_get_p_parameter() { return r3410_p_parameter.data(); }
constexpr const uint8_t* GOSTS_get_q_parameter() { return r3410_q_parameter.data(); }
constexpr const uint8_t* GOSTS_get_a_parameter() { return r3410_a_parameter.data(); }
constexpr const uint8_t* GOSTS_get_dh_p_parameter() { return r3410_dh_p_parameter.data(); }
constexpr const uint8_t* GOSTS_get_dh_a_parameter() { return r3410_dh_a_parameter.data(); }
constexpr const uint8_t* GOSTS_get_test_p_parameter() { return r3410_test_p_parameter.data(); }
constexpr const uint8_t* GOSTS_get_test_q_parameter() { return r3410_test_q_parameter.data(); }
constexpr const uint8_t* GOSTS_get_test_a_parameter() { return r3410_test_a_parameter.data(); }
constexpr const uint8_t* DSA_get_p_parameter() { return dsa_p_parameter.data(); }
constexpr const uint8_t* DSA_get_q_parameter() { return dsa_q_parameter.data(); }
constexpr const uint8_t* DSA_get_g_parameter() { return dsa_g_parameter.data(); }

/// From 0 for set A to 6 for XchC; any other index gives set A.
constexpr const CryptoProParamSet& cryptopro_param_set(unsigned index) {
  return CryptoPro_GostR3410_94_ParamSet[index < std::size(CryptoPro_GostR3410_94_ParamSet) ? index : 0];
}

constexpr const uint8_t* CP_R3410_get_p_parameter(int index) { return cryptopro_param_set(index).p.data(); }
constexpr const uint8_t* CP_R3410_get_q_parameter(int index) { return cryptopro_param_set(index).q.data(); }
constexpr const uint8_t* CP_R3410_get_a_parameter(int index) { return cryptopro_param_set(index).a.data(); }

}  // namespace tarnwell
