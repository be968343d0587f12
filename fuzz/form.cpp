// Signed web forms arrive from a browser: the URL-encoded data, then after a zero byte the signature text
// (HTML 4.01, 17.13.4). The text is parsed and verified against a fixed signer; the values it carries, a
// certificate or a plain signature, are decoded on their own.
#include <string>

#include "fixed.h"
#include "frame/base/memory.h"
#include "fuzz.h"
#include "messages/form/encoding.h"
#include "messages/form/signature_value.h"
#include "messages/form/table.h"
#include "messages/form/verifying.h"

namespace {

// The first input byte supplies the flags and the remaining bytes become one string, which goes
// either through whole-form verification or through the decoding of a single value. Bit 0x1 serves
// both paths: it picks the signer certificate in one and the kind of value in the other.
enum : std::uint8_t { rsa_signer = 0x1, unescaped = 0x2, value_of_text = 0x4 };

// The pointer is borrowed from the shared signers, so callers must not free it.
tarnwell::X509* signer(bool rsa) {
  const tarnwell::fuzz::Signers& signers = tarnwell::fuzz::signers();
  return (rsa ? signers.rsa : signers.gost_root)->certificate.get();
}

void verify(const std::string& input, std::uint8_t flags) {
  const std::string::size_type end = input.find('\0');
  if (end == std::string::npos) return;
  const std::string data = input.substr(0, end);
  // The string's own terminator ends the text even when the zero byte comes last; a further zero
  // byte cuts it short. "a=1\0s" gives data "a=1" and text "s".
  const char* text = input.c_str() + end + 1;
  int version = 0;
  static_cast<void>(tarnwell::FORM_get_version(text));
  tarnwell::BUFFER* verified = nullptr;
  const tarnwell::FormFlag form_flags =
      (flags & unescaped) != 0 ? tarnwell::FormFlag::unescaped_data : tarnwell::FormFlag::none;
  tarnwell::FORM_verify_ex(data.c_str(), static_cast<int>(data.size()), text,
                           signer((flags & rsa_signer) != 0), &version, form_flags, &verified);
  tarnwell::BUFFER_free(verified);
  const tarnwell::Owned<tarnwell::BUFFER> cms{tarnwell::FORM_CMS_decode(text)};
  const tarnwell::Owned<tarnwell::FORM_TABLE> table{tarnwell::alloc_table()};
  // Zero means parsed, so only a filled table is merged, with the version left by the verification
  // above.
  if (tarnwell::FORM_data_parse(text, table.get()) == 0) {
    const tarnwell::Owned<char> merged{tarnwell::FORM_data_merge(table.get(), version)};
  }
}

void decode_value(const std::string& text, std::uint8_t flags) {
  if ((flags & rsa_signer) != 0) {
    const tarnwell::Owned<tarnwell::X509> certificate{tarnwell::FORM_X509_decode(text.c_str())};
    return;
  }
  int length = static_cast<int>(text.size());
  const tarnwell::Owned<char> value{
      reinterpret_cast<char*>(tarnwell::FORM_decode_value(text.c_str(), &length))};
  if (value == nullptr) return;
  // Decoding may advance this pointer, so it is kept apart from the owner, which must free the
  // original address.
  const auto* in = reinterpret_cast<const std::uint8_t*>(value.get());
  const tarnwell::Owned<tarnwell::FORM_SIGN> signature{tarnwell::d2i_FORM_SIGN(nullptr, &in, length)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [flags, rest] = tarnwell::fuzz::select_first({data, size});
  const std::string input(reinterpret_cast<const char*>(rest.data()), rest.size());
  // Selector 0x5 decodes a certificate, while 0x3 verifies unescaped data against the RSA signer.
  if ((flags & value_of_text) != 0)
    decode_value(input, flags);
  else
    verify(input, flags);
  return 0;
}
