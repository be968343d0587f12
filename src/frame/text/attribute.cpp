#include "frame/text/attribute.h"

#include <utility>

#include "frame/asn1/ber.h"
#include "frame/asn1/string.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/name.h"
#include "frame/text/value_text.h"

namespace tarnwell {
namespace {

/// A chain built in order without walking it.
struct Chain {
  Chain() = default;
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  void append(Owned<ATTRIBUTE> node) {
    *end = std::move(node);
    end = &(*end)->next;
  }

  Owned<ATTRIBUTE> head;
  Owned<ATTRIBUTE>* end = &head;
};

Owned<ATTRIBUTE> make_node(Nid nid, int type) {
  Owned<ATTRIBUTE> node{ATTRIBUTE_new()};
  node->nid = nid;
  node->type = type;
  node->value.resize(0);  // Gives the empty text its zero byte.
  return node;
}

/// X.520 lets a DirectoryString be a UniversalString. libcrypto narrows one whose characters are all Latin-1
/// to the type that its bytes allow, which are then read as those of that type. Others stay as they are.
void narrow(ASN1_STRING& string) { ::ASN1_UNIVERSALSTRING_to_string(&string); }

/// A node whose text is that of `strings` one after another, and whose type is the last one's.
Owned<ATTRIBUTE> joined_node(Nid nid, int type, const Stack<ASN1_STRING>& strings, Symset set) {
  Owned<ATTRIBUTE> node = make_node(nid, type);
  for (const ASN1_STRING* string : strings) {
    const Owned<BUFFER> text = value_text(string->type, bytes_of(*string), set);
    if (!text) return nullptr;
    node->value.append(text->bytes());
    node->type = string->type;
  }
  return node;
}

Owned<ATTRIBUTE> entry_node(const X509_NAME_ENTRY* entry, Symset set) {
  const ASN1_STRING& value = *::X509_NAME_ENTRY_get_data(entry);
  // Nothing to convert, so no set to refuse.
  if (value.length == 0) return make_node(OBJ_obj2nid(::X509_NAME_ENTRY_get_object(entry)), value.type);
  const Owned<Stack<ASN1_STRING>> strings = lines_of(entry);  // Copies.
  if (value.type == V_ASN1_UNIVERSALSTRING) narrow(*strings->items.front());
  return joined_node(OBJ_obj2nid(::X509_NAME_ENTRY_get_object(entry)), value.type, *strings, set);
}

/// The contents octets of a value that holds a string. libcrypto keeps a negative INTEGER or ENUMERATED as
/// its magnitude, which would show -5 as 05.
Bytes contents_of(const ASN1_TYPE& value) {
  const ASN1_STRING& string = *value.value.asn1_string;
  if (string.type != V_ASN1_NEG_INTEGER && string.type != V_ASN1_NEG_ENUMERATED) {
    return Bytes(bytes_of(string).begin(), bytes_of(string).end());
  }
  Bytes der(::i2d_ASN1_TYPE(&value, nullptr));
  uint8_t* out = der.data();
  ::i2d_ASN1_TYPE(&value, &out);
  const auto element = BerReader{der}.read();
  return element ? Bytes(element->contents.begin(), element->contents.end()) : Bytes{};
}

/// The value of an attribute, which holds a string with data.
Owned<ATTRIBUTE> value_node(Nid nid, const ASN1_TYPE& value, Symset set) {
  // The copy is typed by the universal tag, which libcrypto's negative numbers lack.
  const Owned<Stack<ASN1_STRING>> strings{sk_ASN1_STRING_new_null()};
  strings->adopt(make_asn1_string(value.type, contents_of(value)));
  narrow(*strings->items.front());
  return joined_node(nid, value.type, *strings, set);
}

/// In an ASN1_TYPE these are held as a number, as nothing and as an object, not as strings.
bool holds_string(const ASN1_TYPE& value) {
  return value.type != V_ASN1_BOOLEAN && value.type != V_ASN1_NULL && value.type != V_ASN1_OBJECT &&
         value.value.asn1_string != nullptr;
}

/// RFC 2985, 5.4.2: extensionRequest ATTRIBUTE ::= { WITH SYNTAX ExtensionRequest SINGLE VALUE TRUE }, and
/// ExtensionRequest ::= Extensions, a SEQUENCE OF Extension (RFC 5280, 4.1).
bool gather_extensions(Owned<STACK_OF(X509_EXTENSION)>& gathered, const ASN1_TYPE& value) {
  if (value.type != V_ASN1_SEQUENCE || value.value.sequence == nullptr) return false;
  const ByteView der = bytes_of(*value.value.sequence);
  const uint8_t* in = der.data();
  const LibcryptoErrorScope scope;
  Owned<STACK_OF(X509_EXTENSION)> decoded{::d2i_X509_EXTENSIONS(nullptr, &in, der.size())};
  if (!decoded || in != der.data() + der.size()) return false;

  if (!gathered) {
    gathered = std::move(decoded);
    return true;
  }
  while (X509_EXTENSION* extension = sk_X509_EXTENSION_shift(decoded.get())) {
    if (sk_X509_EXTENSION_push(gathered.get(), extension) == 0) {
      ::X509_EXTENSION_free(extension);
      throw std::bad_alloc{};
    }
  }
  return true;
}

}  // namespace

ATTRIBUTE::~ATTRIBUTE() {
  // Node by node: freeing the next node from each would run as deep as a hostile name is long.
  Owned<ATTRIBUTE> rest = std::move(next);
  while (rest) {
    Owned<ATTRIBUTE> after = std::move(rest->next);
    rest = std::move(after);
  }
}

ATTRIBUTE* ATTRIBUTE_new() { return new ATTRIBUTE; }

void ATTRIBUTE_free(ATTRIBUTE* head) { delete head; }

ATTRIBUTE* ATTRIBUTE_add_ex(ATTRIBUTE** head, Nid nid, const void* value, int length, int type) {
  const Failure fail{Lib::cadb, CadbFunction::ATTRIBUTE_add};
  if (head == nullptr) return fail(Reason::null_parameter);
  Owned<ATTRIBUTE> node = make_node(nid, type);
  if (value != nullptr) node->value.append(bytes_or_text_at(value, length));

  if (*head == nullptr) return *head = node.release();
  ATTRIBUTE* last = *head;
  while (last->next) last = last->next.get();
  last->next = std::move(node);
  return last->next.get();
}

ATTRIBUTE* ATTRIBUTE_add(ATTRIBUTE** head, Nid nid, const char* value, int type) {
  return ATTRIBUTE_add_ex(head, nid, value, -1, type);
}

ATTRIBUTE* X509_NAME_split(const X509_NAME* name) {
  const Failure fail{Lib::cadb, CadbFunction::X509_NAME_split};
  if (name == nullptr) return nullptr;
  const Symset set = X509_NAME_get_outsymset();

  Chain chain;
  for (int index = 0; index < ::X509_NAME_entry_count(name); ++index) {
    Owned<ATTRIBUTE> node = entry_node(::X509_NAME_get_entry(name, index), set);
    if (!node) return fail(CadbReason::error_add_attribute);
    chain.append(std::move(node));
  }
  return chain.head.release();
}

ATTRIBUTE* X509_ATTRIBUTES_split(const STACK_OF(X509_ATTRIBUTE) * attributes,
                                 STACK_OF(X509_EXTENSION) * *extensions) {
  const Failure fail{Lib::cadb, CadbFunction::X509_ATTRIBUTES_split};
  if (attributes == nullptr) return nullptr;
  const Symset set = X509_NAME_get_outsymset();

  Chain chain;
  Owned<STACK_OF(X509_EXTENSION)> requested;
  for (int index = 0; index < sk_X509_ATTRIBUTE_num(attributes); ++index) {
    X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, index);
    const Nid nid = OBJ_obj2nid(::X509_ATTRIBUTE_get0_object(attribute));
    const ASN1_TYPE* value = ::X509_ATTRIBUTE_get0_type(attribute, 0);
    if (value == nullptr) return fail(CadbReason::error_add_attribute, Lib::cadb);

    if (nid == Nid::extension_request || nid == Nid::ms_extension_request) {
      if (!gather_extensions(requested, *value)) return fail(CadbReason::error_add_attribute, Lib::cadb);
    } else if (holds_string(*value) && value->value.asn1_string->length > 0) {
      Owned<ATTRIBUTE> node = value_node(nid, *value, set);
      if (!node) return fail(CadbReason::error_add_attribute, Lib::cadb);
      chain.append(std::move(node));
    }
  }

  if (requested && extensions != nullptr) {
    const Owned<STACK_OF(X509_EXTENSION)> earlier{std::exchange(*extensions, requested.release())};
  }
  return chain.head.release();
}

}  // namespace tarnwell
