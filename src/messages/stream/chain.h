// The chain of content streams through which a message's content passes while it is built or opened.
//
// A chain is a list of links, head first: filters that see the content go by (the digest filters here; a
// cipher filter is one more `Stream` pushed the same way) and, at the end, the content's source or sink.
// Writing into the head carries the bytes through every filter into the end; reading from the head pulls
// them out of the end and through every filter back up. Each filter does its work on the caller's piece in
// place, so the content is never copied on the way, and a message of any size streams in linear time.
//
// libcrypto's BIO cannot serve: its digest filter holds its own digest records, not ours, and a method of our
// own would be state made inside libcrypto for a chain that never leaves this library.
//
// Ownership: a link owns the links behind it, except a link pushed with `push_borrowed`, which stays its
// owner's (the detached content that a caller hands in); freeing the head frees what it owns. One thread at
// a time uses a chain.
#pragma once

#include <memory>

#include "frame/base/buffer.h"
#include "frame/base/bytes.h"
#include "gost/evp/digest.h"

namespace tarnwell {

class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream();

  /// Takes all of `data`, or fails. A filter passes it on to the next link; at the end of a chain without a
  /// sink it is taken and dropped.
  virtual bool write(ByteView data);
  /// Up to `into.size()` bytes: their number, 0 at the end of the content, -1 on failure.
  virtual long read(MutableByteView into);
  /// Pushes what a link keeps back to the end of the chain.
  virtual bool flush();

  Stream* next() const noexcept { return next_; }
  /// Appends `tail`, with the links behind it, at the end of the chain, which owns it from then on.
  void push(std::unique_ptr<Stream> tail);
  /// Appends `tail` at the end, left to its owner, who keeps it alive as long as the chain.
  void push_borrowed(Stream& tail);

 private:
  Stream& last();

  Stream* next_ = nullptr;
  std::unique_ptr<Stream> owned_next_;  ///< `next_`, when this link owns it.
};

/// The source or sink at the end: it reads `held`, where it lies, then what was written into it, and reports
/// 0 at its end. What it is given to hold must outlive it.
class MemoryStream final : public Stream {
 public:
  explicit MemoryStream(ByteView held = {}) : held_{held} {}

  bool write(ByteView data) override;
  long read(MutableByteView into) override;
  bool flush() override { return true; }

  /// All its bytes, read or not: those held, then those written.
  ByteView held() const noexcept { return held_; }
  ByteView written() const noexcept { return written_->bytes(); }
  size_t size() const noexcept { return held_.size() + written().size(); }
  /// The buffer of the written bytes, for a record to borrow them; a later write goes into a copy.
  std::shared_ptr<const BUFFER> written_buffer() const noexcept { return written_; }

 private:
  ByteView held_;
  /// Grows geometrically, and by moving pages once large.
  std::shared_ptr<BUFFER> written_ = std::make_shared<BUFFER>();
  size_t read_ = 0;  ///< Of `held_` and then of `written_`.
};

/// The sink of a detached signature: what is written into it is hashed on the way and dropped.
class NullStream final : public Stream {
 public:
  bool write(ByteView) override { return true; }
  long read(MutableByteView) override { return 0; }
  bool flush() override { return true; }
};

/// Hashes the content that goes by, either way.
class DigestFilter final : public Stream {
 public:
  /// Fails as `EVP_DigestInit` does: test `digest()`.
  explicit DigestFilter(const EVP_MD* digest);

  bool write(ByteView data) override;
  long read(MutableByteView into) override;

  /// The digest record, or null when it could not start.
  const EVP_MD* digest() const noexcept { return context_.digest; }
  /// The hash so far; copy it to finish one (`EVP_MD_CTX_copy`), as several signers may share the filter.
  const EVP_MD_CTX& context() const noexcept { return context_; }

 private:
  EVP_MD_CTX context_;
};

/// The first link of the kind from the head, or null.
template <class Link>
Link* find_in_chain(Stream* chain) {
  for (Stream* link = chain; link != nullptr; link = link->next()) {
    if (auto* found = dynamic_cast<Link*>(link)) return found;
  }
  return nullptr;
}

/// The first digest filter that runs `digest`, or null. A record is found under several names, and so an
/// algorithm by any of its identifiers.
DigestFilter* find_digest_filter(Stream* chain, const EVP_MD* digest);

/// Reads the chain to the end of the content, in pieces of `piece` bytes, dropping what it reads: the
/// filters see all of it. False on a failed read.
bool drain(Stream& chain, size_t piece = 64 * 1024);

}  // namespace tarnwell
