#include "frame/encoding/stream.h"

#include <algorithm>
#include <climits>

#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

constexpr size_t chunk_size = 16384;

/// An identifier of up to six octets, and the longest length that X.690 can spell.
constexpr size_t max_header_size = 6 + 127;

bool append_from(BIO& stream, size_t count, Der& der) {
  if (count > INT_MAX - der.size()) return false;
  while (count > 0) {
    const size_t start = der.size();
    der.resize(start + std::min(count, chunk_size));
    const int got = ::BIO_read(&stream, &der[start], der.size() - start);
    if (got <= 0) return false;
    der.resize(start + got);
    count -= got;
  }
  return true;
}

/// Goes byte by byte, so as to leave on the stream what follows the element.
std::optional<BerHeader> append_header(BIO& stream, Der& der) {
  const size_t start = der.size();
  while (der.size() - start < max_header_size && append_from(stream, 1, der)) {
    if (const auto header = read_ber_header(ByteView{der}.subspan(start))) return header;
  }
  return std::nullopt;
}

}  // namespace

Owned<BIO> memory_stream() { return Owned<BIO>{allocated(::BIO_new(::BIO_s_mem()))}; }

Owned<BUFFER> buffer_of(BIO& memory) {
  char* data = nullptr;
  const long length = ::BIO_get_mem_data(&memory, &data);
  return make_buffer(bytes_at(data, length));
}

Owned<BIO> stream_of(ByteView bytes) {
  return bytes.empty() ? memory_stream()
                       : Owned<BIO>{allocated(::BIO_new_mem_buf(bytes.data(), bytes.size()))};
}

Owned<BIO> stream_of(FILE* file) {
  return Owned<BIO>{file == nullptr ? nullptr : allocated(::BIO_new_fp(file, BIO_NOCLOSE))};
}

Der read_der(BIO* stream) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_d2i_bio};
  if (stream == nullptr) return fail(Reason::null_parameter).returning(Der{});

  const LibcryptoErrorScope scope;
  Der der;
  int open = 0;  // Elements of indefinite length whose end has not come.
  do {
    const auto header = append_header(*stream, der);
    if (!header || !append_from(*stream, header->length.value_or(0), der)) {
      return fail(Asn1Reason::not_enough_data).returning(Der{});
    }
    if (!header->length) ++open;
    if (header->tag == Tag{}) --open;
  } while (open > 0);
  return der;
}

bool write_der(BIO* stream, ByteView der) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_i2d_bio};
  if (stream == nullptr) return fail(Reason::null_parameter);
  if (der.empty()) return fail(Lib::asn1);

  const LibcryptoErrorScope scope;
  while (!der.empty()) {
    const int written = ::BIO_write(stream, der.data(), der.size());
    if (written <= 0) return fail(Lib::bio);
    der = der.subspan(written);
  }
  return true;
}

}  // namespace tarnwell
