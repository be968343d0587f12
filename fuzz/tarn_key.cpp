// Public keys that an application hands to the TARN interface: a SubjectPublicKeyInfo or a raw point of a
// parameter set. What is read is asked for its algorithm and set, and encoded again.
#include <array>

#include "api/tarn.h"
#include "fuzz.h"

namespace {

using namespace tarnwell;

constexpr int algorithms[] = {TARN_SIGN_GOSTR3410_2001, TARN_SIGN_GOSTR3410_2012_256,
                              TARN_SIGN_GOSTR3410_2012_512};
constexpr int parameter_sets[] = {
    TARN_PARAMS_SECP256R1,      TARN_PARAMS_CRYPTOPRO_A,    TARN_PARAMS_CRYPTOPRO_B, TARN_PARAMS_CRYPTOPRO_C,
    TARN_PARAMS_CRYPTOPRO_XCHA, TARN_PARAMS_CRYPTOPRO_XCHB, TARN_PARAMS_TC26_512_A,  TARN_PARAMS_TC26_512_B,
    TARN_PARAMS_TC26_512_C,     TARN_PARAMS_TC26_256_A,     TARN_PARAMS_TC26_256_B,  TARN_PARAMS_TC26_256_C,
    TARN_PARAMS_TC26_256_D};

}  // namespace

// The selector: 0 a SubjectPublicKeyInfo; any other value a raw point, of the algorithm and set that it
// chooses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Round round;
  const auto [selector, rest] = fuzz::select_first({data, size});
  PKEY_CTX* key = TARN_PublicKeyNew();
  static_cast<void>(TARN_PublicKeySetEncoded(key, rest.data(), static_cast<int>(rest.size())));
  const size_t choice = selector - 1U;
  const int read =
      selector == 0
          ? TARN_PublicKeyRead(key)
          : TARN_PublicKeyReadRaw(key, algorithms[choice % std::size(algorithms)],
                                  parameter_sets[choice / std::size(algorithms) % std::size(parameter_sets)]);
  if (read == 1) {
    static_cast<void>(TARN_PublicKeyGetAlgorithm(key));
    static_cast<void>(TARN_PublicKeyGetParameters(key));
    std::array<uint8_t, 512> encoded{};
    for (const int encoding : {TARN_ENCODING_RAW_PUBLIC_KEY, TARN_ENCODING_PUBLIC_KEY_INFO}) {
      int length = static_cast<int>(encoded.size());
      static_cast<void>(TARN_PublicKeyGetEncoded(key, encoded.data(), &length, encoding));
    }
  }
  TARN_PublicKeyFree(key);
  return 0;
}
