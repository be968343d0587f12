/*
 * Answers calls for withdrawn operations with an error entry and does no other work. Each function
 * passes its own or a related function code to one of two helpers, and the Failed that comes back
 * becomes the int result. No state is kept, so the order of calls does not matter.
 */
#include "gost/r3410/refused.h"

#include "frame/error/codes/gosts.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

Failed refuse(GostsFunction function) { return Failure{Lib::gosts, function}(Reason::unknown_algorithm); }

// Builds on refuse, so both kinds of refusal carry the same reason and differ only in LastError.
Failed unsupported(GostsFunction function) { return refuse(function).with(LastError::unsupported); }

}  // namespace

// The parameters are unnamed because none is read: null is accepted, and neither the signature
// buffer nor its length is written.
int GOSTS_sign(Nid, GOSTS*, const uint8_t*, int, uint8_t*, int*) { return refuse(GostsFunction::GOSTS_sign); }
int GOSTS_key_pair_generation(GOSTS*) { return refuse(GostsFunction::GOSTS_key_pair_generation); }

int GOSTS_generate_key() { return unsupported(GostsFunction::GOSTS_generate_key); }
int GOSTS_sign_init() { return unsupported(GostsFunction::GOSTS_sign_init); }
int GOSTS_sign_final() { return unsupported(GostsFunction::GOSTS_sign_final); }
int GOSTS_sign_digest() { return unsupported(GostsFunction::GOSTS_sign_digest); }
int GOSTS_DH_new() { return unsupported(GostsFunction::GOSTS_DH_new); }
int GOSTS_DH_generate_key() { return unsupported(GostsFunction::GOSTS_DH_generate_key); }
int GOSTS_DH_compute_key() { return unsupported(GostsFunction::GOSTS_DH_compute_key); }
// Reports the function code of GOSTS_DH_compute_key, so the entry does not tell the two calls
// apart.
int GOSTS_DH_compute_shared_secret() { return unsupported(GostsFunction::GOSTS_DH_compute_key); }
int GOSTS_DH_get_secret_key() { return unsupported(GostsFunction::GOSTS_DH_get_secret_key); }
int GOSTS_EG_generate_key() { return unsupported(GostsFunction::GOSTS_EG_generate_key); }
int GOSTS_EG_compute_key() { return unsupported(GostsFunction::GOSTS_EG_compute_key); }
int GOSTS_EG_compute_shared_secret() { return unsupported(GostsFunction::GOSTS_EG_compute_key); }

}  // namespace tarnwell
