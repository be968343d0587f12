// Memory and stdio files as libcrypto streams, and DER read from and written to a stream.
#pragma once

#include <cstdio>

#include "frame/asn1/values.h"
#include "frame/base/buffer.h"

namespace tarnwell {

/// An `i2d_` and a `d2i_`, ours or libcrypto's.
template <class T>
using Encoder = int (*)(const T*, uint8_t**);
template <class T>
using Decoder = T* (*)(T**, const uint8_t**, long);

/// A stream to write into, which wipes its memory.
Owned<BIO> memory_stream();

/// What has been written into a memory stream.
Owned<BUFFER> buffer_of(BIO& memory);

/// A stream that reads `bytes` where they lie.
Owned<BIO> stream_of(ByteView bytes);

/// It leaves the file open. Null for null, which every function that takes a stream refuses.
Owned<BIO> stream_of(FILE* file);

/// Takes exactly one BER element, of either length form, off the stream; empty on failure. Memory grows with
/// what arrives, not with what a header promises.
Der read_der(BIO* stream);

/// Fails for an empty `der`.
bool write_der(BIO* stream, ByteView der);

/// Runs a `d2i_` on the element at the start of `der`.
template <class T>
T* decode_der(Decoder<T> d2i, std::type_identity_t<T>** slot, ByteView der) {
  const LibcryptoErrorScope scope;
  const uint8_t* in = der.data();
  return der.empty() ? nullptr : d2i(slot, &in, der.size());
}

template <class T>
T* ASN1_d2i_bio(Decoder<T> d2i, BIO* stream, std::type_identity_t<T>** slot) {
  return decode_der(d2i, slot, read_der(stream));
}

template <class T>
int ASN1_i2d_bio(Encoder<T> i2d, BIO* stream, const std::type_identity_t<T>* object) {
  return write_der(stream, der_of(i2d, object));
}

}  // namespace tarnwell
