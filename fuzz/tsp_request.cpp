// Time-stamp requests and their message imprints reach an authority from its clients (RFC 3161, 2.4.1):
// decode one, through the records or the flat interface, read its fields and print it.
#include <array>

#include "fuzz.h"
#include "tsp/imprint.h"
#include "tsp/print.h"
#include "tsp/request.h"
#include "tsp/tsp.h"

// The selector modulo 3 picks the path: 0 a whole request, 1 a bare message imprint, 2 the flat
// interface. A selector of 7, for example, gives 1. Input that does not decode ends the round
// early and still returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  const tarnwell::Owned<BIO> out{::BIO_new(::BIO_s_mem())};
  const int length = static_cast<int>(rest.size());
  std::array<char, 4096> field{};
  // Passed by pointer, this holds the buffer's size before a getter runs and is read as the length
  // of the field afterwards.
  int field_length = field.size();
  switch (selector % 3) {
    case 0: {
      const tarnwell::Owned<tarnwell::TIME_STAMP_REQ> request{
          tarnwell::TIME_STAMP_REQ_decode(rest.data(), length)};
      if (request == nullptr) break;
      tarnwell::TIME_STAMP_REQ_get_policy(request.get(), field.data(), &field_length);
      // The policy getter may have changed the length, so the nonce gets the full 4096 bytes
      // again.
      field_length = field.size();
      tarnwell::TIME_STAMP_REQ_get_nonce(request.get(), field.data(), &field_length);
      tarnwell::TIME_STAMP_REQ_print(out.get(), request.get());
      break;
    }
    case 1: {
      const tarnwell::Owned<tarnwell::MESSAGE_IMPRINT> imprint{
          tarnwell::MESSAGE_IMPRINT_decode(rest.data(), length)};
      if (imprint == nullptr) break;
      tarnwell::MESSAGE_IMPRINT_get_hash_algorithm(imprint.get(), field.data(), &field_length);
      tarnwell::MESSAGE_IMPRINT_print(out.get(), imprint.get(), 2);
      tarnwell::MESSAGE_IMPRINT_cmp(imprint.get(), imprint.get());
      break;
    }
    default: {
      // A raw pointer here, so this path must release the request itself, through the flat
      // interface's own free function.
      tarnwell::TIME_STAMP_REQ* request = tarnwell::TSP_TimeStampReqDecode(rest.data(), length);
      if (request == nullptr) break;
      tarnwell::TSP_TimeStampReqGetMessageImprint(request, field.data(), &field_length);
      // The getter's result is not checked: if it leaves `field` and its length alone, the decoder
      // is given 4096 zero bytes.
      const tarnwell::Owned<tarnwell::MESSAGE_IMPRINT> imprint{
          tarnwell::TSP_MessageImprintDecode(field.data(), field_length)};
      tarnwell::TSP_TimeStampReqFree(request);
    }
  }
  return 0;
}
