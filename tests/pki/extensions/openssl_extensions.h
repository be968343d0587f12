// Extension values that the openssl command builds from a configuration, and the text of our printers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/base/bytes.h"
#include "ossl/libcrypto.h"
#include "pki/extensions/method.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {

/// The DER of the extension's value in what the openssl command issued, or empty when it has none.
template <class Record>
Bytes extension_in(const std::string& der, Record* (*d2i)(Record**, const uint8_t**, long),
                   int (*find)(const Record*, const ASN1_OBJECT*, int),
                   X509_EXTENSION* (*get)(const Record*, int), void (*release)(Record*), const char* oid) {
  const uint8_t* next = reinterpret_cast<const uint8_t*>(der.data());
  Record* record = d2i(nullptr, &next, std::ssize(der));
  ASN1_OBJECT* object = ::OBJ_txt2obj(oid, 1);
  Bytes value;
  if (const int at = record == nullptr ? -1 : find(record, object, -1); at >= 0) {
    const ASN1_OCTET_STRING* data = ::X509_EXTENSION_get_data(get(record, at));
    value.assign(data->data, data->data + data->length);
  }
  ::ASN1_OBJECT_free(object);
  if (record != nullptr) release(record);
  return value;
}

/// The DER of the extension's value in the certificate, or empty when it has none.
inline Bytes certificate_extension(const std::string& certificate, const char* oid) {
  return extension_in(certificate, ::d2i_X509, ::X509_get_ext_by_OBJ, ::X509_get_ext, ::X509_free, oid);
}

/// A certificate that `openssl req -x509` issues for a new key, the lines of `extensions` making its
/// extensions and `sections` the further sections that those lines name. In DER.
inline std::string certificate_by_openssl(const std::string& extensions, const std::string& sections = {}) {
  const ScratchDirectory scratch;
  const std::string config = scratch.write("req.cnf", "[req]\ndistinguished_name = dn\nprompt = no\n"
                                                      "[dn]\nCN = Tarnwell\n[ext]\n" +
                                                          extensions + "\n" + sections + "\n");
  return output_of("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout /dev/null "
                   "-outform DER -extensions ext -config " +
                   config);
}

/// The value of the extension `oid` in that certificate.
inline Bytes certificate_extension_by_openssl(const char* oid, const std::string& extensions,
                                              const std::string& sections = {}) {
  return certificate_extension(certificate_by_openssl(extensions, sections), oid);
}

/// The value of the extension `oid` in a CRL that `openssl ca -gencrl` issues with the lines of
/// `extensions` as its crl_extensions.
inline Bytes crl_extension_by_openssl(const char* oid, const std::string& extensions,
                                      const std::string& sections = {}) {
  const ScratchDirectory scratch;
  const std::string config = scratch.write(
      "ca.cnf", "[ca]\ndefault_ca = own\n[own]\ndatabase = " + scratch.write("index.txt", "") +
                    "\ndefault_md = sha256\ndefault_crl_days = 1\ncrl_extensions = ext\n[ext]\n" +
                    extensions + "\n" + sections + "\n");
  output_of(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Tarnwell -keyout " +
      scratch / "key.pem" + " -out " + scratch / "ca.pem");
  const std::string crl =
      output_of("openssl ca -gencrl -batch -config " + config + " -keyfile " + scratch / "key.pem" +
                " -cert " + scratch / "ca.pem" + " | openssl crl -outform DER");
  return extension_in(crl, ::d2i_X509_CRL, ::X509_CRL_get_ext_by_OBJ, ::X509_CRL_get_ext, ::X509_CRL_free,
                      oid);
}

/// The DER, in hexadecimal, that `openssl asn1parse -genconf` builds of a value written as its ASN1
/// configuration ("INTEGER:0x0102", "SEQUENCE:section"), `sections` holding the sections that it names.
inline std::string der_by_openssl(const std::string& value, const std::string& sections = {}) {
  return to_hex(ask_openssl_genconf("asn1 = " + value + "\n" + sections + "\n"));
}

/// What the printer writes of the value.
template <class T>
std::string printed_by(int (*i2r)(const X509V3_EXT_METHOD*, const T*, BIO*, int), const T* value,
                       int indent) {
  BIO* stream = ::BIO_new(::BIO_s_mem());
  EXPECT_EQ(i2r(nullptr, value, stream, indent), 1);
  char* text = nullptr;
  const long length = ::BIO_get_mem_data(stream, &text);
  std::string printed{text, static_cast<size_t>(length)};
  ::BIO_free(stream);
  return printed;
}

}  // namespace tarnwell
