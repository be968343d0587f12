// The few calls from the pki layer into the layers above it, which define them.
#pragma once

#include "pki/store/store.h"

namespace tarnwell {

/// The CMS message of the messages layer.
struct CMS;

// messages/cms/verify.cpp

/// A new store with one untrusted lookup, named "cms", of the message's certificates and CRLs; the bare store
/// when the lookup cannot be made; null for a null object.
X509_STORE* CMS_create_store(const CMS* cms);

}  // namespace tarnwell
