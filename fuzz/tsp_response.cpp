// Time-stamp responses, tokens and their TSTInfo come from an authority over the network (RFC 3161, 2.4.2):
// decode one, read its fields, print it and verify a token against a fixed trusted root.
#include <array>

#include "fixed.h"
#include "fuzz.h"
#include "tsp/content.h"
#include "tsp/print.h"
#include "tsp/response.h"
#include "tsp/token.h"
#include "tsp/tsp.h"
#include "tsp/verify.h"

namespace {

// Built on the first call and kept for the life of the process, so all later inputs verify against
// the same context. The static keeps ownership: callers borrow the pointer and must not free it.
tarnwell::VERIFY_CTX* trusted_context() {
  static const tarnwell::Owned<tarnwell::VERIFY_CTX> context = [] {
    tarnwell::Owned<tarnwell::VERIFY_CTX> made{tarnwell::VERIFY_CTX_new()};
    tarnwell::VERIFY_CTX_add_trusted_ca(made.get(), tarnwell::fuzz::signers().gost_root.get());
    // Nothing here gives the context a CRL, hence the flag.
    tarnwell::TSP_VerifyCtxSetFlags(made.get(), tarnwell::TSP_VERIFY_IGNORE_MISSING_CRL);
    return made;
  }();
  return context.get();
}

// Serves both a bare TSTInfo and the one inside a token. `length` is set back to 4096 before each
// getter, since the call before may have lowered it to the size of its own field.
void read_content(const tarnwell::TST_INFO* info, BIO* out) {
  std::array<char, 4096> field{};
  int length = field.size();
  int version = 0;
  tarnwell::TST_INFO_get_version(info, &version);
  tarnwell::TST_INFO_get_serial_number(info, field.data(), &length, 1);
  length = field.size();
  tarnwell::TST_INFO_get_gen_time(info, field.data(), &length, 1);
  length = field.size();
  tarnwell::TST_INFO_get_tsa(info, field.data(), &length, 0);
  tarnwell::TST_INFO_print(out, info, 2);
}

// Accepts null, so callers can pass on a failed decode or a response without a token. Printing and
// the field getters come before the signature check, and no result stops the sequence, so they
// also run on tokens that fail to verify.
void verify(tarnwell::TIME_STAMP_TOKEN* token, BIO* out) {
  if (token == nullptr) return;
  tarnwell::TIME_STAMP_TOKEN_print(out, token, 0);
  // Held as a plain pointer and not freed here, unlike the signing certificate below, which is
  // owned and released on return.
  if (const tarnwell::TST_INFO* info = tarnwell::TIME_STAMP_TOKEN_get_tst_info(token))
    read_content(info, out);
  std::array<char, 4096> field{};
  int length = field.size();
  tarnwell::TIME_STAMP_TOKEN_get_message_imprint(token, field.data(), &length);
  length = field.size();
  tarnwell::TIME_STAMP_TOKEN_get_gen_time_ex(token, field.data(), &length, 1);
  length = field.size();
  tarnwell::TIME_STAMP_TOKEN_get_tsa_ex(token, field.data(), &length, 1);
  int seconds = 0;
  int millis = 0;
  int micros = 0;
  tarnwell::TIME_STAMP_TOKEN_get_accuracy(token, &seconds, &millis, &micros);
  tarnwell::TIME_STAMP_TOKEN_verify(token, nullptr, trusted_context());
  const tarnwell::Owned<tarnwell::CERT> signer{tarnwell::TIME_STAMP_TOKEN_get_signing_cert(token)};
}

}  // namespace

// The selector modulo 3 picks the structure: 0 a response, 1 a token, 2 a bare TSTInfo. A selector
// of 5, for example, gives 2.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  const tarnwell::Owned<BIO> out{::BIO_new(::BIO_s_mem())};
  const int length = static_cast<int>(rest.size());
  switch (selector % 3) {
    case 0: {
      const tarnwell::Owned<tarnwell::TIME_STAMP_RESP> response{
          tarnwell::TIME_STAMP_RESP_decode(rest.data(), length)};
      if (response == nullptr) break;
      std::array<char, 4096> strings{};
      int strings_length = strings.size();
      tarnwell::TIME_STAMP_RESP_get_status_strings(response.get(), strings.data(), &strings_length);
      tarnwell::TIME_STAMP_RESP_print(out.get(), response.get());
      // The response keeps ownership of its token, so it must outlive this call.
      verify(response->decoded_token.get(), out.get());
      break;
    }
    case 1: {
      const tarnwell::Owned<tarnwell::TIME_STAMP_TOKEN> token{
          tarnwell::TIME_STAMP_TOKEN_decode(rest.data(), length)};
      verify(token.get(), out.get());
      break;
    }
    default: {
      const tarnwell::Owned<tarnwell::TST_INFO> info{tarnwell::TST_INFO_decode(rest.data(), length)};
      // A bare TSTInfo is read and printed only, as it has no signature to verify.
      if (info != nullptr) read_content(info.get(), out.get());
    }
  }
  return 0;
}
