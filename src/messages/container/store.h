// KVCP_STORE, read-only access to the key containers of a PSE directory: the PKCS #12 file (RFC 7292)
// "store.pfx" in it, whose private keys are the containers, each named by its friendlyName.
//
// Give the store a path (and a password, and flags), then list the names and ask for a container's
// certificate and key; the first getter reads the file, and setting the path or the password makes the
// next one read it again. The file is never written.
//
// Every call holds the store's own lock, so threads may share a store. A null store, or a null length,
// fails with `LastError::bad_argument` and the entry (kvcp, function, internal_error). Lack of memory gives
// (kvcp, function, out_of_memory).
//
// Names are text: a caller's in the input character set, the listed ones in the output set (frame/text/
// symset.h). The store holds them in the internal set (CP1251), so a name that has no form there is not
// listed. A getter fills the caller's area thus: with no destination `*length` receives the size and the
// result is 1; with too little room, `*length` on the way in, it receives the size and the result is 0,
// without an entry; otherwise the bytes are copied without a terminator.
#pragma once

#include <cstdint>

#include "frame/base/buffer.h"
#include "frame/base/flags.h"
#include "frame/base/lock.h"
#include "keystore/pse/context.h"
#include "messages/pkcs12/pfx.h"

namespace tarnwell {

enum class KvcpFlag : uint32_t {
  none = 0,
  every_key = 0x1,  ///< Every key of the file is a container; otherwise only one that has its certificate.
};
TARNWELL_FLAGS(KvcpFlag);

struct KVCP_STORE {
  Owned<BUFFER> path;          ///< The PSE directory.
  Owned<BUFFER> password;      ///< Of the file, its keys and the PSE's masks; wiped when freed.
  Owned<Stack<BUFFER>> names;  ///< Of the containers, in file order and in the internal character set.
  int32_t current = 0;         ///< Of the name that `KVCP_StoreContainerNameNext` gives next.
  Owned<PSE_CTX> pse_context;  ///< Opened to start the generator; kept until the path or password changes.
  Owned<PFX> file;
  CRYPTO_LOCK_DATA lock;  ///< Recursive: a getter holds it while it reads the file.
  KvcpFlag flags{};
};

/// An empty store.
KVCP_STORE* KVCP_StoreNew();
/// Frees all that the store holds, and the store; null is ignored.
void KVCP_StoreFree(KVCP_STORE* store);
TARNWELL_OWNED(KVCP_STORE, KVCP_StoreFree);

/// A copy of the directory's path, or none for null. The store forgets the file it read.
int KVCP_StoreSetPath(KVCP_STORE* store, const char* directory);
/// A copy of `length` bytes of the password (a length below 1: up to its first zero byte), or none for
/// null. The store forgets the file it read.
int KVCP_StoreSetPasswd(KVCP_STORE* store, const char* password, int length);
int KVCP_StoreSetFlags(KVCP_STORE* store, KvcpFlag flags);

/// Reads "store.pfx" again: with a password, its MAC is checked and its shrouded keys opened; without
/// one, the MAC is not checked and shrouded keys stay closed, so they are listed (with
/// `KvcpFlag::every_key`) but have no key to give. When no generator runs and a password is set, the PSE
/// of the directory is opened first, with the password for its masks, which starts the generator that an
/// encrypted key needs. After a failure the store holds no file, and the next getter tries again.
int KVCP_StoreRead(KVCP_STORE* store);

/// Starts the listing over, after reading the file when the store holds none.
int KVCP_StoreContainerNameFirst(KVCP_STORE* store);
/// The next name, by the rule above; only a name that is copied moves the listing on. At the end of the
/// list `*length` is 0 and the result 1.
int KVCP_StoreContainerNameNext(KVCP_STORE* store, void* destination, int* length);

/// The DER of the first certificate of the file that has the name (`name_length` bytes, or below 1 up to
/// the first zero byte). None: `LastError::container_certificate_missing`.
int KVCP_StoreGetContainerCert(KVCP_STORE* store, const char* name, int name_length, void* destination,
                               int* length);
/// The first open private key of the file that has the name, as PKCS #8 DER (RFC 5208): an
/// EncryptedPrivateKeyInfo under the store's password when it has one, else a plain PrivateKeyInfo. None:
/// `LastError::container_key_missing`.
int KVCP_StoreGetContainerKey(KVCP_STORE* store, const char* name, int name_length, void* destination,
                              int* length);

}  // namespace tarnwell
