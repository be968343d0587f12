// Domain parameters of GOST keys in the own and the CryptoPro DER forms and as PEM, and points in their three
// forms (octets, CryptoPro's and the hexadecimal text). What is read is printed and written again.
#include <string>

#include "frame/encoding/stream.h"
#include "fuzz.h"
#include "gost/curve/encoding.h"
#include "gost/curve/validation.h"
#include "gost/encoding/ecgost.h"
#include "gost/encoding/named_curves.h"
#include "gost/encoding/r3410.h"
#include "gost/key/print.h"
#include "gost/pem/gost_keys.h"

namespace {

using namespace tarnwell;

// The position in this table is what an input selects, so inserting or reordering entries makes
// existing inputs reach other curves.
constexpr Nid curves[] = {Nid::gost3410_2001_a,     Nid::gost3410_2001_b,     Nid::gost3410_2001_c,
                          Nid::gost3410_2001_xch_a, Nid::gost3410_2001_xch_b, Nid::gost3410_2012_512_a,
                          Nid::gost3410_2012_512_b, Nid::gost3410_2012_512_c, Nid::gost3410_2012_256_a,
                          Nid::gost3410_2012_256_b, Nid::gost3410_2012_256_c, Nid::gost3410_2012_256_d};

template <class Key>
Owned<Key> decoded(Decoder<Key> d2i, fuzz::Input input) {
  // A d2i function advances the pointer it is given, so it gets a local copy and `input` keeps its
  // start. A failed decode gives an empty `Owned`, which the caller has to test.
  const uint8_t* in = input.data();
  return Owned<Key>{d2i(nullptr, &in, static_cast<long>(input.size()))};
}

void use(const GOSTS& key, BIO* text) {
  static_cast<void>(R3410params_print(text, &key));
  static_cast<void>(CP_R3410_print(text, &key, 4));
  // With a null output pointer an i2d function, by the OpenSSL convention, works out the length
  // and stores no bytes, so no buffer is needed.
  static_cast<void>(i2d_R3410params(&key, nullptr));
  static_cast<void>(i2d_CP_R3410params(&key, nullptr));
}

void use(const ECGOST& key, BIO* text) {
  static_cast<void>(ECGOSTparams_print(text, &key));
  static_cast<void>(CP_ECGOST_print(text, &key, 4));
  static_cast<void>(i2d_ECGOSTparams(&key, nullptr));
  static_cast<void>(i2d_CP_ECGOSTparams(&key, nullptr));
}

// `form` is 0 to 2; any other value leaves `point` null and ends at the check below. `curve` is
// declared before `point`, so it is destroyed after it.
void use_point(size_t form, Nid curve_nid, fuzz::Input input) {
  const Owned<ECURVE> curve{ECURVE_find_params_by_nid(curve_nid)};
  const int length = static_cast<int>(input.size());
  Owned<ECPOINT> point;
  if (form == 0) point.reset(ECPOINT_bin2point(nullptr, input.data(), length, curve.get()));
  if (form == 1) point.reset(CP_ECPOINT_bin2point(nullptr, input.data(), length, curve.get()));
  if (form == 2) {
    // The hexadecimal reader takes a C string without a length. The copy supplies the closing zero
    // that the raw input lacks, and a zero byte inside the input ends the text early.
    const std::string text(input.begin(), input.end());
    point.reset(ECPOINT_hex2point(nullptr, text.c_str(), curve.get()));
  }
  if (!point) return;
  static_cast<void>(ECPOINT_lies_on_curve(point.get()));
  static_cast<void>(ECURVE_is_pubkey_valid(point.get(), 1));
  const Owned<BUFFER> octets{ECPOINT_point2bin(point.get(), PointForm::compressed)};
  const Owned<BUFFER> cryptopro{CP_ECPOINT_point2bin(point.get())};
}

}  // namespace

// The selector modulo 9: 0 to 3 the DER forms of `use`, 4 and 5 the PEM ones, 6 to 8 a point on a curve that
// the rest of the selector chooses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Round round;
  const auto [selector, rest] = fuzz::select_first({data, size});
  const Owned<BIO> text = memory_stream();
  // The key's type, GOSTS or ECGOST, picks the `use` overload; a null key is skipped, so `use` can
  // take a reference.
  const auto use_if = [&](const auto& key) {
    if (key) use(*key, text.get());
  };
  switch (const size_t form = selector % 9; form) {
    case 0: use_if(decoded(d2i_R3410params, rest)); break;
    case 1: use_if(decoded(d2i_CP_R3410params, rest)); break;
    case 2: use_if(decoded(d2i_ECGOSTparams, rest)); break;
    case 3: use_if(decoded(d2i_CP_ECGOSTparams, rest)); break;
    case 4:
      // The temporary stream lives until the end of the full expression, so it outlasts the read.
      use_if(Owned<GOSTS>{PEM_read_bio_R3410params(stream_of(rest).get(), nullptr, nullptr, nullptr)});
      break;
    case 5:
      use_if(Owned<ECGOST>{PEM_read_bio_ECGOSTparams(stream_of(rest).get(), nullptr, nullptr, nullptr)});
      break;
    // Only 6 to 8 arrive here, so the unsigned subtraction can't wrap. Selector 25 gives form 7,
    // thus point form 1, and 25 / 9 = 2 picks `gost3410_2001_c`.
    default: use_point(form - 6, curves[(selector / 9) % std::size(curves)], rest); break;
  }
  return 0;
}
