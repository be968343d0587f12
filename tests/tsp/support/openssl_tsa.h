// Time-stamp authorities run by the openssl command (`openssl ts -reply`, RFC 3161), one with a GOST key
// through its gost engine and one with an RSA key, and the command's client side: queries and their
// verification.
#pragma once

#include <string>

#include "frame/base/bytes.h"
#include "pki/objects/certificate.h"
#include "pki/objects/crl.h"
#include "support/openssl_authority.h"
#include "support/peer_keys.h"
#include "support/scratch.h"

namespace tarnwell {

/// The policies that an authority accepts; a query without a policy gets the first.
inline constexpr const char* openssl_tsa_default_policy = "1.2.3.4.1";
inline constexpr const char* openssl_tsa_other_policy = "1.2.3.4.2";

/// An authority in a scratch directory of its own. Its signer certificate carries a critical
/// extendedKeyUsage of id-kp-timeStamping alone (RFC 3161, 2.3). The signer's key is made here, so that the
/// library signs with it as well.
///
/// A GOST authority's signer, "CN=Tarnwell TSA, O=Tarnwell" with a GOST R 34.10-2012 key of 256 bits on
/// parameter set CryptoPro A, is issued by the root "CN=Tarnwell TSA Root, O=Tarnwell" of an
/// `OpensslAuthority`; it signs with GOST R 34.11-2012 and binds its certificate by an ESSCertIDv2 of that
/// hash (RFC 5035). An RSA authority's signer, "CN=Tarnwell RSA TSA, O=Tarnwell" with a 2048-bit key, is its
/// own root and uses SHA-256 for both.
///
/// Replies carry genTime to the millisecond (trailing zeros of the fraction dropped, X.690 11.7), the
/// signer's subject as tsa, an accuracy of 1 s 500 ms 100 us, ordering, and serials counted up from 1.
class OpensslTsa {
 public:
  enum class Kind { gost, rsa };
  explicit OpensslTsa(Kind kind);

  /// The DER TimeStampResp that `openssl ts -reply` gives to the DER request.
  Bytes reply(ByteView query) const;
  /// What `openssl ts -reply -text` prints of the DER response.
  std::string text_of_reply(ByteView response) const;

  /// A DER request of `openssl ts -query` for the data: a GOST R 34.11-2012 256-bit imprint, a random
  /// 64-bit nonce and certReq.
  Bytes query(ByteView data) const;
  /// The output of `openssl ts -verify` of a DER response, or with `token_in` of a bare token, to the DER
  /// request, with this authority's root as the only trusted certificate; "Verification: OK" when it holds,
  /// and the command's errors when it does not.
  std::string verify(ByteView query, ByteView response, bool token_in = false) const;

  Bytes root;         ///< DER.
  Bytes root_crl;     ///< DER, by the root; issued on 2024-01-01, it lists nothing.
  Bytes certificate;  ///< The signer's, DER.
  PeerKey key;        ///< The signer's.
  // The same as the library reads them.
  Owned<CERT> root_cert;
  Owned<CRL> crl;
  Owned<CERT> signer;

 private:
  /// Runs the openssl command with the gost engine, which the directory's configuration loads as well, so
  /// that its digests are known while the command line is read.
  std::string openssl(const std::string& arguments, ByteView input = {}) const;

  ScratchDirectory scratch_;
  OpensslAuthority issuer_;
};

/// The content octets of the nonce INTEGER of a DER request (RFC 3161, 2.4.1), as `openssl asn1parse` finds
/// it: the INTEGER after the version among the request's members. Empty without one.
Bytes nonce_of_query(ByteView query);

}  // namespace tarnwell
