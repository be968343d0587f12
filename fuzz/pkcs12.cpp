// PKCS #12 files come from other programs: read one with a fixed password as the key-container store does,
// which checks the MAC, opens the SafeContents, decrypts the shrouded keys and reads the bags, then print
// what came out and write its keys again. Selector bits 0-2 are the read flags (no MAC check, raw keys,
// keys left encrypted; 0x4 has no meaning and reads as none).
#include <variant>

#include "fuzz.h"
#include "keystore/key/encoding.h"
#include "messages/pkcs12/pfx.h"

namespace {

/// The password of every PKCS #12 seed, ours and the openssl command's.
constexpr char password[] = "secret";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  const auto [selector, file] = fuzz::select_first({data, size});
  const auto flags = static_cast<PfxReadFlag>(selector & 0xb);

  const Owned<PFX> pfx{PFX_read_ex(file.data(), static_cast<int>(file.size()), password, 0, nullptr, flags)};
  if (!pfx) return 0;
  for (const PFX_OBJ* item : *pfx->items) {
    Owned<BUFFER> shown;
    if (const auto* cert = std::get_if<Owned<CERT>>(&item->object))
      shown.reset(CERT_get(cert->get(), Format::text));
    if (const auto* crl = std::get_if<Owned<CRL>>(&item->object))
      shown.reset(CRL_get(crl->get(), Format::text));
    if (const auto* key = std::get_if<Owned<PKEY>>(&item->object)) {
      shown.reset(PKEY_get(key->get(), Format::der, KeyForm::pkcs8, nullptr, nullptr, 0));
    }
  }
  return 0;
}
