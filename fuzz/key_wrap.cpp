// Wrapped keys from outside, unwrapped under a fixed KEK: the five wraps of the TARN interface and the CMS
// key wraps (RFC 3217, RFC 3370 and the same construction over GOST 28147-89) that enveloped data use.
#include <array>

#include "api/tarn.h"
#include "fuzz.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/wrap/cms.h"

namespace {

using namespace tarnwell;

/// The KEK, long enough for every wrap.
constexpr std::array<uint8_t, 32> kek{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
                                      0x98, 0x76, 0x54, 0x32, 0x10, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a,
                                      0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};

/// TARN_SBOX_CRYPTOPRO_A to TARN_SBOX_TC26_B.
constexpr int sboxes = 6;

constexpr int tarn_wraps[] = {TARN_WRAP_SIMPLE, TARN_WRAP_CMS, TARN_WRAP_RFC4357, TARN_WRAP_RFC4357_SIMPLE,
                              TARN_WRAP_TC26};

void tarn_unwrap(int algorithm, int sbox, fuzz::Input wrapped) {
  TARN_KEY_WRAP* wrap = TARN_KeyWrapNew(algorithm);
  TARN_SECRET_KEY* secret = TARN_SECRET_KEY_init(kek.data(), static_cast<int>(kek.size()));
  static_cast<void>(TARN_KeyWrapCtrl(wrap, TARN_WRAP_SET_SBOX, sbox));
  if (TARN_KeyWrapInit(wrap, secret) == 1) {
    TARN_SecretKeyFree(TARN_KeyUnwrap(wrap, wrapped.data(), static_cast<int>(wrapped.size())));
  }
  TARN_SecretKeyFree(secret);
  TARN_KeyWrapFree(wrap);
}

void cms_unwrap(size_t form, fuzz::Input wrapped) {
  std::array<uint8_t, 512> out{};
  int capacity = static_cast<int>(out.size());
  const int length = static_cast<int>(wrapped.size());
  switch (form) {
    case 0: CMS_3des_unwrap(kek.data(), wrapped.data(), length, out.data(), &capacity); break;
    case 1: CMS_rc2_unwrap(kek.data(), wrapped.data(), length, out.data(), &capacity); break;
    case 2:
      CMS_gost_unwrap(kek.data(), wrapped.data(), length, out.data(), &capacity, EVP_cp_gost28147_89_cfb());
      break;
    default:
      CMS_dummy_unwrap(kek.data(), wrapped.data(), length, out.data(), &capacity, EVP_rus_ecb());
      break;
  }
}

}  // namespace

// The selector modulo 9: 0 to 4 a wrap of `tarn_wraps`, under an S-box that the rest of the selector chooses;
// 5 to 8 a CMS wrap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Round round;
  const auto [selector, rest] = fuzz::select_first({data, size});
  const size_t form = selector % 9;
  if (form < std::size(tarn_wraps)) {
    tarn_unwrap(tarn_wraps[form], TARN_SBOX_CRYPTOPRO_A + (selector / 9) % sboxes, rest);
  } else {
    cms_unwrap(form - std::size(tarn_wraps), rest);
  }
  return 0;
}
