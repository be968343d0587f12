// The recipients of a CMS envelopedData being built, and the opening of a parsed envelopedData or
// signedAndEnvelopedData with a private key (RFC 5652, 6; RFC 2315, 10 and 11). The cipher, key transport and
// agreement are the engine's (messages/pkcs7/envelope.h); the object chooses the variant and the content
// cipher, and keeps the content that opening reads out for `CMS_get_content`.
//
// compressedData (RFC 3274) is not supported: the engine neither writes nor reads it, so `CMS_uncompress`
// always fails.
//
// A failed opening leaves no content in the object: what was read is wiped, and so is the content of an
// earlier opening. Failures push the entry of the failing step and a closing one with reason 33, and return
// 0; lack of memory is `std::bad_alloc`.
#pragma once

#include <ctime>

#include "keystore/key/summary.h"
#include "messages/cms/cms.h"
#include "pki/objects/certificate.h"
#include "pki/store/store.h"

namespace tarnwell {

/// Adds the certificate's subject as a recipient of an envelopedData being built, in the legacy variant with
/// `CmsFlag::legacy_recipients`, else in the pseudo one with `CmsFlag::pseudo_recipients`, else in the
/// current one. A GOST R 34.10-2001 or 2012 recipient switches the content cipher to GOST 28147-89 under the
/// paramSet-Z S-box (413, RFC 4357's identifier 1.2.643.2.2.21), whatever was chosen before; with several
/// recipients the last GOST one decides. The certificate stays the caller's.
/// Reason 12 for a missing argument, an object that parses, a recipient added once content was fed (the
/// content key is already encrypted for the others), or an agreement key (DSA, ECR3410) in the pseudo variant
/// with `CmsFlag::recipient_ukm` (the pseudo form carries no ukm, so the key could not be derived again);
/// reason 33 when the engine refuses the recipient or the cipher.
int CMS_add_recipient(CMS* cms, const CERT* cert);

/// Opens a parsed envelopedData (decoded first when it was not) with the private key and saves its content.
/// With a certificate, it must be that of the key (checked before anything is deciphered) and names the
/// recipient; without one, the first recipient counts. Reason 12 for a missing object, input or key; 33 for
/// another type, a certificate of another key, or an opening that fails: no recipient or key, a failed key
/// transport (a GOST key-wrap MAC: reason 128 before it), bad padding, a ciphertext cut short, an absent
/// encryptedContent. A GOST 28147-89 CFB content has no integrity of its own: altered ciphertext opens to
/// altered content.
int CMS_decrypt(CMS* cms, const CERT* cert, const PKEY* key);

/// Opens a parsed signedAndEnvelopedData (decoded first when it was not) as `CMS_decrypt` does, then verifies
/// its signers with `store`, which replaces the object's, as `CMS_verify_signer_infos` does
/// (messages/cms/verify.h; the same TRAP: 1 says nothing about the signatures, read `cms->signatures`).
/// `ignore_mask` and `check_time` (null: now, UTC) go to the path verification. Failures as for
/// `CMS_decrypt`, and reason 12 for a missing store.
int CMS_decrypt_and_verify(CMS* cms, const CERT* cert, const PKEY* key, X509_STORE* store, int ignore_mask,
                           const tm* check_time);

/// compressedData is not supported: reason 12 for a missing object or input, 33 for a message of another
/// type, and 104 for the rest, compressedData among it (which does not decode).
int CMS_uncompress(CMS* cms);

}  // namespace tarnwell
