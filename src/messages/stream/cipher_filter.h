// The cipher filter of a chain: it encrypts what is written through it and decrypts what is read through it
// (RFC 5652, 6.3), piece by piece, with any of our cipher records.
//
// A block cipher keeps back what does not fill a block, and its padding is added, or checked and removed,
// only by `finish` when writing and at the end of the source when reading: once per message. A flush passes
// on what was already enciphered and finishes nothing, so content written in many pieces is padded once, at
// its end. On reading, a final block that fails (bad padding, a ciphertext cut short) is a failed read (-1),
// never the end of the content.
#pragma once

#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "gost/evp/cipher.h"
#include "messages/stream/chain.h"

namespace tarnwell {

class CipherFilter final : public Stream {
 public:
  CipherFilter() = default;
  ~CipherFilter() override;

  /// The context to be set up and keyed (`EVP_CipherInit`) before the first byte goes through.
  EVP_CIPHER_CTX& context() noexcept { return context_; }

  bool write(ByteView data) override;
  long read(MutableByteView into) override;

  /// Writing: passes the last block, padded, to the next link. Only the first call does anything; a write
  /// after it fails. True when the cipher finished.
  bool finish();

 private:
  /// Drops the key: every later call fails.
  bool fail() noexcept;

  EVP_CIPHER_CTX context_;
  // Either may hold plaintext (a write that deciphers, a read), and so each wipes every block it gives back,
  // including the spare room that shrinking leaves and the old block that growing leaves.
  SecretBytes out_;      ///< What a write passed through the cipher, before it goes on.
  SecretBytes pending_;  ///< What a read deciphered that its caller had no room for.
  size_t pending_read_ = 0;
  bool finished_ = false;  ///< The final block is done, or the source has ended.
  bool failed_ = false;
};

}  // namespace tarnwell
