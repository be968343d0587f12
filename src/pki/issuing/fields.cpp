/*
 * Builds the libcrypto times and serial numbers that issuing puts into certificates and CRLs,
 * picks the signing digest, and holds a key's parameter setting changed for a while. The builders
 * return null on failure, with the half-made object freed.
 */
#include "pki/issuing/fields.h"

#include "frame/time/asn1_time.h"
#include "gost/evp/names.h"
#include "gost/key/sign.h"
#include "ossl/number.h"

namespace tarnwell {

Owned<ASN1_TIME> issued_time(const tm& time) {
  char text[time_text_size];
  if (tm2str(&time, text) == nullptr) return nullptr;
  const LibcryptoErrorScope scope;
  // As tm2str chooses its text.
  const bool generalized = !is_utc_time_year(time);
  Owned<ASN1_TIME> issued{allocated(generalized ? ::ASN1_GENERALIZEDTIME_new() : ::ASN1_UTCTIME_new())};
  const int set = generalized ? ::ASN1_GENERALIZEDTIME_set_string(issued.get(), text)
                              : ::ASN1_UTCTIME_set_string(issued.get(), text);
  return set == 1 ? std::move(issued) : nullptr;
}

Owned<ASN1_INTEGER> issued_serial(ByteView magnitude) {
  const LibcryptoErrorScope scope;
  const Owned<BIGNUM> number{allocated(::BN_bin2bn(magnitude.data(), std::ssize(magnitude), nullptr))};
  return Owned<ASN1_INTEGER>{allocated(::BN_to_ASN1_INTEGER(number.get(), nullptr))};
}

const EVP_MD* signing_digest(const EVP_PKEY& key, Nid requested) {
  return EVP_get_digestbynid(EVP_PKEY_fix_digest(&key, requested));
}

// lock_ is declared first, so the lock is held before the setting is swapped; the destructor body
// puts it back before lock_ is released.
ParametersWritten::ParametersWritten(EVP_PKEY& key, int mode)
    : key_{key}, before_{std::exchange(key.save_parameters, key.type == Nid::dsa ? 1 : mode)} {}

ParametersWritten::~ParametersWritten() { key_.save_parameters = before_; }

}  // namespace tarnwell
