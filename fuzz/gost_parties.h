// The fixed owners of the keys that the message targets verify and open with: the published GOST R 34.10-2001
// example of RFC 4491, 4.2 (whose messages RFC 4490, 9 signs and envelopes) and a GOST R 34.10-2012 256-bit
// key on the CryptoPro-A curve. Both are test keys that protect nothing, so that the seeds enveloped to them
// stay openable from run to run. The keys are PKCS #8 in the library's own form, the private value an
// INTEGER (big-endian).
#pragma once

#include <array>
#include <cstdlib>
#include <ctime>

#include "frame/base/hex_constant.h"
#include "keystore/key/encoding.h"
#include "pki/objects/certificate.h"
#include "pki/store/methods.h"
#include "pki/store/store.h"

namespace tarnwell::fuzz {

/// A key, its self-signed certificate, a store that trusts it and a time inside its validity.
struct Party {
  Owned<PKEY> key;
  Owned<CERT> cert;
  Owned<X509_STORE> store{X509_STORE_new()};
  tm check_time{};
};

/// Bits of the ignore mask of the path checks: no CRL anywhere (3), a self-signed signer certificate (18).
constexpr int no_crl_self_signed = (1 << 3) | (1 << 18);

template <std::size_t CertSize, std::size_t KeySize>
Party make_party(const std::array<std::uint8_t, CertSize>& cert, const std::array<std::uint8_t, KeySize>& key,
                 int year) {
  Party party;
  // A key or certificate that does not read is a fault of the target, not of the input: stop at once.
  party.key.reset(PKEY_read(key.data(), static_cast<int>(key.size()), nullptr, nullptr, 0));
  party.cert.reset(CERT_read(cert.data(), static_cast<int>(cert.size())));
  if (!party.key || !party.cert) std::abort();
  X509_LOOKUP* trusted = X509_STORE_add_lookup(party.store.get(), X509_LOOKUP_trusted(), "trusted", 1);
  X509_LOOKUP_add_cert(trusted, party.cert->certificate.get());
  party.check_time.tm_year = year - 1900;
  party.check_time.tm_mon = 5;
  party.check_time.tm_mday = 1;
  return party;
}

/// Party 0 or 1, made on first use.
inline const Party& gost_party(int index) {
  static const std::array<Party, 2> parties{
      make_party(
          hex_constant("308201d03082017f02102bf5c61ec211bd17c7dcd46266b42e21300806062a8503020203306d311f"
                       "301d06035504030c16476f737452333431302d32303031206578616d706c6531123010060355040a"
                       "0c0943727970746f50726f310b30090603550406130252553129302706092a864886f70d01090116"
                       "1a476f737452333431302d32303031406578616d706c652e636f6d301e170d303530383136313431"
                       "3832305a170d3135303831363134313832305a306d311f301d06035504030c16476f737452333431"
                       "302d32303031206578616d706c6531123010060355040a0c0943727970746f50726f310b30090603"
                       "550406130252553129302706092a864886f70d010901161a476f737452333431302d323030314065"
                       "78616d706c652e636f6d3063301c06062a8503020213301206072a85030202240006072a85030202"
                       "1e0103430004408495687560021a407508cd138c31892cfde505037a435cf46d2b0fe74f327e578f"
                       "ebcc16b9958803d09a7c85ae0fe48deaa6bb7e56c7cbb0df0f66bccaea1a60300806062a85030202"
                       "030341003c2fc90944b727a9eca7d5e9fb536dd2c3aa647c442edeed3116454fbc543fddc1de176e"
                       "8d1bec71b593f3dd36935577688989176220f4dab131d5b51c33dee2"),
          hex_constant("3045020100301c06062a8503020213301206072a85030202240006072a850302021e01042202200b"
                       "293be050d0082bdae785631a6bab68f35b42786d6dda56afaf169891040f77"),
          2010),
      make_party(
          hex_constant("308201113081bd020101300c06082a850307010103020500300f310d300b06035504030c046b3235"
                       "363020170d3236313232363130323733385a180f32313039303231343130323733385a300f310d30"
                       "0b06035504030c046b3235363066301f06082a85030701010101301306072a85030202230106082a"
                       "850307010102020343000440acb405892994dcda84d8fca1b73e1cb1d05a30ae37ee9158a974cb1f"
                       "9e9d1641822630031012fb9d78280dc733f2f50a79130bfdd28f1aaf6af74710edfd95d9300c0608"
                       "2a85030701010302050003410018a002456588c2c9c4dc6026fbfd23007b76da74ef2dbd63607fc0"
                       "1043ce03afc4c2e62d5ccda5b736af77a5a35f903b85ec76e1d568f3e58f42428a4543ab24"),
          hex_constant("3049020100301f06082a85030701010101301306072a85030202230106082a850307010102020423"
                       "022100c71935182eacca7b0ad3c30a98ee119ea3874da7c4955f3d9cf39e4ed476a054"),
          2027),
  };
  return parties.at(index & 1);
}

}  // namespace tarnwell::fuzz
