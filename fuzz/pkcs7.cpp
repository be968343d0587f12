// PKCS #7 records read with `d2i_PKCS7` straight from a peer's BER: written again, which must read back to
// the same encoding, then streamed as a receiver opens them, deciphered with a fixed recipient's key and each
// signer checked against that party's certificate. The selector chooses the party (fixed.h).
#include <cstdlib>

#include "fixed.h"
#include "fuzz.h"
#include "messages/pkcs7/streams.h"
#include "written.h"

namespace tarnwell::fuzz {
namespace {

void receive(Input input) {
  const auto [selector, message] = select_first(input);
  const Party& party = party_selected_by(selector);

  const std::uint8_t* in = message.data();
  const Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, static_cast<long>(message.size()))};
  if (!record) return;
  // What is written must read back as itself (X.690: one encoding, one value).
  const Der der = written(i2d_PKCS7, *record);
  if (!der.empty()) {
    const std::uint8_t* again = der.data();
    const Owned<PKCS7> reread{d2i_PKCS7(nullptr, &again, static_cast<long>(der.size()))};
    if (!reread || written(i2d_PKCS7, *reread) != der) std::abort();
  }

  MemoryStream detached{ByteView{reinterpret_cast<const std::uint8_t*>("sample text\n"), 12}};
  const std::unique_ptr<Stream> chain =
      PKCS7_dataDecode(record.get(), party.key->key.get(), party.cert->certificate.get(), nullptr, nullptr,
                       record->detached != 0 ? &detached : nullptr);
  if (!chain || !drain(*chain)) return;
  const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record.get());
  const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(record.get());
  Stack<PKCS7_SIGNER_INFO>* signers = signed_data != nullptr ? signed_data->signer_info
                                      : both != nullptr      ? both->signer_info
                                                             : nullptr;
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, i);
    PKCS7_signatureVerify(chain.get(), record.get(), signer, party.cert->certificate.get());
    X509_STORE_CTX context;
    PKCS7_dataVerify(party.store.get(), &context, chain.get(), record.get(), signer);
  }
}

}  // namespace
}  // namespace tarnwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  tarnwell::fuzz::receive({data, size});
  return 0;
}
