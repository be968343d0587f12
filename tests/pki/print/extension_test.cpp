/*
 * Prints extensions through test methods registered for identifiers of digests, ciphers and key
 * algorithms. The methods fill one of the slots i2s, i2v and i2r, or none, so that each way of
 * showing a value is taken by itself. The extension function wraps a DER value, and printed
 * returns the result of a print function together with its text. The list of methods has to be
 * added before its identifiers are printed.
 */
#include "pki/print/extension.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/base/memory.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "pki/extensions/method.h"
#include "support/hex.h"

namespace tarnwell {

namespace {

// Methods of every shape, registered for identifiers that are no extensions. Their value is an OCTET STRING.

void* read_octets(void** /*slot*/, const uint8_t** in, long length) {
  // The slot is ignored and a new string returned each time, which free_octets releases through
  // ext_free.
  return ::d2i_ASN1_OCTET_STRING(nullptr, in, length);
}
void free_octets(void* value) { ::ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING*>(value)); }

char* as_string(const X509V3_EXT_METHOD*, void* value) {
  // Shows the first byte only: the value 0402abcd gives "octets ab".
  return allocate_text("octets " + to_hex(bytes_at(static_cast<ASN1_STRING*>(value)->data, 1)));
}

// The pairs cover a name with a value, a value alone and a name alone. X509V3_add_value creates
// the list when it is null, so the local pointer has to be returned and not assumed unchanged.
STACK_OF(CONF_VALUE) * three_pairs(const X509V3_EXT_METHOD*, void*, STACK_OF(CONF_VALUE) * list) {
  ::X509V3_add_value("a", "1", &list);
  ::X509V3_add_value(nullptr, "b", &list);
  ::X509V3_add_value("c", nullptr, &list);
  return list;
}

STACK_OF(CONF_VALUE) * no_pairs(const X509V3_EXT_METHOD*, void*, STACK_OF(CONF_VALUE) * list) {
  // An empty list and not null, so that the printer sees a success with nothing in it and writes
  // "<EMPTY>".
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

int raw_lines(const X509V3_EXT_METHOD*, void*, BIO* out, int indent) {
  // The "%*s" with an empty string writes `indent` blanks. The last line has no break.
  return ::BIO_printf(out, "%*sfirst\n%*ssecond", indent, "", indent, "") > 0;
}

// Writes before it fails, so the tests can show that this text does not reach the output.
int failing_lines(const X509V3_EXT_METHOD*, void*, BIO* out, int indent) {
  ::BIO_printf(out, "%*shalf", indent, "");
  return 0;
}

// Leaves the slots that show a value null; the function below fills one of them.
constexpr X509V3_EXT_METHOD shaped(Nid nid, ExtFlag flags = ExtFlag::none) {
  return {.ext_nid = nid, .ext_flags = flags, .ext_free = free_octets, .d2i = read_octets};
}

// The method is taken by value, so a changed copy is returned, and the table can be built at
// compile time.
constexpr X509V3_EXT_METHOD with(X509V3_EXT_METHOD method, auto member, auto slot) {
  method.*member = slot;
  return method;
}

// Each must outlive its registration.
constexpr X509V3_EXT_METHOD methods[] = {
    with(shaped(Nid::md2), &X509V3_EXT_METHOD::i2s, as_string),
    with(shaped(Nid::md5), &X509V3_EXT_METHOD::i2v, three_pairs),
    with(shaped(Nid::rc4, ExtFlag::multiline), &X509V3_EXT_METHOD::i2v, three_pairs),
    with(shaped(Nid::sha1, ExtFlag::multiline), &X509V3_EXT_METHOD::i2v, no_pairs),
    with(shaped(Nid::dsa), &X509V3_EXT_METHOD::i2r, raw_lines),
    with(shaped(Nid::ripemd160), &X509V3_EXT_METHOD::i2r, failing_lines),
    shaped(Nid::rsa),
    {.ext_nid = end_of_methods},
};

// `value` is the hexadecimal DER inside the extension and may be malformed on purpose. The
// extension copies the data, so the string can be freed on return.
Owned<X509_EXTENSION> extension(Nid nid, const std::string& value, bool critical = false) {
  const Bytes der = from_hex(value);
  const Owned<ASN1_STRING> data{::ASN1_OCTET_STRING_new()};
  ::ASN1_OCTET_STRING_set(data.get(), der.data(), static_cast<int>(der.size()));
  return Owned<X509_EXTENSION>{
      ::X509_EXTENSION_create_by_OBJ(nullptr, OBJ_nid2obj(nid).get(), critical ? 1 : 0, data.get())};
}

/// Of an identifier that nothing registers, with the value "Hi".
Owned<X509_EXTENSION> unknown() {
  return Owned<X509_EXTENSION>{::X509_EXTENSION_create_by_OBJ(
      nullptr, OBJ_txt2obj("1.2.3.4").get(), 0, make_asn1_string(V_ASN1_OCTET_STRING, bytes_of("Hi")).get())};
}

template <class Print>
std::pair<int, std::string> printed(Print print, const X509_EXTENSION* extension, int indent) {
  const Owned<BIO> stream = memory_stream();
  const int result = print(stream.get(), extension, indent);
  return {result, std::string{buffer_of(*stream)->text()}};
}

TEST(ExtensionPrint, TakesTheFirstSlotThatShowsTheValue) {
  // Both tests add the list, so each can run alone, and adding it again in one process has to
  // succeed too.
  ASSERT_EQ(X509V3_EXT_add_list(methods), 1);
  // 0400 is an empty OCTET STRING. 0500 is a NULL and 0402ab promises two bytes but holds one, so
  // read_octets fails on both.
  const std::tuple<Nid, std::string, std::pair<int, std::string>> cases[] = {
      {Nid::md2, "0402abcd", {1, "    octets ab"}},
      {Nid::md5, "0400", {1, "    a:1, b, c"}},
      {Nid::rc4, "0400", {1, "    a:1\n    b\n    c"}},
      {Nid::sha1, "0400", {1, "    <EMPTY>\n"}},
      {Nid::dsa, "0400", {1, "    first\n    second"}},
      // What fails, or cannot be read, writes nothing and is left to the caller.
      {Nid::ripemd160, "0400", {0, ""}},
      {Nid::rsa, "0400", {0, ""}},
      {Nid::md2, "0500", {0, ""}},
      {Nid::md2, "0402ab", {0, ""}},
  };
  for (const auto& [nid, value, expected] : cases) {
    EXPECT_EQ(printed(X509V3_EXT_print, extension(nid, value).get(), 4), expected) << OBJ_nid2sn(nid);
  }
  EXPECT_EQ(printed(X509V3_EXT_print, unknown().get(), 4), std::pair(0, std::string{}));
}

// The value is indented by four more than the name. Where the method fails, the whole DER is
// shown, header included: 04 03 41 0a 00 gives two dots, "A", a line break that is kept, and a
// dot.
TEST(ExtensionPrint, NamesTheExtensionAndShowsWhatNoMethodCanRaw) {
  ASSERT_EQ(X509V3_EXT_add_list(methods), 1);
  EXPECT_EQ(printed(X509_EXTENSION_print, extension(Nid::md5, "0400", true).get(), 2),
            std::pair(1, std::string{"  MD5: critical\n      a:1, b, c\n"}));
  // libcrypto's raw form: printable ASCII as it is, all else as '.'.
  EXPECT_EQ(printed(X509_EXTENSION_print, extension(Nid::ripemd160, "0403410a00").get(), 0),
            std::pair(1, std::string{"RIPEMD160: \n    ..A\n.\n"}));
  EXPECT_EQ(printed(X509_EXTENSION_print, unknown().get(), 0),
            std::pair(1, std::string{"1.2.3.4: \n    Hi\n"}));
  EXPECT_EQ(printed(X509_EXTENSION_print, nullptr, 0).first, 0);
}

}  // namespace
}  // namespace tarnwell
