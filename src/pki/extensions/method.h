// The X.509v3 extension method record, and the registry that finds the method of an extension by its
// identifier (RFC 5280, 4.2).
//
// The registry is our own: libcrypto's is shared with the rest of the process and knows neither our
// numbering nor the a2i slot. The library's start fills it (frame/upcalls.h) and its stop empties it.
// Lookups take no lock and may run beside an addition.
#pragma once

#include "frame/base/flags.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

TARNWELL_OWNED(X509_EXTENSION, ::X509_EXTENSION_free);

/// The context from which values are completed when they are issued: issuer, subject, request or CRL.
struct X509V3_CTX;

enum class ExtFlag : int {
  none = 0,
  /// The value prints as several lines, one a name/value pair of i2v.
  multiline = 4,
};
TARNWELL_FLAGS(ExtFlag);

/// The operations of one extension's value type. A slot that the type does not have is null. The value
/// passes through the slots as `void*`; `ext_free` releases what `ext_new`, `d2i`, `s2i`, `v2i` and `r2i`
/// make.
struct X509V3_EXT_METHOD {
  Nid ext_nid;
  ExtFlag ext_flags;
  void* (*ext_new)();
  void (*ext_free)(void* value);
  /// As the `d2i_` functions: the value read from `*in`, which moves past it; null when the DER cannot be
  /// read. Given a `slot`, the value read also goes there, in place of the one it held.
  void* (*d2i)(void** slot, const uint8_t** in, long length);
  /// As the `i2d_` functions: the length of the DER, 0 when it cannot be written.
  int (*i2d)(const void* value, uint8_t** out);
  char* (*i2s)(const X509V3_EXT_METHOD* method, void* value);
  void* (*s2i)(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text);
  STACK_OF(CONF_VALUE) * (*i2v)(const X509V3_EXT_METHOD* method, void* value, STACK_OF(CONF_VALUE) * list);
  void* (*v2i)(const X509V3_EXT_METHOD* method, X509V3_CTX* context, STACK_OF(CONF_VALUE) * list);
  int (*i2r)(const X509V3_EXT_METHOD* method, void* value, BIO* out, int indent);
  void* (*r2i)(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text);
  /// Data of the type's slots, such as the names of its bits.
  const void* usr_data;
  /// Completes a value from the context just before it is encoded; 1 or 0.
  int (*a2i)(const X509V3_EXT_METHOD* method, void* value, X509V3_CTX* context);
};

/// The `ext_nid` that ends a list of records.
inline constexpr Nid end_of_methods = Nid{-1};

/// Registers the method under its `ext_nid`, in place of one registered before under that NID. The record
/// must outlive its registration. 1, or 0 for null or an `ext_nid` of `Nid::undef`; `std::bad_alloc` when
/// the registry is full.
int X509V3_EXT_add(const X509V3_EXT_METHOD* method);

/// `X509V3_EXT_add` for each record up to `end_of_methods`; 1, or 0 at the first that fails.
int X509V3_EXT_add_list(const X509V3_EXT_METHOD* list);

/// The method registered for the NID, or null.
const X509V3_EXT_METHOD* X509V3_EXT_get_nid(Nid nid);

/// The method for the extension's identifier, or null; also null for a null extension.
const X509V3_EXT_METHOD* X509V3_EXT_get(const X509_EXTENSION* extension);

/// The extension's value, read by its method, which must take all of the OCTET STRING's contents; the
/// caller releases it with the method's `ext_free`. Null when no method is registered or the value cannot
/// be read; the input is never written.
void* X509V3_EXT_d2i(const X509_EXTENSION* extension);

}  // namespace tarnwell
