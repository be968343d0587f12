/*
 * Maps a set id or a NID to built-in bytes and turns these into a key's numbers. Both assigning
 * calls end in GOSTS_nid2params, but go there only when the key lacks complete parameters.
 */
#include "gost/r3410/parameters.h"

#include "frame/error/failure.h"
#include "ossl/number.h"

namespace tarnwell {

std::optional<ParamSet> find_param_set(ParamSetId id) {
  if (id == ParamSetId::own) return ParamSet{r3410_p_parameter, r3410_q_parameter, r3410_a_parameter};
  if (id == ParamSetId::dh) return ParamSet{r3410_dh_p_parameter, {}, r3410_dh_a_parameter};
  if (id == ParamSetId::test) {
    return ParamSet{r3410_test_p_parameter, r3410_test_q_parameter, r3410_test_a_parameter};
  }
  // The range must be tested first, because cryptopro_param_set answers a wrong index with set A
  // instead of failing. Id 7 passes and gives index 7 - 3 = 4.
  if (id < ParamSetId::cryptopro_a || id > ParamSetId::cryptopro_xch_c) return std::nullopt;
  const CryptoProParamSet& set = cryptopro_param_set(number_of(id) - number_of(ParamSetId::cryptopro_a));
  return ParamSet{set.p, set.q, set.a};
}

ParamSetId R3410_nid2params(Nid parameter_set) {
  if (parameter_set < Nid::gost3410_94_a || parameter_set > Nid::gost3410_94_xch_c) return ParamSetId::own;
  // Relies on the NIDs and the ids listing the sets in the same unbroken order.
  const int index = number_of(parameter_set) - number_of(Nid::gost3410_94_a);
  return ParamSetId{number_of(ParamSetId::cryptopro_a) + index};
}

int GOSTS_nid2params(GOSTS* key, ParamSetId id) {
  if (key == nullptr) return fail_with(LastError::bad_argument);
  const std::optional<ParamSet> set = find_param_set(id);
  // The Diffie-Hellman set has no q to verify with, so it is refused before the key is changed.
  if (!set || id == ParamSetId::dh) return fail_with(LastError::unknown_parameter_set);
  key->p = number_from_be(set->p);
  key->q = number_from_be(set->q);
  key->a = number_from_be(set->a);
  return 1;
}

int R3410_assign_parameters(GOSTS* key) {
  return key != nullptr && (key->has_parameters() || GOSTS_nid2params(key, ParamSetId::own));
}

int CP_R3410_assign_parameters(GOSTS* key) {
  if (key == nullptr) return 0;
  const ParamSetId id = R3410_nid2params(key->param_nid);
  // Here the own set's id only signals that param_nid names no CryptoPro set.
  return key->has_parameters() || GOSTS_nid2params(key, id == ParamSetId::own ? ParamSetId::cryptopro_a : id);
}

}  // namespace tarnwell
