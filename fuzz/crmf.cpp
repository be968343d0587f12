// CRMF certificate request messages reach an authority from its clients (RFC 4211): read one as a record,
// split into plain fields with its proof of possession checked, or as the bare message, and write it back.
#include <vector>

#include "fuzz.h"
#include "messages/crmf/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  if (selector % 2 == 0) {
    const tarnwell::Owned<tarnwell::CRMF> record{
        tarnwell::CRMF_read(rest.data(), static_cast<int>(rest.size()))};
    if (record != nullptr) tarnwell::BUFFER_free(tarnwell::CRMF_get(record.get()));
    return 0;
  }
  const std::uint8_t* in = rest.data();
  const tarnwell::Owned<tarnwell::CRMF_CERT_REQ_MSG> message{
      tarnwell::d2i_CRMF_CERT_REQ_MSG(nullptr, &in, static_cast<long>(rest.size()))};
  if (message == nullptr) return 0;
  std::vector<std::uint8_t> der(tarnwell::i2d_CRMF_CERT_REQ_MSG(message.get(), nullptr));
  std::uint8_t* cursor = der.data();
  tarnwell::i2d_CRMF_CERT_REQ_MSG(message.get(), &cursor);
  const tarnwell::Owned<tarnwell::CRMF> record{tarnwell::CRMF_split(message.get(), 0)};
  return 0;
}
