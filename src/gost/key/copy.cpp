/*
 * Copies a GOST key record field by field while holding the lock for key records. A blank record
 * of the same `save_type` is made first, an overload for the key's type fills in the public part,
 * and the private value, version and parameter ids follow.
 */
#include "gost/key/copy.h"

#include "frame/base/lock.h"
#include "gost/encoding/private_value.h"
#include "gost/key/members.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

// It returns true only so that `copy_record` can treat both overloads alike.
bool copy_public_part(GOSTS& to, const GOSTS& from) {
  to.p = copy_of(from.p.get());
  to.q = copy_of(from.q.get());
  to.a = copy_of(from.a.get());
  to.y = copy_of(from.y.get());
  to.x0 = from.x0;
  to.c = from.c;
  to.params_flag = from.params_flag;
  return true;
}

// The result is that of `set_Q`, so a point it refuses makes the whole copy null.
bool copy_public_part(ECGOST& to, const ECGOST& from) {
  to.set_curve(share(from.curve()));
  to.point_form = from.point_form;
  return to.set_Q(from.Q());
}

template <class Key>
Owned<EVP_PKEY> copy_record(const EVP_PKEY& record, const Key& from) {
  Owned<EVP_PKEY> copy = blank_record(record.save_type);
  // The blank record was made from `save_type` alone, so it is checked to hold a key of the same
  // type as `from`.
  Key* to = key_in<Key>(copy.get());
  if (to == nullptr || !copy_public_part(*to, from)) return nullptr;

  set_private_value(*to, private_value_of(from));
  to->version = from.version;
  to->param_nid = from.param_nid;
  to->hash_param_nid = from.hash_param_nid;
  to->cipher_param_nid = from.cipher_param_nid;
  copy->save_parameters = record.save_parameters;
  return copy;
}

}  // namespace

// The lock is held until the copy is complete, so all the fields come from one state of the key.
Owned<EVP_PKEY> copy_of_gost_record(const EVP_PKEY& record) {
  const GlobalLock lock{Lock::evp_pkey};  // A thread that writes the key may be changing its parameters.
  if (const GOSTS* key = key_in<GOSTS>(&record)) return copy_record(record, *key);
  if (const ECGOST* key = key_in<ECGOST>(&record)) return copy_record(record, *key);
  return nullptr;
}

}  // namespace tarnwell
