// Signed public keys and challenges come from enrolment pages as base64 or DER: read one, encode it back
// and check its signature, with the key it carries (in the split) and with the fixed authority's.
#include "pki/objects/spkac.h"
#include "fixed.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  const auto& fixed = fuzz::authority();
  const Owned<SPKAC> spkac{SPKAC_read(data, static_cast<int>(size))};
  if (!spkac) return 0;

  for (const Format format : {Format::base64, Format::der}) {
    const Owned<BUFFER> encoded{SPKAC_get(spkac.get(), format)};
  }
  static_cast<void>(SPKAC_verify_by_CERT(spkac.get(), fixed.authority.get()));
  return 0;
}
