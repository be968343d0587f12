/*
 * Checks GOST R 34.10-94 in two steps: the built-in parameter tables are hashed and compared with
 * a stored reference, then one short signature is verified under a fixed key. The conditional test
 * calls the integrity check first, so changed tables fail it before the signature is tried. Both
 * routes into the integrity check share one reference, which its first run fills.
 */
#include "gost/selftest/r3410.h"

#include "frame/base/hex_constant.h"
#include "frame/error/codes/goste.h"
#include "frame/error/codes/gosts.h"
#include "gost/r3410/parameter_data.h"
#include "gost/r3410/verify.h"
#include "gost/selftest/conditional_test.h"
#include "gost/selftest/integrity.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constinit IntegrityReference parameters_reference;

/// The numbers are small, so that the test costs a fraction of a real verification.
bool verification_works() {
  constexpr auto digest = hex_constant("0123456789abcdef");
  constexpr auto signature = hex_constant("88846b7486ed4fdd3a49c36ccae8bf52");
  GOSTS key;
  key.p = number_from_be(hex_constant("83a707d74741dc0e2d9c6e39853aa009"));
  key.q = number_from_be(hex_constant("d9b7cf227459a939"));
  key.a = number_from_be(hex_constant("4153a19de1169d2c5d684b59e1f346ec"));
  key.y = number_from_be(hex_constant("25abc5f50de078114027d8c89f96d87a"));
  return GOSTS_check_data_integrity() &&
         GOSTS_verify(Nid::undef, &key, digest.data(), digest.size(), signature.data(), signature.size());
}

constinit ConditionalTest verification_test{{Lib::gosts, GostsFunction::GOSTS_verify_check},
                                            verification_works};

}  // namespace

int GOSTS_check_data_integrity() {
  const Failure fail{Lib::goste, GosteFunction::GOSTE_check_data_integrity};
  // The digest covers the tables in this order, so the list has to be the same at each call; a
  // list that varied would read as changed data.
  const ByteView tables[] = {
      r3410_p_parameter,
      r3410_q_parameter,
      r3410_a_parameter,
      r3410_test_p_parameter,
      r3410_test_q_parameter,
      r3410_test_a_parameter,
      r3410_dh_p_parameter,
      r3410_dh_a_parameter,
      bytes_at(CryptoPro_GostR3410_94_ParamSet, sizeof CryptoPro_GostR3410_94_ParamSet),
  };
  if (!parameters_reference.matches(tables)) return fail(Reason::internal_error);
  return 1;
}

int GOSTS_verify_check() { return verification_test.check(); }

}  // namespace tarnwell
