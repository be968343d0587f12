// Extension values as our registry writes and shows them, and as `openssl x509 -text` shows them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/base/bytes.h"
#include "frame/object/registry.h"
#include "pki/extensions/method.h"
#include "pki/print/extension.h"
#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {

/// The DER that the registered method of the NID writes of the value, in hexadecimal.
inline std::string written(Nid nid, const void* value) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(nid);
  EXPECT_NE(method, nullptr) << OBJ_nid2sn(nid);
  if (method == nullptr) return {};
  Bytes der(method->i2d(value, nullptr));
  uint8_t* out = der.data();
  EXPECT_EQ(method->i2d(value, &out), std::ssize(der));
  return to_hex(der);
}

/// What our printer shows of an extension of the NID with that DER value, at `indent`; empty when it shows
/// nothing.
inline std::string shown(Nid nid, ByteView value, int indent = 16) {
  ASN1_OCTET_STRING* data = ::ASN1_OCTET_STRING_new();
  EXPECT_EQ(::ASN1_OCTET_STRING_set(data, value.data(), static_cast<int>(value.size())), 1);
  X509_EXTENSION* extension = ::X509_EXTENSION_create_by_OBJ(nullptr, OBJ_nid2obj(nid).get(), 0, data);
  ::ASN1_OCTET_STRING_free(data);
  BIO* stream = ::BIO_new(::BIO_s_mem());
  std::string text;
  if (X509V3_EXT_print(stream, extension, indent) == 1) {
    char* bytes = nullptr;
    const long length = ::BIO_get_mem_data(stream, &bytes);
    text.assign(bytes, static_cast<size_t>(length));
  }
  ::BIO_free(stream);
  ::X509_EXTENSION_free(extension);
  return text;
}

inline std::string shown(Nid nid, const void* value, int indent = 16) {
  return shown(nid, from_hex(written(nid, value)), indent);
}

/// `openssl x509 -text` of a certificate given in DER.
inline std::string openssl_text(const std::string& certificate) {
  return output_of("openssl x509 -inform DER -noout -text", certificate);
}

}  // namespace tarnwell
