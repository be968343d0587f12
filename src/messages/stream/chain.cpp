/*
 * Passes each write, read and flush along a linked list, where a base method only forwards and a
 * filter adds its work around that call. Written bytes are hashed before they go on, read bytes
 * once they have come back.
 */
#include "messages/stream/chain.h"

#include <algorithm>
#include <utility>

namespace tarnwell {

Stream::~Stream() = default;

bool Stream::write(ByteView data) { return next_ == nullptr || next_->write(data); }

long Stream::read(MutableByteView into) { return next_ == nullptr ? 0 : next_->read(into); }

bool Stream::flush() { return next_ == nullptr || next_->flush(); }

Stream& Stream::last() {
  Stream* link = this;
  while (link->next_ != nullptr) link = link->next_;
  return *link;
}

void Stream::push(std::unique_ptr<Stream> tail) {
  if (!tail) return;
  Stream& end = last();
  // Taken before the move below empties `tail`; walks follow `next_`, while `owned_next_` only
  // frees.
  end.next_ = tail.get();
  end.owned_next_ = std::move(tail);
}

void Stream::push_borrowed(Stream& tail) { last().next_ = &tail; }

bool MemoryStream::write(ByteView data) {
  // A record still sharing the buffer keeps its bytes unchanged, since the append goes to a fresh
  // copy.
  if (written_.use_count() > 1) written_ = std::make_shared<BUFFER>(written_->bytes());
  written_->append(data);
  return true;
}

long MemoryStream::read(MutableByteView into) {
  size_t count = 0;
  while (count < into.size() && read_ < size()) {
    // With 10 bytes held and `read_` at 12, reading resumes at offset 2 of the written bytes.
    const ByteView part =
        read_ < held_.size() ? held_.subspan(read_) : written().subspan(read_ - held_.size());
    const size_t taken = std::min(part.size(), into.size() - count);
    std::copy_n(part.begin(), taken, into.begin() + count);
    count += taken;
    read_ += taken;
  }
  return static_cast<long>(count);
}

DigestFilter::DigestFilter(const EVP_MD* digest) {
  if (!EVP_DigestInit(&context_, digest)) EVP_MD_CTX_cleanup(&context_);
}

bool DigestFilter::write(ByteView data) {
  return EVP_DigestUpdate(&context_, data.data(), data.size()) == 1 && Stream::write(data);
}

long DigestFilter::read(MutableByteView into) {
  const long count = Stream::read(into);
  if (count > 0 && EVP_DigestUpdate(&context_, into.data(), count) != 1) return -1;
  return count;
}

DigestFilter* find_digest_filter(Stream* chain, const EVP_MD* digest) {
  // A null `digest` is refused, or it would match a filter whose digest never started.
  for (Stream* link = chain; digest != nullptr && link != nullptr; link = link->next()) {
    auto* filter = dynamic_cast<DigestFilter*>(link);
    if (filter != nullptr && filter->digest() == digest) return filter;
  }
  return nullptr;
}

bool drain(Stream& chain, size_t piece) {
  // `piece` must not be 0: an empty buffer makes a memory source return 0, which passes for the
  // end.
  Bytes buffer(piece);
  for (;;) {
    const long count = chain.read(buffer);
    if (count <= 0) return count == 0;
  }
}

}  // namespace tarnwell
