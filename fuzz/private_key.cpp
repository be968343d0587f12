// Private keys from outside in every form that a key file or a peer uses: encrypted or plain PKCS #8, the own
// DER forms and PEM, read as an application reads them. Each key then signs, verifies and is checked.
#include <cstring>

#include "fuzz.h"
#include "gost/key/forms.h"
#include "gost/key/pkcs8.h"
#include "key_use.h"
#include "keystore/key/encoding.h"
#include "keystore/key/read.h"

namespace {

using tarnwell::Nid;
using tarnwell::Owned;

/// The password of the encrypted seeds.
constexpr char password[] = "fuzz";

int give_password(char* buffer, int size, int /*verify*/, void* /*user_data*/) {
  const int length = static_cast<int>(std::strlen(password));
  if (length > size) return -1;
  std::memcpy(buffer, password, static_cast<size_t>(length));
  return length;
}

Owned<tarnwell::EVP_PKEY> pkcs8(tarnwell::fuzz::Input input) {
  const uint8_t* in = input.data();
  const Owned<tarnwell::PKCS8_PRIV_KEY_INFO> info{
      tarnwell::d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(input.size()))};
  return Owned<tarnwell::EVP_PKEY>{info ? tarnwell::EVP_PKCS82PKEY(info.get()) : nullptr};
}

Owned<tarnwell::EVP_PKEY> own_form(Nid type, tarnwell::fuzz::Input input) {
  const uint8_t* in = input.data();
  return Owned<tarnwell::EVP_PKEY>{
      tarnwell::d2i_PrivateKey(type, nullptr, &in, static_cast<long>(input.size()))};
}

}  // namespace

// The selector modulo 5: 0 any form, as key files are read; 1 a PrivateKeyInfo; 2 and 3 the own forms of
// GOST R 34.10-94 and of the elliptic-curve keys; 4 a key file as the TARN interface reads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  Owned<tarnwell::EVP_PKEY> key;
  Owned<tarnwell::PKEY> summary;
  switch (selector % 5) {
    case 0:
      key.reset(tarnwell::EVP_PKEY_read_buffer(rest.data(), static_cast<int>(rest.size()), nullptr,
                                               give_password, nullptr));
      break;
    case 1: key = pkcs8(rest); break;
    case 2: key = own_form(Nid::r3410, rest); break;
    case 3: key = own_form(Nid::ecr3410, rest); break;
    default:
      summary.reset(tarnwell::PKEY_read(rest.data(), static_cast<int>(rest.size()), nullptr, password, -1));
      break;
  }
  if (summary) key = tarnwell::share(summary->key.get());
  if (key) tarnwell::fuzz::use_private_key(*key);
  return 0;
}
