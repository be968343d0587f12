// Public keys from outside: a SubjectPublicKeyInfo as certificates and requests carry it, or a bare GOST key
// with its parameters, as a token or a peer hands them over. Each key is then printed, checked and verifies.
#include "fuzz.h"
#include "gost/key/forms.h"
#include "key_use.h"

namespace {

using tarnwell::Nid;

/// The types that `d2i_GOST_public_key` reads.
constexpr Nid bare_types[] = {Nid::r3410, Nid::ecr3410, Nid::gost3410_94, Nid::gost3410_2001};

/// After the selector, a bare key's first two bytes are the length of its parameters, big-endian, which come
/// next; the key follows them.
tarnwell::Owned<tarnwell::EVP_PKEY> bare_key(Nid type, tarnwell::fuzz::Input input) {
  if (input.size() < 2) return nullptr;
  const size_t parameters_length = std::min<size_t>(input[0] << 8U | input[1], input.size() - 2);
  const auto parameters = input.subspan(2, parameters_length);
  const auto data = input.subspan(2 + parameters_length);
  return tarnwell::Owned<tarnwell::EVP_PKEY>{tarnwell::d2i_GOST_public_key(
      type, parameters.empty() ? nullptr : parameters.data(), static_cast<int>(parameters.size()),
      data.data(), static_cast<int>(data.size()))};
}

tarnwell::Owned<tarnwell::EVP_PKEY> public_key_info(tarnwell::fuzz::Input input) {
  const uint8_t* in = input.data();
  const tarnwell::Owned<tarnwell::X509_PUBKEY> info{
      tarnwell::d2i_X509_PUBKEY(nullptr, &in, static_cast<long>(input.size()))};
  return tarnwell::Owned<tarnwell::EVP_PKEY>{info ? tarnwell::X509_PUBKEY_get(info.get()) : nullptr};
}

}  // namespace

// The selector: 0 a SubjectPublicKeyInfo; 1 to 4 a bare key of each type in `bare_types`.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  const size_t form = selector % (std::size(bare_types) + 1);
  const auto key = form == 0 ? public_key_info(rest) : bare_key(bare_types[form - 1], rest);
  if (key) tarnwell::fuzz::use_public_key(*key);
  return 0;
}
