/*
 * Looks up built-in curve definitions by NID or OID and builds a new curve from the one found; it
 * also goes the other way, from a curve to its NID. The two lookups and the change of a key's set
 * go through `find_definition`, so `named_curves` decides what they accept. The reverse search has
 * a shorter table of its own and runs only for a curve that carries no NID.
 */
#include "gost/encoding/named_curves.h"

#include <algorithm>

#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/curve/built_in.h"

namespace tarnwell {
namespace {

constexpr const ECURVE_DEF* named_curves[] = {
    ECGOST_get_secp256r1(),
    ECGOST_get_cp256a(),
    ECGOST_get_cp256b(),
    ECGOST_get_cp256c(),
    ECGOST_get_cp256xa(),
    ECGOST_get_cp256xb(),
    ECGOST_get_gost3410_2012_256_paramSetA(),
    ECGOST_get_gost3410_2012_256_paramSetB(),
    ECGOST_get_gost3410_2012_256_paramSetC(),
    ECGOST_get_gost3410_2012_256_paramSetD(),
    ECGOST_get_gost3410_2012_512_paramSetA(),
    ECGOST_get_gost3410_2012_512_paramSetB(),
    ECGOST_get_gost3410_2012_512_paramSetC(),
};

/// The exchange sets repeat the values of sets A and C, so a search by value never reaches them.
constexpr const ECURVE_DEF* recognised_by_value[] = {ECGOST_get_secp256r1(), ECGOST_get_cp256a(),
                                                     ECGOST_get_cp256b(), ECGOST_get_cp256c()};

const ECURVE_DEF* find_definition(Nid nid) {
  // The projection is applied through the table's pointers, so `found` points at a pointer and one
  // more dereference gives the definition.
  const auto* found = std::ranges::find(named_curves, nid, &ECURVE_DEF::nid);
  return found == std::end(named_curves) ? nullptr : *found;
}

}  // namespace

ECURVE* ECURVE_find_params_by_nid(Nid nid) {
  const Failure fail{Lib::x509, X509Function::X509_PUBKEY_get};
  const ECURVE_DEF* definition = find_definition(nid);
  if (definition == nullptr) return fail(Reason::internal_error);
  return ECURVE_init(definition);
}

ECURVE* ECURVE_find_params_by_oid(const ASN1_OBJECT* oid) {
  return ECURVE_find_params_by_nid(OBJ_obj2nid(oid));
}

int CP_ECGOST_nid2params(ECGOST* key, Nid parameter_set) {
  const ECURVE_DEF* definition = find_definition(parameter_set);
  if (key == nullptr || definition == nullptr || parameter_set == Nid::prime256v1) return 0;

  // The curve is built before the key is touched, so a failed `ECURVE_init` leaves the key on its
  // old curve.
  Shared<ECURVE> curve{ECURVE_init(definition)};
  if (!curve) return 0;
  key->set_curve(std::move(curve));
  return 1;
}

Nid name_of(const ECURVE& curve) {
  if (curve.nid != Nid::undef) return curve.nid;
  // The values of a 512-bit set without its NID match none of these four, so such a curve comes
  // out as `Nid::undef`.
  for (const ECURVE_DEF* definition : recognised_by_value) {
    if (ECURVE_cmp(&curve, Owned<ECURVE>{ECURVE_init(definition)}.get()) == 0) return definition->nid;
  }
  return Nid::undef;
}

}  // namespace tarnwell
