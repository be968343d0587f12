// The text form of a request. libcrypto's printer would look the extensions up in its own registry, which
// knows neither our numbering nor our types, and could not decode a GOST key, so the layout of
// `openssl req -text` is written here afresh.
#include "pki/objects/request_print.h"

#include <string>

#include "frame/asn1/numbers.h"
#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "gost/key/print.h"
#include "pki/print/extension.h"

namespace tarnwell {
namespace {

/// OpenSSL pads an attribute's name to this width before the colon.
constexpr int attribute_name_width = 25;

/// Every line of `text` after `indent` more spaces.
std::string indented(std::string_view text, int indent) {
  std::string result;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    result += spaces(indent) + std::string{text.substr(0, end)};
    text.remove_prefix(end);
  }
  return result;
}

/// The key as `print_public_key` writes it, moved in under the algorithm's line.
bool print_key(BIO* stream, const X509_PUBKEY* info, int indent) {
  const ErrorMark mark;
  const Owned<EVP_PKEY> key{X509_PUBKEY_get(info)};
  if (!key) {
    mark.restore();
    return write_text(stream, spaces(indent + 4) + "Unable to load Public Key\n");
  }
  const Owned<BIO> memory = memory_stream();
  return print_public_key(memory.get(), key.get()) == 1 &&
         write_text(stream, indented(buffer_of(*memory)->text(), indent));
}

/// OpenSSL's name of an attribute, then each value: a string as `BIO_write_asn1_string` writes it.
bool print_attribute(BIO* stream, const X509_ATTRIBUTE* attribute) {
  std::string name = short_name_or_oid(::X509_ATTRIBUTE_get0_object(const_cast<X509_ATTRIBUTE*>(attribute)));
  name.resize(std::max<size_t>(name.size(), attribute_name_width), ' ');
  const int count = ::X509_ATTRIBUTE_count(attribute);
  if (count <= 0) return write_text(stream, spaces(12) + name + ":\n");
  for (int index = 0; index < count; ++index) {
    const ASN1_TYPE* value = ::X509_ATTRIBUTE_get0_type(const_cast<X509_ATTRIBUTE*>(attribute), index);
    if (!write_text(stream, spaces(12) + name + ":")) return false;
    // A BOOLEAN, a NULL and an OBJECT IDENTIFIER are no strings in an ASN1_TYPE.
    const bool is_string = value != nullptr && value->type != V_ASN1_BOOLEAN && value->type != V_ASN1_NULL &&
                           value->type != V_ASN1_OBJECT && value->value.asn1_string != nullptr;
    if (!is_string) {
      if (!write_text(stream, "unable to print attribute\n")) return false;
      continue;
    }
    const ASN1_STRING& string = *value->value.asn1_string;
    if (!BIO_write_asn1_string(stream, value->type, string.data, string.length) ||
        !write_text(stream, "\n")) {
      return false;
    }
  }
  return true;
}

bool is_extension_request(const X509_ATTRIBUTE* attribute) {
  const Nid nid = OBJ_obj2nid(::X509_ATTRIBUTE_get0_object(const_cast<X509_ATTRIBUTE*>(attribute)));
  return nid == Nid::extension_request || nid == Nid::ms_extension_request;
}

/// RFC 2985, 5.4.2: the Extensions of every extensionRequest attribute, as encoded; null when there are none.
/// A value that does not decode adds none: the printout shows what it can.
Owned<STACK_OF(X509_EXTENSION)> requested_extensions(const STACK_OF(X509_ATTRIBUTE) * attributes) {
  const LibcryptoErrorScope scope;
  Owned<STACK_OF(X509_EXTENSION)> gathered;
  for (int index = 0; index < sk_X509_ATTRIBUTE_num(attributes); ++index) {
    X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, index);
    const ASN1_TYPE* value =
        is_extension_request(attribute) ? ::X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    if (value == nullptr || value->type != V_ASN1_SEQUENCE || value->value.sequence == nullptr) continue;
    const ByteView der = bytes_of(*value->value.sequence);
    const uint8_t* in = der.data();
    Owned<STACK_OF(X509_EXTENSION)> decoded{::d2i_X509_EXTENSIONS(nullptr, &in, std::ssize(der))};
    if (!decoded) continue;
    if (!gathered) gathered.reset(allocated(sk_X509_EXTENSION_new_null()));
    while (X509_EXTENSION* extension = sk_X509_EXTENSION_shift(decoded.get())) {
      if (sk_X509_EXTENSION_push(gathered.get(), extension) == 0) {
        ::X509_EXTENSION_free(extension);
        throw std::bad_alloc{};
      }
    }
  }
  return gathered;
}

bool print_attributes(BIO* stream, const X509_REQ_INFO& info) {
  if (!write_text(stream, "        Attributes:\n")) return false;
  int printed = 0;
  for (int index = 0; index < sk_X509_ATTRIBUTE_num(info.attributes); ++index) {
    const X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(info.attributes, index);
    // The extensions asked for follow under a heading of their own.
    if (is_extension_request(attribute)) continue;
    if (!print_attribute(stream, attribute)) return false;
    ++printed;
  }

  const Owned<STACK_OF(X509_EXTENSION)> extensions = requested_extensions(info.attributes);
  const int count = sk_X509_EXTENSION_num(extensions.get());
  if (printed == 0 && count <= 0) return write_text(stream, "            (none)\n");
  if (count <= 0) return true;
  if (!write_text(stream, "            Requested Extensions:\n")) return false;
  for (int index = 0; index < count; ++index) {
    if (!X509_EXTENSION_print(stream, sk_X509_EXTENSION_value(extensions.get(), index), 16)) return false;
  }
  return true;
}

/// What `print` writes into a memory stream, or null with the queue as it was.
BUFFER* printed(const PKCS10* record, auto&& print) {
  const ErrorMark mark;
  if (record != nullptr && record->request) {
    const Owned<BIO> stream = memory_stream();
    if (print(stream.get(), *record->request)) return buffer_of(*stream).release();
  }
  mark.restore();
  return nullptr;
}

}  // namespace

int X509_REQ_print(BIO* stream, const X509_REQ* request) {
  if (stream == nullptr || request == nullptr || request->req_info == nullptr) return 0;
  const X509_REQ_INFO& info = *request->req_info;

  return write_text(stream, "Certificate Request:\n    Data:\n        Version: " +
                                version_text(info.version) + "\n        Subject: ") &&
         X509_NAME_print(stream, info.subject, 0) &&
         write_text(stream, "\n        Subject Public Key Info:\n            Public Key Algorithm: " +
                                algorithm_text(info.pubkey->algor) + "\n") &&
         print_key(stream, info.pubkey, 8) && print_attributes(stream, info) &&
         write_text(stream, "    Signature Algorithm: " + algorithm_text(request->sig_alg) +
                                "\n    Signature Value:" + signature_lines(request->signature, 8));
}

BUFFER* PKCS10_print_public_key(const PKCS10* record) {
  return printed(record, [](BIO* stream, const X509_REQ& request) {
    const X509_ALGOR* algorithm = X509_REQ_get_X509_PUBKEY(&request)->algor;
    return write_text(stream, "Subject Public Key Info:\n" + spaces(4) +
                                  "Public Key Algorithm: " + algorithm_text(algorithm) + "\n") &&
           print_key(stream, X509_REQ_get_X509_PUBKEY(&request), 0);
  });
}

BUFFER* PKCS10_print_signature(const PKCS10* record) {
  return printed(record, [](BIO* stream, const X509_REQ& request) {
    return write_text(stream, "Signature Algorithm: " + long_name_or(request.sig_alg->algorithm) +
                                  signature_lines(request.signature, 4));
  });
}

}  // namespace tarnwell
