// Signs and agrees keys on every curve of the engine, with the secrets marked as undefined memory. Valgrind's
// memcheck then reports each branch and each address that depends on them.
//
// With an argument, the nonce also goes through a variable-time multiplication, which must be reported.
#include <valgrind/memcheck.h>

#include <cstdlib>

#include "gost/curve/engine/curve.h"
#include "gost/curve/engine/engine.h"

namespace tarnwell {
namespace {

FixedNumber fixed(std::string_view hex) {
  return std::bit_cast<FixedNumber>(engine::limbs_from_hex<engine::limbs_512>(hex));
}

CurveValues values_of(const ECURVE_DEF& curve) {
  const std::string_view xy = curve.base_point + 2;
  const FixedPoint base{fixed(xy.substr(0, xy.size() / 2)), fixed(xy.substr(xy.size() / 2))};
  return {fixed(curve.p), fixed(curve.a), fixed(curve.b), fixed(curve.q), base};
}

FixedNumber filled_with(uint8_t byte) {
  FixedNumber number;
  number.fill(byte);
  return number;
}

template <class T>
T made_secret(T value) {
  VALGRIND_MAKE_MEM_UNDEFINED(&value, sizeof value);
  return value;
}

/// Aborts unless memcheck has followed a secret all the way into the value.
template <class T>
T published(T value) {
  uint8_t undefined_bits = 0;
  if (VALGRIND_GET_VBITS(&value, &undefined_bits, 1) != 1 || undefined_bits == 0) std::abort();
  VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
  return value;
}

void exercise(const CurveEngine& engine, bool leak) {
  const SecretNumber d = engine.reduce(made_secret(filled_with(0x5a)));
  const SecretNumber k = engine.reduce(made_secret(filled_with(0xc3)));
  const FixedPoint public_key = published(engine.multiply_base(d));

  // GOST R 34.10-2012, 6.1.
  const FixedNumber e = engine.reduce(filled_with(0x77));
  const FixedNumber r = published(engine.reduce(engine.multiply_base(k).x));
  published(engine.add_scalars(engine.multiply_scalars(r, d), engine.multiply_scalars(k, e)));

  // Diffie-Hellman, and VKO (RFC 7836, 4.3).
  const FixedNumber ukm{1, 2, 3, 4, 5, 6, 7, 8};
  published(engine.multiply(d, public_key).is_infinity());
  published(engine.multiply(engine.multiply_scalars(ukm, d), public_key));

  published(engine.negate_scalar(engine.invert_scalar(k)));
  if (leak) engine.combine_public({}, k, public_key);
}

}  // namespace
}  // namespace tarnwell

int main(int argc, char**) {
  using namespace tarnwell;
  using namespace curve_data;
  for (const ECURVE_DEF& curve :
       {gost256test, cp256a, cp256b, cp256c, gost_3410_2012_256_paramSetA, gost_3410_2012_512_paramSetTest,
        gost_3410_2012_512_paramSetA, gost_3410_2012_512_paramSetB, gost_3410_2012_512_paramSetC}) {
    exercise(*CurveEngine::find(values_of(curve)), argc > 1);
  }
}
