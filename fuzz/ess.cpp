// The ESS signing-certificate attributes come inside signed messages (RFC 2634, 5.4; RFC 5035, 3): read a
// SigningCertificate, an ESSCertID or an IssuerSerial and write it back.
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "messages/ess/signing_certificate.h"

namespace {

template <class T>
void read_and_write(tarnwell::fuzz::Input der, T* (*decode)(T**, const std::uint8_t**, long),
                    int (*encode)(const T*, std::uint8_t**)) {
  const std::uint8_t* in = der.data();
  const tarnwell::Owned<T> record{decode(nullptr, &in, static_cast<long>(der.size()))};
  if (record == nullptr) return;
  // libcrypto's allocating form of the call: the engine's writers allocate, those written by hand refuse.
  std::uint8_t* allocated = nullptr;
  encode(record.get(), &allocated);
  ::OPENSSL_free(allocated);
  std::vector<std::uint8_t> again(encode(record.get(), nullptr));
  std::uint8_t* cursor = again.data();
  encode(record.get(), &cursor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  switch (selector % 3) {
    case 0: read_and_write(rest, tarnwell::d2i_SIGNING_CERT, tarnwell::i2d_SIGNING_CERT); break;
    case 1: read_and_write(rest, tarnwell::d2i_ESS_CERT_ID, tarnwell::i2d_ESS_CERT_ID); break;
    default: read_and_write(rest, tarnwell::d2i_ISSUER_SERIAL, tarnwell::i2d_ISSUER_SERIAL);
  }
  return 0;
}
