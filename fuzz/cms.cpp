// CMS messages arrive from peers in DER, BER or PEM: parse one as a receiver does, then verify it with a
// trusted certificate, or open it with a fixed recipient's key, so that the paths, signatures, key transport
// and agreement, unwrap and decryption all run on the input. The selector chooses the party (fixed.h), and
// its bits 1-2 verify, open naming the recipient, open without naming it, open and verify; 3 DER alone; 4 the
// input arrives in two pieces.
#include "fixed.h"
#include "fuzz.h"
#include "messages/cms/envelope.h"
#include "messages/cms/verify.h"

namespace {

/// What RFC 4490's samples, and ours beside them, sign: the content of a detached signedData.
constexpr char sample_content[] = "sample text\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  const auto [selector, message] = fuzz::select_first({data, size});
  const fuzz::Party& party = fuzz::party_selected_by(selector);

  const Owned<CMS> cms{CMS_new()};
  if (selector & 8) CMS_set_flags(cms.get(), CmsFlag::der_only);
  const std::size_t first = selector & 16 ? message.size() / 2 : message.size();
  CMS_update(cms.get(), message.data(), static_cast<int>(first));
  static_cast<void>(CMS_get_type(cms.get()));  // Decodes what arrived so far, as a receiver polls.
  CMS_update(cms.get(), message.data() + first, static_cast<int>(message.size() - first));
  if (CMS_get_type(cms.get()) == Nid::undef) return 0;
  if (cms->detached != 0) CMS_update_detached(cms.get(), sample_content, sizeof sample_content - 1);

  switch ((selector >> 1) & 3) {
    case 0: CMS_verify(cms.get(), party.store.get(), fuzz::no_crl_self_signed, &party.check_time); break;
    case 1: CMS_decrypt(cms.get(), party.cert.get(), party.key.get()); break;
    case 2: CMS_decrypt(cms.get(), nullptr, party.key.get()); break;
    default:
      CMS_decrypt_and_verify(cms.get(), party.cert.get(), party.key.get(), party.store.get(),
                             fuzz::no_crl_self_signed, &party.check_time);
  }
  // What a receiver reads out afterwards: the content, the signers, and the message written again.
  const Owned<BUFFER> content{CMS_get_content(cms.get())};
  static_cast<void>(CMS_get_signer_info_num(cms.get()));
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  const Owned<BUFFER> signatures{CMS_get_signatures(cms.get(), Format::pem)};
  return 0;
}
