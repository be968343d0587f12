// CMC bodies travel inside signed messages between a client and an authority (RFC 2797, 3.2 and 3.4): read
// a PKIData or a ResponseBody into plain values, then write it again from them.
#include "fuzz.h"
#include "messages/cmc/object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  const tarnwell::Nid kind = selector % 2 == 0 ? tarnwell::Nid::pki_data : tarnwell::Nid::response_body;
  const tarnwell::Owned<tarnwell::CMP> object{
      tarnwell::CMP_read(rest.data(), static_cast<int>(rest.size()), kind)};
  if (object != nullptr) tarnwell::BUFFER_free(tarnwell::CMP_get(object.get(), kind));
  return 0;
}
