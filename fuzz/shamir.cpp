// A holder of a share receives the parameters of the sharing and the other holders' points as DER. The input
// is the parameters followed by points, each record where the last one ended; the secret is then recovered
// and checked, and the records written back.
#include "frame/base/memory.h"
#include "fuzz.h"
#include "keystore/shamir/records.h"
#include "keystore/shamir/scheme.h"
#include "keystore/shamir/shared_secret.h"

namespace {

using namespace tarnwell;

/// Cuts the next record off the input: its DER, as long as `decode` read it, and nothing when it fails.
template <class Record>
ByteView next_record(Record* (*decode)(Record**, const uint8_t**, long), ByteView& input) {
  const uint8_t* in = input.data();
  const Owned<Record> record{decode(nullptr, &in, static_cast<long>(input.size()))};
  if (!record) return {};
  const ByteView der = input.first(static_cast<size_t>(in - input.data()));
  input = input.subspan(der.size());
  return der;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  ByteView input{data, size};

  const ByteView params = next_record(d2i_SHAMIR_SHARED_SECRET_PARAMS, input);
  const Owned<SHAMIR_SHARED_SECRET> state{
      SHARED_SECRET_read_params(params.data(), static_cast<int>(params.size()))};
  if (!state) return 0;
  for (ByteView point = next_record(d2i_SHAMIR_SHARED_SECRET_POINT, input); !point.empty();
       point = next_record(d2i_SHAMIR_SHARED_SECRET_POINT, input)) {
    SHARED_SECRET_read_point(state.get(), point.data(), static_cast<int>(point.size()));
  }
  const Owned<BUFFER> secret{SHARED_SECRET_get_secret(state.get())};
  if (!secret) return 0;
  const Owned<BUFFER> again{SHARED_SECRET_get_params(state.get())};
  const Owned<BUFFER> point{SHARED_SECRET_get_point(state.get())};
  return 0;
}
