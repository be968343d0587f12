#include "keystore/key/old_key.h"

#include "frame/error/codes/asn1.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "gost/r3410/parameters.h"
#include "keystore/pse/old_layout.h"
#include "keystore/pse/opaque_key.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::cadb, CadbFunction::GOSTS_GetPrivateKey};

Owned<PKEY> read_summary(PSE* pse, const uint8_t* key_record) {
  if (pse == nullptr) return nullptr;
  Owned<EVP_PKEY> key{GOSTS_GetPrivateKey(pse, key_record)};
  return key ? summarise(std::move(key), Nid::r3410, pse) : nullptr;
}

}  // namespace

EVP_PKEY* GOSTS_GetPrivateKey(PSE* pse, const uint8_t* key_record) {
  const Failure fail{Lib::asn1, Asn1Function::GOSTS_GetPrivateKey};
  SecretArray<old_key_record_size> stored;
  if (key_record == nullptr && !PSE_read_sec_sgn_old(pse, stored.data())) {
    fail_reading(Lib::cadb);
    return fail(Lib::asn1);
  }

  Owned<GOSTS> key{R3410_read_pse_sec_sgn(pse, key_record != nullptr ? key_record : stored.data())};
  if (!key) return fail(Lib::asn1, Lib::asn1);
  Owned<EVP_PKEY> record = make_key_record(Nid::r3410, std::move(key));
  record->source_format = SourceFormat::old_pse;
  return record.release();
}

PKEY* GOSTS_get_pkey(PSE* pse) {
  if (pse == nullptr) return fail_reading(Reason::internal_error, Lib::cadb);
  Owned<PKEY> summary = read_summary(pse, nullptr);
  if (!summary) return fail_reading(Lib::cadb);
  return summary.release();
}

PKEY* GOSTS_get_pkey_ex(const char* directory, const uint8_t* kek_record, const uint8_t* key_record) {
  const Owned<PSE> pse{TARNLIB_init_ex(directory, kek_record)};
  Owned<PKEY> summary = read_summary(pse.get(), key_record);
  if (!summary || !R3410_set_pse(key_in<GOSTS>(summary->key.get()), pse.get())) {
    return fail_reading(Lib::cadb);
  }
  return summary.release();
}

EVP_PKEY* GOSTS_GetParameters() {
  const Failure fail{Lib::asn1, Asn1Function::GOSTS_GetParameters};
  Owned<GOSTS> key{GOSTS_new()};
  if (!key || !R3410_assign_parameters(key.get())) return fail(Lib::asn1);
  return make_key_record(Nid::r3410, std::move(key)).release();
}

}  // namespace tarnwell
