// The authority's side: a filled token signed into a CMS signedData of id-ct-TSTInfo (RFC 3161, 2.4.2)
// that carries the ESS signingCertificateV2 attribute (RFC 5035).
#pragma once

#include "keystore/key/summary.h"
#include "tsp/token.h"

namespace tarnwell {

/// Signs the content with the certificate's key. The content needs a policy, an imprint and a serial
/// number (else reason 102); a missing genTime becomes now, and `TokenFlag::include_tsa` names the
/// certificate's subject as the authority. The message ships the signer's certificate with
/// `CmsFlag::signer_certificate`, or when the token's own certificates do not hold it; then the token's
/// certificates in order. The token keeps the signed message as parsed from its encoding, so that it
/// verifies at once. 1, or 0 under (tsp, 165) with the previous message kept.
int TIME_STAMP_TOKEN_sign(TIME_STAMP_TOKEN* token, const CERT* cert, const PKEY* key, CmsFlag flags);

}  // namespace tarnwell
