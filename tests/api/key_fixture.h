// What the tests of the key-object families share: a PSE on the disk, read, and signing with key objects.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "api/key_object.h"
#include "support/pse_directory.h"
#include "support/scratch.h"
#include "support/tarn_keys.h"

namespace tarnwell {

/// The PSE handle of a PSE that lies in `home`, read.
inline Owned<PSE_CTX> read_pse(const std::string& home) {
  Owned<PSE_CTX> pse = context_at(home);
  if (!PSE_CTX_read(pse.get())) throw std::runtime_error{"cannot read the PSE in " + home};
  return pse;
}

/// A signature of the hash by the key, r then s; empty on failure.
inline Bytes signature_by(PKEY_CTX* key, ByteView hash) {
  const Owned<TARN_SIGN_CTX> sign{TARN_SignNew(key)};
  Bytes signature(128);
  int length = std::ssize(signature);
  const bool signed_it =
      sign && TARN_SignInit(sign.get()) &&
      TARN_SignDigest(sign.get(), hash.data(), std::ssize(hash), signature.data(), &length);
  signature.resize(signed_it ? length : 0);
  return signature;
}

inline bool verifies(PKEY_CTX* key, ByteView hash, ByteView signature) {
  const Owned<TARN_SIGN_CTX> verify{TARN_VerifyNew(key)};
  return verify && TARN_VerifyInit(verify.get()) &&
         TARN_VerifyDigest(verify.get(), hash.data(), std::ssize(hash), signature.data(),
                           std::ssize(signature)) == 1;
}

/// Whether a signature of the first key verifies under the second, on a hash of the key's size.
inline bool signs_for(PKEY_CTX* private_key, PKEY_CTX* public_key) {
  const Bytes point = encoded_key(public_key, TARN_ENCODING_RAW_PUBLIC_KEY);
  const Bytes hash(point.size() / 2, 0xA5);
  const Bytes signature = signature_by(private_key, hash);
  return !signature.empty() && verifies(public_key, hash, signature);
}

/// A PSE made in a scratch directory and read; its generator runs.
class KeyObjectTest : public testing::Test {
 protected:
  /// A new key object under the PSE.
  Owned<PKEY_CTX> with_pse() {
    Owned<PKEY_CTX> key{TARN_PrivateKeyNew()};
    EXPECT_EQ(TARN_PrivateKeySetPSE(key.get(), pse.get()), 1);
    return key;
  }

  ScratchDirectory directory;
  const std::string home = directory / "pse";
  const Owned<PSE> made = make_pse_at(home);
  const Owned<PSE_CTX> pse = read_pse(home);
};

}  // namespace tarnwell
