/*
 * Checks the chains of `ATTRIBUTE` nodes and the two functions that split names and request
 * attributes into them. Most inputs are generated by the openssl command and decoded by libcrypto,
 * so the code under test reads encodings it did not make. `nodes_of` flattens a chain into tuples
 * that can be compared in one step, and `summary_of` does the same for extensions. The texts
 * depend on the output set that a `SymsetScope` puts in force, and tests end by comparing the
 * error queue, since a null chain can mean either failure or nothing to split.
 */
#include "frame/text/attribute.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "frame/asn1/string.h"
#include "frame/base/flags.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using namespace std::literals;

/// {NID, text, length, type} of a node.
using Node = std::tuple<int, std::string, int, int>;
using Nodes = std::vector<Node>;

// Copies the chain without taking it over; a null head gives an empty list.
Nodes nodes_of(const ATTRIBUTE* head) {
  Nodes nodes;
  for (; head != nullptr; head = head->next.get()) {
    // Each text, even an empty one, must be non-null and end in a zero byte just past its length.
    // A null text yields -1 and so fails the comparison.
    EXPECT_EQ(head->value.c_str() == nullptr ? -1 : head->value.data[head->value.length], 0);
    nodes.emplace_back(number_of(head->nid), head->value.text(), head->value.length, head->type);
  }
  return nodes;
}

Owned<X509_NAME> name_of(ByteView der) {
  // The decoder moves the pointer it is given, so it gets a copy.
  const uint8_t* in = der.data();
  Owned<X509_NAME> name{::d2i_X509_NAME(nullptr, &in, der.size())};
  // An `ASSERT` cannot be used in a function that returns a value, so a name that does not decode
  // is reported here and handed on as null.
  EXPECT_NE(name, nullptr);
  return name;
}

struct FreeAttributes {
  void operator()(STACK_OF(X509_ATTRIBUTE) * attributes) const {
    // Frees the attributes along with the list, unlike the deleter of `peer_attributes`, whose
    // list only borrows them.
    sk_X509_ATTRIBUTE_pop_free(attributes, ::X509_ATTRIBUTE_free);
  }
};
using Attributes = std::unique_ptr<STACK_OF(X509_ATTRIBUTE), FreeAttributes>;

/// The attributes of a generated SEQUENCE OF Attribute.
Attributes attributes_of(const std::string& description) {
  const Bytes der = ask_openssl_genconf(description);
  const uint8_t* in = der.data();
  STACK_OF(ASN1_TYPE)* items = ::d2i_ASN1_SEQUENCE_ANY(nullptr, &in, der.size());
  Attributes attributes{sk_X509_ATTRIBUTE_new_null()};
  for (int index = 0; index < sk_ASN1_TYPE_num(items); ++index) {
    // For a SEQUENCE, libcrypto keeps the whole encoding, tag and length included, so the bytes
    // can go straight to the attribute decoder.
    const ASN1_STRING* item = sk_ASN1_TYPE_value(items, index)->value.sequence;
    const uint8_t* at = item->data;
    X509_ATTRIBUTE* attribute = ::d2i_X509_ATTRIBUTE(nullptr, &at, item->length);
    EXPECT_NE(attribute, nullptr) << index;
    // The list takes the attribute over. One that does not decode is reported and left out, so the
    // list can be shorter than the description.
    if (attribute != nullptr) sk_X509_ATTRIBUTE_push(attributes.get(), attribute);
  }
  // The attributes were decoded into objects of their own and outlive these items.
  sk_ASN1_TYPE_pop_free(items, ::ASN1_TYPE_free);
  return attributes;
}

/// One attribute of the type, whose values the section "values" describes.
Attributes one_attribute(const std::string& type, const std::string& values) {
  std::string description = "asn1 = SEQUENCE:attributes\n[attributes]\n1 = SEQUENCE:attribute\n";
  description += "[attribute]\ntype = OID:" + type + "\nvalues = SET:values\n[values]\n";
  // The values come last, so they may open further sections of their own, as the case with
  // `[list]` does. An empty string describes an empty SET.
  description += values;
  return attributes_of(description);
}

/// Dotted OIDs and criticality.
std::vector<std::pair<std::string, bool>> summary_of(const STACK_OF(X509_EXTENSION) * extensions) {
  std::vector<std::pair<std::string, bool>> summary;
  // The count of a null list is -1, so the loop does not run and the summary is empty.
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, index);
    char oid[80];
    ::OBJ_obj2txt(oid, sizeof oid, ::X509_EXTENSION_get_object(extension), 1);
    summary.emplace_back(oid, ::X509_EXTENSION_get_critical(extension) != 0);
  }
  return summary;
}

struct FreeRequest {
  void operator()(X509_REQ* request) const { ::X509_REQ_free(request); }
};

/// A request made by openssl, with Cyrillic in its subject and its attributes, and two extensions.
const std::unique_ptr<X509_REQ, FreeRequest>& peer_request() {
  // Built on the first call and kept for the whole process, so openssl runs once and the tests
  // share one request. The key is thrown away and differs between runs, so no test may rely on it.
  static const std::unique_ptr<X509_REQ, FreeRequest> request = [] {
    const ScratchDirectory scratch;
    const std::string config = scratch.write("request.cnf", R"([req]
prompt = no
utf8 = yes
distinguished_name = subject
attributes = attributes
[subject]
C = RU
CN = Иван
[attributes]
challengePassword = пароль
unstructuredName = Acme
)");
    const std::string der = output_of(
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout /dev/null -outform DER"
        " -addext subjectAltName=DNS:a.example -addext basicConstraints=critical,CA:TRUE -config " +
        config);
    const auto* in = reinterpret_cast<const uint8_t*>(der.data());
    return std::unique_ptr<X509_REQ, FreeRequest>{::d2i_X509_REQ(nullptr, &in, der.size())};
  }();
  // Checked on every call, so each test that uses a request that could not be made reports it.
  EXPECT_NE(request, nullptr);
  return request;
}

/// The request's own attributes, in a list that does not own them.
std::unique_ptr<STACK_OF(X509_ATTRIBUTE), void (*)(STACK_OF(X509_ATTRIBUTE) *)> peer_attributes() {
  STACK_OF(X509_ATTRIBUTE)* attributes = sk_X509_ATTRIBUTE_new_null();
  for (int index = 0; index < ::X509_REQ_get_attr_count(peer_request().get()); ++index) {
    sk_X509_ATTRIBUTE_push(attributes, ::X509_REQ_get_attr(peer_request().get(), index));
  }
  // Frees the list alone. Freeing its elements as well would destroy attributes that the shared
  // request still owns and later tests read.
  return {attributes, [](STACK_OF(X509_ATTRIBUTE) * list) { sk_X509_ATTRIBUTE_free(list); }};
}

TEST(Chains, GrowAtTheirEnd) {
  ATTRIBUTE* head = nullptr;
  // With a null head the new node becomes the head; later calls leave the head alone and return
  // the node they append.
  ATTRIBUTE* first = ATTRIBUTE_add(&head, Nid::common_name, "one", V_ASN1_UTF8STRING);
  EXPECT_EQ(head, first);
  // The length counts bytes, so the text runs past the embedded zero and stops after "a\0b"; the
  // rest is dropped.
  ATTRIBUTE_add_ex(&head, Nid::surname, "a\0b and more", 3, V_ASN1_T61STRING);
  // A null text gives an empty node, whatever the length says: 5 becomes 0.
  ATTRIBUTE_add_ex(&head, Nid::undef, nullptr, 5, 0);
  // A length of -1 means up to the terminating zero, here 4.
  const ATTRIBUTE* fourth = ATTRIBUTE_add_ex(&head, Nid::title, "text", -1, V_ASN1_BMPSTRING);
  EXPECT_EQ(head, first);
  EXPECT_EQ(head->next->next->next.get(), fourth);
  EXPECT_EQ(nodes_of(head),
            (Nodes{{13, "one", 3, 12}, {100, "a\0b"s, 3, 20}, {0, "", 0, 0}, {106, "text", 4, 30}}));
  ATTRIBUTE_free(head);

  // Without a place for the head there is nothing to append to, so the call fails and leaves an
  // error.
  EXPECT_EQ(ATTRIBUTE_add(nullptr, Nid::common_name, "one", V_ASN1_UTF8STRING), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 101, 35}}));
}

TEST(Chains, AreFreedWholeHoweverLong) {
  // Freed node by node in turn, a chain this long would overflow the stack.
  Owned<ATTRIBUTE> head{ATTRIBUTE_new()};
  ATTRIBUTE* last = head.get();
  // Counting from 1 includes the head, which makes exactly a million nodes. Keeping the last node
  // at hand avoids walking the chain for each one.
  for (int count = 1; count < 1'000'000; ++count) {
    last->next.reset(ATTRIBUTE_new());
    last = last->next.get();
  }
  head.reset();

  const Owned<Stack<ATTRIBUTE>> chains{sk_ATTRIBUTE_new_null()};
  for (const char* text : {"a", "b"}) {
    ATTRIBUTE* chain = nullptr;
    ATTRIBUTE_add(&chain, Nid::common_name, text, V_ASN1_UTF8STRING);
    ATTRIBUTE_add(&chain, Nid::surname, text, V_ASN1_UTF8STRING);
    // Each chain is handed to the stack, and nothing else here frees it.
    sk_ATTRIBUTE_push(chains.get(), chain);
  }
  EXPECT_EQ(sk_ATTRIBUTE_num(chains.get()), 2);
}

TEST(NameSplit, GivesEachEntryInTheOutputSet) {
  const std::pair<Symset, std::string> cases[] = {
      {SYMSET_ANSI, "\xC8\xE2\xE0\xED"},
      {SYMSET_KOI8, "\xE9\xD7\xC1\xCE"},
      {SYMSET_OEM, "\x88\xA2\xA0\xAD"},
      {SYMSET_UTF8, "Иван"},
  };
  for (const auto& [set, ivan] : cases) {
    const SymsetScope sets{SYMSET_KOI8, set};
    const Owned<ATTRIBUTE> split{X509_NAME_split(::X509_REQ_get_subject_name(peer_request().get()))};
    // The length is that of the converted text, 4 bytes in the one-byte sets and 8 in UTF-8, while
    // the type remains that of the value in the request, 12 for a UTF8String.
    EXPECT_EQ(nodes_of(split.get()), (Nodes{{14, "RU", 2, 19}, {13, ivan, int(ivan.size()), 12}}));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(NameSplit, ReadsPostalAddressesUniversalStringsAndValuesThatAreNoText) {
  const Owned<X509_NAME> name = name_of(ask_openssl_genconf(R"(asn1 = SEQUENCE:name
[name]
1 = SET:postal
2 = SET:latin
3 = SET:cyrillic
4 = SET:empty
5 = SET:unknown
6 = SET:bits
7 = SET:bmp
8 = SET:t61
[postal]
1 = SEQUENCE:postal_entry
[postal_entry]
type = OID:postalAddress
value = SEQUENCE:lines
[lines]
1 = PRINTABLESTRING:Street 1
2 = FORMAT:UTF8,UTF8String:Город
[latin]
1 = SEQUENCE:latin_entry
[latin_entry]
type = OID:commonName
value = UNIVERSALSTRING:Ab
[cyrillic]
1 = SEQUENCE:cyrillic_entry
[cyrillic_entry]
type = OID:surname
value = FORMAT:UTF8,UNIVERSALSTRING:Иb
[empty]
1 = SEQUENCE:empty_entry
[empty_entry]
type = OID:organizationName
value = PRINTABLESTRING:
[unknown]
1 = SEQUENCE:unknown_entry
[unknown_entry]
type = OID:1.2.3.4
value = IA5STRING:x@y
[bits]
1 = SEQUENCE:bits_entry
[bits_entry]
type = OID:title
value = FORMAT:HEX,BITSTRING:0AFF
[bmp]
1 = SEQUENCE:bmp_entry
[bmp_entry]
type = OID:givenName
value = FORMAT:UTF8,BMPSTRING:Иван
[t61]
1 = SEQUENCE:t61_entry
[t61_entry]
type = OID:localityName
value = T61STRING:)"
                                                            "\xC8\xE2\xE0\xED\n"));
  // The input set is KOI8, yet the T61String bytes C8 E2 E0 ED must come out as "Иван", which is
  // how CP1251 reads them. The input set plays no part in splitting a name.
  const SymsetScope sets{SYMSET_KOI8, SYMSET_UTF8};
  const Owned<ATTRIBUTE> split{X509_NAME_split(name.get())};
  // The lines of the address run together without a separator: 8 bytes and 5 letters of 2 bytes
  // make 18. "Ab" fits one byte per character and becomes a PrintableString, type 19. "Иb" does
  // not, so it keeps type 28 and its 8 bytes are shown in hex, three characters each, 24 in all.
  // The BIT STRING is shown the same way, and an OID without a NID gives 0.
  EXPECT_EQ(nodes_of(split.get()), (Nodes{{222, "Street 1Город", 18, 12},
                                          {13, "Ab", 2, 19},
                                          {100, "00 00 04 18 00 00 00 62 ", 24, 28},
                                          {17, "", 0, 19},
                                          {0, "x@y", 3, 22},
                                          {106, "0A FF ", 6, 3},
                                          {99, "Иван", 8, 30},
                                          {15, "Иван", 8, 20}}));

  // The UniversalString was narrowed in a copy.
  const ASN1_STRING* latin = ::X509_NAME_ENTRY_get_data(::X509_NAME_get_entry(name.get(), 1));
  // Entry 1, counted from 0, still has four bytes per character, so splitting left the caller's
  // name as it was.
  EXPECT_EQ(latin->type, V_ASN1_UNIVERSALSTRING);
  EXPECT_EQ(to_hex(bytes_of(*latin)), "0000004100000062");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(NameSplit, FailsWholeForAValueWithoutAFormInTheOutputSet) {
  const Owned<X509_NAME> chinese = name_of(ask_openssl_genconf(R"(asn1 = SEQUENCE:name
[name]
1 = SET:country
2 = SET:common
[country]
1 = SEQUENCE:country_entry
[country_entry]
type = OID:countryName
value = PRINTABLESTRING:CN
[common]
1 = SEQUENCE:common_entry
[common_entry]
type = OID:commonName
value = FORMAT:UTF8,UTF8String:中
)"));
  const X509_NAME* peer = ::X509_REQ_get_subject_name(peer_request().get());
  // In the second case the country converts and the common name does not, so a chain already begun
  // is given up too. The character fails although the value and the output set are both UTF-8:
  // such a value is not simply copied.
  const std::tuple<const X509_NAME*, Symset, Errors> cases[] = {
      {peer, SYMSET_UNICODE, {{11, 117, 12}, {66, 109, 100}}},
      {chinese.get(), SYMSET_UTF8, {{11, 137, 12}, {11, 117, 12}, {66, 109, 100}}},
  };
  for (const auto& [name, set, errors] : cases) {
    const SymsetScope sets{SYMSET_KOI8, set};
    EXPECT_EQ(X509_NAME_split(name), nullptr);
    EXPECT_EQ(take_errors(), errors);
  }

  // What needs no conversion splits in UCS-2 too: an entry without data, and a value that is no text.
  const Owned<X509_NAME> unconverted = name_of(ask_openssl_genconf(R"(asn1 = SEQUENCE:name
[name]
1 = SET:empty
2 = SET:bits
[empty]
1 = SEQUENCE:empty_entry
[empty_entry]
type = OID:organizationName
value = UTF8String:
[bits]
1 = SEQUENCE:bits_entry
[bits_entry]
type = OID:title
value = FORMAT:HEX,BITSTRING:0AFF
)"));
  const SymsetScope sets{SYMSET_KOI8, SYMSET_UNICODE};
  const Owned<ATTRIBUTE> split{X509_NAME_split(unconverted.get())};
  EXPECT_EQ(nodes_of(split.get()), (Nodes{{17, "", 0, 12}, {106, "0A FF ", 6, 3}}));

  // An empty name and a null one give null without an error. Only the error queue tells this
  // result from a failure.
  const Owned<X509_NAME> empty{::X509_NAME_new()};
  EXPECT_EQ(X509_NAME_split(empty.get()), nullptr);
  EXPECT_EQ(X509_NAME_split(nullptr), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(AttributeSplit, GivesTextsAndHandsOutTheRequestedExtensions) {
  const SymsetScope sets{SYMSET_KOI8, SYMSET_UTF8};
  const auto attributes = peer_attributes();
  STACK_OF(X509_EXTENSION)* extensions = sk_X509_EXTENSION_new_null();  // Replaced, and freed.
  const Owned<ATTRIBUTE> split{X509_ATTRIBUTES_split(attributes.get(), &extensions)};
  // Taken over only after the call, which frees the list passed in and stores another. An owner of
  // the first list would free it a second time.
  const Owned<STACK_OF(X509_EXTENSION)> owned{extensions};
  // The request names challengePassword first, but DER sorts the members of a SET by their
  // encodings, and the shorter "Acme" attribute goes ahead. The attribute that carries the
  // extensions makes no node.
  EXPECT_EQ(nodes_of(split.get()), (Nodes{{49, "Acme", 4, 12}, {54, "пароль", 12, 12}}));
  EXPECT_EQ(summary_of(extensions),
            (std::vector<std::pair<std::string, bool>>{{"2.5.29.17", false}, {"2.5.29.19", true}}));

  // Without a place for them, the extensions are dropped.
  EXPECT_NE(Owned<ATTRIBUTE>{X509_ATTRIBUTES_split(attributes.get(), nullptr)}, nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(AttributeSplit, SkipsValuesThatAreNoStringsOrEmptyAndGathersAllExtensions) {
  // The attributes stand in a SEQUENCE, which keeps them in the order written; the expected nodes
  // and extensions rely on it.
  const Attributes attributes = attributes_of(R"(asn1 = SEQUENCE:attributes
[attributes]
1 = SEQUENCE:boolean
2 = SEQUENCE:null
3 = SEQUENCE:object
4 = SEQUENCE:empty
5 = SEQUENCE:integer
6 = SEQUENCE:sequence
7 = SEQUENCE:universal
8 = SEQUENCE:requested
9 = SEQUENCE:microsoft
10 = SEQUENCE:two
[boolean]
type = OID:challengePassword
values = SET:boolean_value
[boolean_value]
1 = BOOLEAN:TRUE
[null]
type = OID:unstructuredName
values = SET:null_value
[null_value]
1 = NULL
[object]
type = OID:1.2.3.4
values = SET:object_value
[object_value]
1 = OID:1.2.3.5
[empty]
type = OID:challengePassword
values = SET:empty_value
[empty_value]
1 = PRINTABLESTRING:
[integer]
type = OID:1.2.3.6
values = SET:integer_value
[integer_value]
1 = INTEGER:-5
[sequence]
type = OID:1.2.3.7
values = SET:sequence_value
[sequence_value]
1 = SEQUENCE:pair
[pair]
1 = INTEGER:1
2 = BOOLEAN:FALSE
[universal]
type = OID:unstructuredName
values = SET:universal_value
[universal_value]
1 = UNIVERSALSTRING:Ab
[requested]
type = OID:1.2.840.113549.1.9.14
values = SET:requested_value
[requested_value]
1 = SEQUENCE:key_usage
[key_usage]
1 = SEQUENCE:key_usage_extension
[key_usage_extension]
type = OID:keyUsage
critical = BOOLEAN:TRUE
value = FORMAT:HEX,OCTETSTRING:03020780
[microsoft]
type = OID:1.3.6.1.4.1.311.2.1.14
values = SET:microsoft_value
[microsoft_value]
1 = SEQUENCE:no_check
[no_check]
1 = SEQUENCE:no_check_extension
[no_check_extension]
type = OID:1.3.6.1.5.5.7.48.1.5
value = FORMAT:HEX,OCTETSTRING:0500
[two]
type = OID:challengePassword
values = SET:two_values
[two_values]
1 = PRINTABLESTRING:first
2 = PRINTABLESTRING:second
)");
  // `attributes_of` leaves out what does not decode, so the count shows that all ten cases are
  // really there.
  ASSERT_EQ(sk_X509_ATTRIBUTE_num(attributes.get()), 10);
  const SymsetScope sets{SYMSET_KOI8, SYMSET_UTF8};
  STACK_OF(X509_EXTENSION)* extensions = nullptr;
  const Owned<ATTRIBUTE> split{X509_ATTRIBUTES_split(attributes.get(), &extensions)};
  const Owned<STACK_OF(X509_EXTENSION)> owned{extensions};
  // The BOOLEAN, NULL, OBJECT IDENTIFIER and empty string leave no node. INTEGER -5 is shown by
  // its content byte FB, whereas the SEQUENCE is shown with its header, 8 bytes as 24 characters.
  // Of the two values in the last attribute only the first is used.
  EXPECT_EQ(nodes_of(split.get()), (Nodes{{0, "FB ", 3, 2},
                                          {0, "30 06 02 01 01 01 01 00 ", 24, 16},
                                          {49, "Ab", 2, 19},
                                          {54, "first", 5, 19}}));
  // Extensions under both attribute types end up in one list, in the order of the attributes.
  EXPECT_EQ(summary_of(extensions), (std::vector<std::pair<std::string, bool>>{
                                        {"2.5.29.15", true}, {"1.3.6.1.5.5.7.48.1.5", false}}));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(AttributeSplit, FailsWholeForAnEmptyValueSetOrExtensionsThatDoNotDecode) {
  // In turn: no value for a text, no value for extensions, an INTEGER in place of the list, a list
  // whose member is no extension, and a list wrapped in an OCTET STRING.
  const std::pair<std::string, std::string> cases[] = {
      {"challengePassword", ""},
      {"1.2.840.113549.1.9.14", ""},
      {"1.2.840.113549.1.9.14", "1 = INTEGER:1\n"},
      {"1.2.840.113549.1.9.14", "1 = SEQUENCE:list\n[list]\n1 = INTEGER:1\n"},
      {"1.3.6.1.4.1.311.2.1.14", "1 = FORMAT:HEX,OCTETSTRING:3000\n"},
  };
  for (const auto& [type, value] : cases) {
    SCOPED_TRACE(type);
    SCOPED_TRACE(value);
    const Attributes attributes = one_attribute(type, value);
    STACK_OF(X509_EXTENSION)* const untouched = sk_X509_EXTENSION_new_null();
    STACK_OF(X509_EXTENSION)* extensions = untouched;
    EXPECT_EQ(X509_ATTRIBUTES_split(attributes.get(), &extensions), nullptr);
    // On failure the caller's list is neither freed nor replaced, in contrast to success. It still
    // belongs to the caller, who frees it below.
    EXPECT_EQ(extensions, untouched);
    free_extensions(extensions);
    EXPECT_EQ(take_errors(), (Errors{{66, 110, 100}, {66, 110, 66}}));
  }
}

TEST(AttributeSplit, FailsWholeForAValueWithoutAFormInTheOutputSet) {
  const SymsetScope sets{SYMSET_KOI8, SYMSET_UNICODE};
  STACK_OF(X509_EXTENSION)* extensions = nullptr;
  // The request carries extensions that decode, but a text that cannot be converted fails the
  // whole split, and none are handed out.
  EXPECT_EQ(X509_ATTRIBUTES_split(peer_attributes().get(), &extensions), nullptr);
  EXPECT_EQ(extensions, nullptr);
  EXPECT_EQ(take_errors(), (Errors{{11, 117, 12}, {66, 110, 100}, {66, 110, 66}}));
}

TEST(AttributeSplit, GivesNothingForNoAttributes) {
  STACK_OF(X509_ATTRIBUTE)* empty = sk_X509_ATTRIBUTE_new_null();
  STACK_OF(X509_EXTENSION)* extensions = nullptr;
  // As with names, nothing to split gives null without an error, and the place for the extensions
  // is left as it was.
  EXPECT_EQ(X509_ATTRIBUTES_split(empty, &extensions), nullptr);
  EXPECT_EQ(X509_ATTRIBUTES_split(nullptr, &extensions), nullptr);
  EXPECT_EQ(extensions, nullptr);
  sk_X509_ATTRIBUTE_free(empty);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
