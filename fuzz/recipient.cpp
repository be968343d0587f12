// A RecipientInfo comes from the sender of an envelope: read it in one of its forms, write it again, and
// recover the content key with a fixed recipient's key, so that the key transport or agreement, VKO and
// the unwrap run on the input. The selector chooses the party (fixed.h), and its bits 1-2 the form:
// RecipientInfo, KeyTransRecipientInfo, KeyAgreeRecipientInfo, or the pseudo form of a key agreement.
#include <algorithm>
#include <array>

#include "fixed.h"
#include "fuzz.h"
#include "messages/recipient/legacy.h"
#include "messages/recipient/recipient_info.h"
#include "messages/recipient/transport.h"
#include "written.h"

namespace tarnwell::fuzz {
namespace {

void receive(Input input) {
  const auto [selector, der_in] = select_first(input);
  const Party& party = party_selected_by(selector);
  using Reader = PKCS7_RECIP_INFO* (*)(PKCS7_RECIP_INFO**, const std::uint8_t**, long);
  constexpr std::array<Reader, 4> readers{d2i_PKCS7_RECIP_INFO, d2i_PKCS7_KTRI, d2i_PKCS7_KARI,
                                          d2i_PKCS7_pseudo_KARI};

  const std::uint8_t* in = der_in.data();
  const Owned<PKCS7_RECIP_INFO> info{
      readers.at((selector >> 1) & 3)(nullptr, &in, static_cast<long>(der_in.size()))};
  if (!info) return;
  static_cast<void>(written(i2d_PKCS7_RECIP_INFO, *info));

  // The encrypted key of a key transport, or of the first recipient of a key agreement.
  const ASN1_OCTET_STRING* encrypted = info->enc_key.get();
  if (sk_PKCS7_RECIP_ENC_KEY_num(info->recipient_encrypted_keys.get()) > 0) {
    encrypted = sk_PKCS7_RECIP_ENC_KEY_value(info->recipient_encrypted_keys.get(), 0)->enc_key;
  }
  if (encrypted == nullptr) return;
  // As the envelope's opening sizes it: the key's size, and room to spare for a transport that lies.
  EVP_PKEY* key = party.key->key.get();
  SecretBytes cek(static_cast<std::size_t>(std::max(EVP_PKEY_size(key), 0)) + 10);
  const int room = static_cast<int>(cek.size()) - 10;
  if (info->variant == RecipientVariant::legacy) {
    PKCS7_legacy_cek_decrypt(cek.data(), room, encrypted->data, encrypted->length, info.get(), key);
  } else {
    PKCS7_cek_decrypt(cek.data(), room, encrypted->data, encrypted->length, info.get(), key);
  }
}

}  // namespace
}  // namespace tarnwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  tarnwell::fuzz::receive({data, size});
  return 0;
}
