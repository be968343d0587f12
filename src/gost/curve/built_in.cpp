/*
 * Turns textual definitions into curves and keeps one finished model for each built-in definition
 * in use. The functions that create curves rest on `ECURVE_set`, which gets a model from
 * `model_of`, cached or freshly read, and copies its values into the caller's curve. The cache
 * starts closed: before `ECPOINT_FBW_cache_init` and after `ECPOINT_FBW_cache_close` a definition
 * is read anew each time, and its model gets no table. The lock guards the cache, while reference
 * counts keep alive the models handed out of it.
 */
#include "gost/curve/built_in.h"

#include <algorithm>

#include "frame/base/lock.h"
#include "frame/error/codes/ecgost.h"
#include "frame/error/failure.h"
#include "frame/upcalls.h"
#include "gost/curve/arithmetic.h"
#include "gost/curve/encoding.h"
#include "gost/curve/validation.h"
#include "gost/selftest/integrity.h"

namespace tarnwell {
namespace {

struct BuiltIn {
  const ECURVE_DEF* definition;
  // Absent for a curve that `ECGOST_init` cannot choose and that is reached only through its
  // definition.
  std::optional<CurveId> id;
};

// An entry's position is also its index in `Cache::models`. Definitions are found here by address,
// so a copy of one does not count as built in.
constexpr BuiltIn built_ins[] = {
    {&curve_data::secp112r2, std::nullopt},
    {&curve_data::secp128r1, std::nullopt},
    {&curve_data::secp256r1, CurveId::secp256r1},
    {&curve_data::gost256test, CurveId::gost256test},
    {&curve_data::cp256a, CurveId::cp256a},
    {&curve_data::cp256b, CurveId::cp256b},
    {&curve_data::cp256c, CurveId::cp256c},
    {&curve_data::cp256xa, CurveId::cp256xa},
    {&curve_data::cp256xb, CurveId::cp256xb},
    {&curve_data::gost_3410_2012_256_paramSetA, CurveId::tc26_256_a},
    {&curve_data::gost_3410_2012_256_paramSetB, CurveId::tc26_256_b},
    {&curve_data::gost_3410_2012_256_paramSetC, CurveId::tc26_256_c},
    {&curve_data::gost_3410_2012_256_paramSetD, CurveId::tc26_256_d},
    {&curve_data::gost_3410_2012_512_paramSetTest, std::nullopt},
    {&curve_data::gost_3410_2012_512_paramSetA, CurveId::tc26_512_a},
    {&curve_data::gost_3410_2012_512_paramSetB, CurveId::tc26_512_b},
    {&curve_data::gost_3410_2012_512_paramSetC, CurveId::tc26_512_c},
    {&curve_data::brainpoolP512r1, std::nullopt},
    {&curve_data::brainpoolP512t1, std::nullopt},
};

/// For each built-in definition that has been used, the curve read from it, which later ones copy and whose
/// generator's table they share. Guarded by `Lock::ecgost`.
struct Cache {
  bool open = false;
  ECURVE* models[std::size(built_ins)] = {};
};
constinit Cache cache;

constinit IntegrityReference integrity;

bool read_optional(Owned<BIGNUM>& number, const char* text) {
  // A number that is not given is no error: `number` keeps what it had, which in `read_numbers` is
  // null.
  if (text == nullptr || *text == '\0') return true;
  number = number_from_hex(text);
  return number != nullptr;
}

bool read_numbers(ECURVE& curve, const ECURVE_DEF& definition, Owned<BIGNUM> a, Owned<BIGNUM> b) {
  // A required text that yields no number is caught later, as `set_numbers` refuses a null p, a, b
  // or q.
  CurveNumbers numbers{number_from_hex(definition.p), std::move(a), std::move(b),
                       number_from_hex(definition.q)};
  return read_optional(numbers.cofactor, definition.cofactor) && read_optional(numbers.m, definition.m) &&
         read_optional(numbers.J, definition.J) && curve.set_numbers(std::move(numbers));
}

bool derive_coefficients(ECURVE& curve, const ECURVE_DEF& definition) {
  Owned<BIGNUM> a = new_number();
  Owned<BIGNUM> b = new_number();
  // The curve already has p and J from the first reading. `set_numbers` replaces all numbers at
  // once, so the other texts are read a second time to go with the computed a and b.
  return curve.J() != nullptr && !::BN_is_zero(curve.J()) &&
         ECURVE_get_coefficients(&curve, a.get(), b.get()) &&
         read_numbers(curve, definition, std::move(a), std::move(b));
}

Shared<ECURVE> read_definition(const ECURVE_DEF& definition) {
  Shared<ECURVE> curve{ECURVE_new(CoordinateType::projective)};
  if (!read_numbers(*curve, definition, number_from_hex(definition.a), number_from_hex(definition.b))) {
    return nullptr;
  }
  if (::BN_is_zero(curve->a()) && ::BN_is_zero(curve->b()) && !derive_coefficients(*curve, definition)) {
    return nullptr;
  }

  // The base point is decoded against the curve, so the numbers must be in place. `set_generator`
  // comes after both, because it looks for an engine by all these values.
  const Owned<ECPOINT> base{ECPOINT_hex2point(nullptr, definition.base_point, curve.get())};
  if (!base) return nullptr;
  curve->set_generator(*base);
  curve->nid = definition.nid;
  return curve;
}

/// Where the cache keeps the definition's model; null when it is closed or the definition is not built in.
ECURVE** cache_slot(const ECURVE_DEF& definition) {
  // The caller holds `Lock::ecgost` and uses the slot only while it does, since closing the cache
  // empties the slots.
  const BuiltIn* found = std::ranges::find(built_ins, &definition, &BuiltIn::definition);
  return cache.open && found != std::end(built_ins) ? &cache.models[found - built_ins] : nullptr;
}

/// The lock is not held while a model is made, so two threads may each make one. The first is kept.
Shared<ECURVE> model_of(const ECURVE_DEF& definition) {
  bool to_be_cached = false;
  {
    const GlobalLock lock{Lock::ecgost};
    ECURVE** slot = cache_slot(definition);
    // The reference is taken under the lock, before `ECPOINT_FBW_cache_close` can drop the cache's
    // own.
    if (slot != nullptr && *slot != nullptr) return share(*slot);
    to_be_cached = slot != nullptr;
  }

  Shared<ECURVE> model = read_definition(definition);
  if (!model || !to_be_cached) return model;
  // The table is made while no other thread can see the model. A model that will not be cached has
  // been returned by now, without a table.
  if (definition.has_table) ECPOINT_FBW_init(model->generator());

  const GlobalLock lock{Lock::ecgost};
  // Looked up again, since the cache may have been closed in the meantime. The model then belongs
  // to this caller alone.
  ECURVE** slot = cache_slot(definition);
  if (slot == nullptr) return model;
  // `release` hands this thread's reference to the cache, and `share` takes another for the
  // caller. If another thread came first, `model` keeps its reference and drops it on return,
  // after the lock, which was declared later, has been given up.
  if (*slot == nullptr) *slot = model.release();
  return share(*slot);
}

}  // namespace

void ECPOINT_FBW_cache_init() {
  const GlobalLock lock{Lock::ecgost};
  cache.open = true;
}

void ECPOINT_FBW_cache_close() {
  const GlobalLock lock{Lock::ecgost};
  // This drops only the cache's references: a model that some thread is still copying from lives
  // until that thread lets go. Empty slots are null, which `ECURVE_free` ignores.
  std::ranges::for_each(cache.models, ECURVE_free);
  cache = {};
}

CurveId ECGOST_nid2params(Nid parameter_set) {
  switch (parameter_set) {
    case Nid::gost3410_2001_a: return CurveId::cp256a;
    case Nid::gost3410_2001_b: return CurveId::cp256b;
    case Nid::gost3410_2001_c: return CurveId::cp256c;
    case Nid::gost3410_2001_xch_a: return CurveId::cp256xa;
    case Nid::gost3410_2001_xch_b: return CurveId::cp256xb;
    default: return CurveId::secp256r1;
  }
}

ECURVE* ECGOST_init(CurveId id) {
  // The id is wrapped in an optional, so entries without an id cannot match.
  const BuiltIn* found = std::ranges::find(built_ins, std::optional{id}, &BuiltIn::id);
  if (found == std::end(built_ins)) return fail_with(LastError::unknown_parameter_set);
  return ECURVE_init(found->definition);
}

int ECURVE_set(ECURVE* curve, const ECURVE_DEF* definition) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECURVE_set};
  if (curve == nullptr || definition == nullptr) return 0;

  const Shared<ECURVE> model = model_of(*definition);
  if (!model) return fail(Lib::ecgost);
  // The curve is touched only once the model is complete. It keeps its own coordinate type, to
  // which the copied generator is converted.
  curve->set_values_of(*model);
  // This replaces a method set earlier, but only when the model brought a table.
  if (curve->generator()->table()) curve->method = &fbw_method;
  return 1;
}

ECURVE* ECURVE_init_ex(const ECURVE_DEF* definition, CoordinateType type) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECURVE_init};
  Owned<ECURVE> curve{ECURVE_new(type)};
  // Null becomes the default here because `ECURVE_set` refuses it. On failure `curve` frees the
  // unfinished object.
  if (!ECURVE_set(curve.get(), definition != nullptr ? definition : ecurve_default)) return fail(Lib::ecgost);
  return curve.release();
}

ECURVE* ECURVE_init(const ECURVE_DEF* definition) {
  return ECURVE_init_ex(definition, CoordinateType::projective);
}

ECURVE* ECGOST_ecurve_init_ex(const ECURVE_DEF* definition, CoordinateType type) {
  return ECURVE_init_ex(definition, type);
}

ECURVE* ECGOST_ecurve_init(const ECURVE_DEF* definition) { return ECURVE_init(definition); }

const ECPOINT_FBW* ECPOINT_get_fbw(const ECPOINT* point) {
  if (point == nullptr) return nullptr;
  if (!point->table()) {
    const Shared<ECURVE> model = model_of(*ecurve_default);
    // The comparison is by value, so a curve set from explicit parameters qualifies too. While the
    // cache is closed, the model has no table to lend.
    if (model && ECURVE_cmp(point->curve(), model.get()) == 0 &&
        ECPOINT_cmp(point, model->generator()) == 0) {
      point->offer_table(model->generator()->table());
      if (point->curve()->method != &fbw_method) point->curve()->method = &fbw_method;
    }
  }
  // The pointer outlives this temporary reference because the point holds one of its own.
  return point->table().get();
}

int ECGOST_check_data_integrity() {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_check_data_integrity};
  std::vector<ByteView> tables;
  for (const BuiltIn& built_in : built_ins) {
    const ECURVE_DEF* definition = built_in.definition;
    tables.push_back(bytes_at(&definition->nid, sizeof definition->nid));
    for (const char* text : {definition->p, definition->a, definition->b, definition->base_point,
                             definition->q, definition->cofactor}) {
      // A definition without a cofactor, such as `cp256a`, adds one piece fewer.
      if (text != nullptr) tables.push_back(bytes_of(text));
    }
  }
  if (!integrity.matches(tables)) return fail(Reason::internal_error);
  return 1;
}

}  // namespace tarnwell
