// Generates keys, signs and agrees through the outer interface, with all that the generator gives marked as
// undefined memory. Valgrind's memcheck then follows d and k from their drawing, through the masked key, to
// the places where the library declassifies a result.
#include <valgrind/memcheck.h>

#include <cstdlib>

#include "frame/random/rand_lib.h"
#include "frame/start/start.h"
#include "gost/curve/built_in.h"
#include "gost/ecgost/signature.h"
#include "gost/ecgost/vko.h"
#include "gost/mask/generator.h"

namespace tarnwell {

void declassify(ByteView value) noexcept { VALGRIND_MAKE_MEM_DEFINED(value.data(), value.size()); }

namespace {

void require(bool succeeded) {
  if (!succeeded) std::abort();
}

int secret_bytes(uint8_t* output, int length) {
  draw_mask(mutable_bytes_at(output, length));
  VALGRIND_MAKE_MEM_UNDEFINED(output, length);
  return length;
}

constexpr RAND_METHOD generator{.bytes = secret_bytes};

/// Whether memcheck has followed a secret all the way into the number.
bool is_secret(const MaskedNumber& number) {
  uint8_t undefined_bits = 0;
  return VALGRIND_GET_VBITS(&number.digits.back(), &undefined_bits, 1) == 1 && undefined_bits != 0;
}

void exercise(CurveId id) {
  const Owned<ECURVE> curve{ECGOST_init(id)};
  const Owned<ECGOST> key{ECGOST_new(curve.get())};
  require(ECGOST_key_pair_generation(key.get()) && is_secret(*key->d) && ECGOST_generate_pubkey(key.get()));

  const std::array<uint8_t, 32> digest{1, 2, 3};
  std::array<uint8_t, 128> output{};
  int length = 0;
  require(ECGOST_sign_setup(key.get(), nullptr, 0) && is_secret(key->nonce->k));
  for (int i = 0; i < 2; ++i) {  // With the prepared nonce, then with a fresh one.
    require(ECGOST_sign(Nid::undef, key.get(), digest.data(), digest.size(), output.data(), &length));
  }

  for (const EcdhMode mode : {EcdhMode::plain, EcdhMode::cofactor, EcdhMode::compatible}) {
    const Owned<ECDH> ecdh{ECDH_new(curve.get(), mode)};
    require(ECDH_generate_key(ecdh.get()) && ECDH_compute_key(key->Q(), ecdh.get()) &&
            is_secret(*ecdh->shared_secret));
  }
  const Owned<ECDH> ecdh{ECGOST_dup_ECDH(key.get())};
  require(vko(ecdh.get(), key->Q(), digest, VkoHash::streebog256, output.data()));
}

}  // namespace
}  // namespace tarnwell

int main() {
  using namespace tarnwell;
  using enum CurveId;
  CADB_init();
  RAND_set_rand_method(&generator);
  for (const CurveId id : {cp256a, cp256c, tc26_256_a, tc26_512_a, tc26_512_c}) exercise(id);
  CADB_close();
}
