// Any object as DER or as printed text, in a new BUFFER. `x2pem` is in gost/pem/buffer.h.
#pragma once

#include "frame/encoding/stream.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"

namespace tarnwell {

template <class T>
BUFFER* x2der(const std::type_identity_t<T>* object, Encoder<T> i2d) {
  const Failure fail{Lib::cadb, CadbFunction::x2der};
  const Der der = der_of(i2d, object);
  if (der.empty()) return fail(Lib::cadb);
  return make_buffer(der).release();
}

/// `print` takes (stream, object) and returns 0 when it fails.
template <class T>
BUFFER* x2text(T* object, std::invocable<BIO*, T*> auto&& print) {
  const Failure fail{Lib::cadb, CadbFunction::x2text};
  const LibcryptoErrorScope scope;
  const Owned<BIO> stream = memory_stream();
  if (object == nullptr || !print(stream.get(), object)) return fail(Lib::cadb);
  return buffer_of(*stream).release();
}

}  // namespace tarnwell
