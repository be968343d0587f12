// What the issuing of certificates and of CRLs shares: their times, serial numbers, key encodings and
// signing digests.
#pragma once

#include <ctime>

#include "frame/base/bytes.h"
#include "frame/base/lock.h"
#include "gost/key/key.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// RFC 5280, 4.1.2.5 and 5.1.2.4: a UTCTime from 1950 to 2049 and a GeneralizedTime for other years, from the
/// text of `tm2str`. Null for a time that neither type can hold.
Owned<ASN1_TIME> issued_time(const tm& time);

/// A positive INTEGER of the big-endian magnitude; leading zero bytes are dropped.
Owned<ASN1_INTEGER> issued_serial(ByteView magnitude);

/// The digest record that the key signs with when `requested` is asked for (`EVP_PKEY_fix_digest`), or null.
const EVP_MD* signing_digest(const EVP_PKEY& key, Nid requested);

/// While it lives the key is written as `mode` says, and DSA keys always with their parameters; then the key
/// has its own setting back. It holds `Lock::evp_pkey`, for other threads may be writing the key meanwhile.
class ParametersWritten {
 public:
  ParametersWritten(EVP_PKEY& key, int mode);
  ~ParametersWritten();
  ParametersWritten(const ParametersWritten&) = delete;
  ParametersWritten& operator=(const ParametersWritten&) = delete;

 private:
  GlobalLock lock_{Lock::evp_pkey};
  EVP_PKEY& key_;
  int before_;
};

}  // namespace tarnwell
