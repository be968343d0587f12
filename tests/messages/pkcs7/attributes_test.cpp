/*
 * Checks how the attributes of a PKCS #7 SignerInfo are added, replaced, looked up and encoded.
 * Small helpers write the expected DER by hand as hexadecimal, and signer_with() decodes such DER,
 * so a test can start from lists with empty, doubled or wrongly typed values. The SignerAttributes
 * tests need nothing but these records; the fixture near the end signs a text with the openssl
 * tool once for its suite, and its tests compare readings and output with that tool. Refusals are
 * judged by the return value and by the library's error queue. take_errors() empties that queue,
 * so each check of it covers the calls since the one before.
 */
#include "messages/pkcs7/attributes.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/object/registry.h"
#include "messages/pkcs7/record.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// The hexadecimal is the bare contents for an OCTET STRING, but the whole encoding for
// V_ASN1_SEQUENCE, because an ASN1_TYPE keeps a SEQUENCE as its undivided DER. "3003020101" is
// thus one complete SEQUENCE that holds the INTEGER 1, with its own tag and length.
Owned<ASN1_STRING> string_of(int type, const std::string& hex) {
  return make_asn1_string(type, from_hex(hex));
}

/// The DER of one attribute of the list, in hexadecimal.
std::string attribute_at(const STACK_OF(X509_ATTRIBUTE) * list, int index) {
  // Encoding the whole attribute lets one comparison cover the OID, the SET around the values and
  // the tag of each value, not the value's bytes alone.
  return to_hex(der_of(::i2d_X509_ATTRIBUTE, sk_X509_ATTRIBUTE_value(list, index)));
}

/// RFC 5652, 5.3: Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues SET OF AttributeValue }
std::string attribute(Nid nid, const std::string& values) {
  // `values` is a run of complete encodings put one after another: data_type + data_type makes a
  // SET of two, and "" makes the empty SET 3100. The values are not sorted here, so a caller who
  // wants DER order must pass them in that order.
  return sequence(tlv("06", to_hex(oid_of(nid))) + tlv("31", values));
}

/// A SignerInfo read from DER whose signed attributes are `signed_attributes`, the contents of its [0].
Owned<PKCS7_SIGNER_INFO> signer_with(const std::string& signed_attributes) {
  // RFC 5652, 5.3, with an empty issuer, serial 1, SHA-256 and RSA.
  const std::string der =
      sequence(integer("01") + sequence(sequence("") + integer("01")) + sequence("0609608648016503040201") +
               tlv("a0", signed_attributes) + sequence("06092a864886f70d0101010500") + tlv("04", "5151"));
  // The DER is decoded rather than assembled through the add functions, so the attributes reach
  // the record in the order, number and types that the caller wrote, even where these break the
  // rules for the attribute.
  Owned<PKCS7_SIGNER_INFO> signer = decoded(d2i_PKCS7_SIGNER_INFO, der);
  // An EXPECT and not an ASSERT, as a function that returns a value cannot use the latter; a
  // failed decode is reported here together with the DER.
  EXPECT_TRUE(signer) << der;
  // The record has to encode to the bytes it came from. Tests that later compare encodings depend
  // on this starting point.
  EXPECT_EQ(encoded(i2d_PKCS7_SIGNER_INFO, signer.get()), der);
  return signer;
}

// A complete element with tag 06 and length 9, ready to be an attribute value or the contents of a
// SEQUENCE.
const std::string data_type = "06092a864886f70d010701";  // pkcs7-data
// Sixty-four digits "d" are 32 bytes of 0xdd, the length of a SHA-256 digest, so the element reads
// 0420dd...dd.
const std::string digest = tlv("04", std::string(64, 'd'));

// Follows one signer through both lists: replacing in the signed one, replacing and appending in
// the unsigned one, then copying both into a second signer.
TEST(SignerAttributes, ReplacingKeepsThePlaceAndMultipleOnesAreAppended) {
  const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
  // Starts with a content type that is wrong on purpose, so that the third call has something to
  // replace. release() gives up the test's ownership of the value, and nothing here frees it
  // afterwards.
  ASSERT_EQ(PKCS7_add_signed_attribute(signer.get(), Nid::content_type, V_ASN1_OBJECT,
                                       OBJ_nid2obj(Nid::pkcs7_signed).release()),
            1);
  // A second attribute behind the first makes the position visible: if replacing meant removing
  // and appending, the digest would move to index 0.
  ASSERT_EQ(PKCS7_add_signed_attribute(signer.get(), Nid::message_digest, V_ASN1_OCTET_STRING,
                                       string_of(V_ASN1_OCTET_STRING, std::string(64, 'd')).release()),
            1);
  // The same attribute again, with another value. The list must go from {signed, digest} to {data,
  // digest}, still two entries long.
  ASSERT_EQ(PKCS7_add_signed_attribute(signer.get(), Nid::content_type, V_ASN1_OBJECT,
                                       OBJ_nid2obj(Nid::pkcs7_data).release()),
            1);
  // Borrowed from the signer, which has to outlive every use of the list below, including the
  // comparison with the copies.
  const STACK_OF(X509_ATTRIBUTE)* signed_list = PKCS7_SIGNER_INFO_get0_signed_attributes(signer.get());
  ASSERT_EQ(sk_X509_ATTRIBUTE_num(signed_list), 2);
  EXPECT_EQ(attribute_at(signed_list, 0), attribute(Nid::content_type, data_type));
  EXPECT_EQ(attribute_at(signed_list, 1), attribute(Nid::message_digest, digest));

  // Unsigned: replaced by PKCS7_add_attribute, appended by PKCS7_add_attribute_mult.
  const std::string values[] = {"3003020101", "3003020102", "3003020103"};
  // Three countersignature values, distinguished by the last byte: 01 is added, 02 takes its
  // place, and 03 is appended by the _mult call. The lookup must therefore find 02 and 03, in that
  // order.
  PKCS7_add_attribute(signer.get(), Nid::countersignature, V_ASN1_SEQUENCE,
                      string_of(V_ASN1_SEQUENCE, values[0]).release());
  PKCS7_add_attribute(signer.get(), Nid::countersignature, V_ASN1_SEQUENCE,
                      string_of(V_ASN1_SEQUENCE, values[1]).release());
  PKCS7_add_attribute_mult(signer.get(), Nid::countersignature, V_ASN1_SEQUENCE,
                           string_of(V_ASN1_SEQUENCE, values[2]).release());
  // The plural getter returns one entry for each attribute of that type, which is how the appended
  // one can be told from a replacement.
  const std::vector<AttributeValue> found = PKCS7_get_attributes(signer.get(), Nid::countersignature);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(to_hex(found[0].sequence_der()), values[1]);
  EXPECT_EQ(to_hex(found[1].sequence_der()), values[2]);

  // Copies, in order; the source stays the caller's.
  const Owned<PKCS7_SIGNER_INFO> copy{PKCS7_SIGNER_INFO_new()};
  // Both setters take lists that belong to another signer. The first signer goes on using and
  // finally freeing its own.
  ASSERT_EQ(PKCS7_set_signed_attributes(copy.get(), signed_list), 1);
  ASSERT_EQ(PKCS7_set_attributes(copy.get(), PKCS7_SIGNER_INFO_get0_unsigned_attributes(signer.get())), 1);
  EXPECT_EQ(attribute_at(PKCS7_SIGNER_INFO_get0_signed_attributes(copy.get()), 0),
            attribute(Nid::content_type, data_type));
  EXPECT_EQ(sk_X509_ATTRIBUTE_num(PKCS7_SIGNER_INFO_get0_unsigned_attributes(copy.get())), 2);
  // Different addresses show that the attributes themselves were duplicated and not just the stack
  // that points to them; two owners of one attribute would free it twice.
  EXPECT_NE(sk_X509_ATTRIBUTE_value(PKCS7_SIGNER_INFO_get0_signed_attributes(copy.get()), 0),
            sk_X509_ATTRIBUTE_value(signed_list, 0));
  // What we build is sorted as DER sorts a SET OF (X.690, 11.6): the shorter contentType comes first.
  const std::string both = attribute(Nid::content_type, data_type) + attribute(Nid::message_digest, digest);
  // The encoding carries the tag 31 of a SET OF and not the a0 under which the list stands in the
  // SignerInfo; RFC 5652, 5.4 has the signature computed over this form. The order shows in the
  // first bytes: contentType has 24 bytes of contents and starts 3018, messageDigest has 47 and
  // starts 302f.
  EXPECT_EQ(to_hex(PKCS7_SIGNER_INFO_signed_attributes_der(copy.get())), tlv("31", both));

  // A missing signer is refused by the return value alone; the check below finds the error queue
  // still empty, unlike for the comment and time stamp functions tested further down.
  EXPECT_EQ(PKCS7_add_signed_attribute(nullptr, Nid::content_type, V_ASN1_OBJECT,
                                       OBJ_nid2obj(Nid::pkcs7_data).release()),
            0);
  EXPECT_EQ(PKCS7_set_attributes(nullptr, signed_list), 0);
  EXPECT_TRUE(take_errors().empty());
}

// Looks at attributes with two values and with none, and makes sure that searching them changes
// nothing in the signer.
TEST(SignerAttributes, SeveralValuesAreSeenJoinedAndTheSignerStillEncodesAsItCame) {
  // One attribute whose SET holds two SEQUENCEs, with the integers 1 and 7.
  const std::string two_values =
      attribute(Nid::signing_certificate_v2, std::string{"3003020101"} + "3003020107");
  // The empty SET stands before a proper attribute of the same type, so a search that skipped it
  // would find the later value 3000.
  const std::string empty = attribute(Nid::content_timestamp, "");
  const Owned<PKCS7_SIGNER_INFO> signer =
      signer_with(two_values + empty + attribute(Nid::content_timestamp, "3000"));
  // Kept to compare with after the lookup: a getter that stored its joined value back into the
  // attribute would change the encoding.
  const std::string before = encoded(i2d_PKCS7_SIGNER_INFO, signer.get());

  // Two values of one attribute come back as a single SEQUENCE value whose bytes are both
  // encodings in a row: 3003020101 and 3003020107 give 30030201013003020107. That is not one
  // well-formed SEQUENCE, so a caller who decodes it has to reckon with the second one.
  const AttributeValue joined = PKCS7_get_signed_attribute(signer.get(), Nid::signing_certificate_v2);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined.type(), V_ASN1_SEQUENCE);
  EXPECT_EQ(to_hex(joined.sequence_der()), "30030201013003020107");
  const STACK_OF(X509_ATTRIBUTE)* list = PKCS7_SIGNER_INFO_get0_signed_attributes(signer.get());
  // The attribute in the list still has its two separate values; the joined one exists only in
  // what the getter returned.
  EXPECT_EQ(::X509_ATTRIBUTE_count(sk_X509_ATTRIBUTE_value(list, 0)), 2);
  EXPECT_EQ(attribute_at(list, 0), two_values);
  EXPECT_EQ(encoded(i2d_PKCS7_SIGNER_INFO, signer.get()), before);
  // The received order is kept, although it is not the sorted one. The three attributes start with
  // 3019, 300f and 3011, so sorting would move the first to the end and give other bytes than
  // those that came.
  EXPECT_EQ(to_hex(PKCS7_SIGNER_INFO_signed_attributes_der(signer.get())),
            tlv("31", two_values + empty + attribute(Nid::content_timestamp, "3000")));

  // An attribute without values ends the search: the later one is not reached.
  EXPECT_FALSE(PKCS7_get_signed_attribute(signer.get(), Nid::content_timestamp));
  EXPECT_EQ(PKCS7_get_content_time_stamp(signer.get()), nullptr);
  // This attribute is not in the list at all. Absent and empty look the same to the caller, and
  // neither leaves an error.
  EXPECT_FALSE(PKCS7_get_signed_attribute(signer.get(), Nid::signature_comment));
  EXPECT_TRUE(take_errors().empty());
}

// RFC 5035, 3: SigningCertificateV2 ::= SEQUENCE { certs SEQUENCE OF ESSCertIDv2 }, here of one certHash; the
// attribute holds a single value, and two of them name no certificate (their joined view is read and freed).
TEST(SignerAttributes, SigningCertificateOfTwoValuesIsNone) {
  // From the outside in: the SigningCertificateV2, its certs, one ESSCertIDv2, and a certHash of
  // 32 bytes 0xcc. The hash algorithm is left out, which means the default, SHA-256.
  const std::string value = sequence(sequence(sequence(tlv("04", std::string(64, 'c')))));
  const Owned<PKCS7_SIGNER_INFO> one = signer_with(attribute(Nid::signing_certificate_v2, value));
  // The getter decodes a new record that the caller owns, unlike the borrowed pointers that the
  // attribute lists give.
  const Owned<SIGNING_CERT> read{PKCS7_get_signing_cert(one.get())};
  ASSERT_TRUE(read);
  EXPECT_EQ(sk_ESS_CERT_ID_num(read->certs.get()), 1);
  // The same well-formed value twice in one SET. Each would decode on its own, so only their
  // number makes the result null, and no error is left behind.
  const Owned<PKCS7_SIGNER_INFO> two = signer_with(attribute(Nid::signing_certificate_v2, value + value));
  EXPECT_EQ(PKCS7_get_signing_cert(two.get()), nullptr);
  EXPECT_TRUE(take_errors().empty());
}

// Pins down the three answers of PKCS7_content_type_from_attributes: no optional for a malformed
// attribute, an optional with a null pointer for an absent one, and the object otherwise.
// PKCS7_digest_from_attributes knows only a pointer or null, so there malformed and absent are the
// same.
TEST(SignerAttributes, ContentTypeAndDigestAreTakenOnlyOfTheirOwnType) {
  // RFC 5652, 11.1 and 11.2: each a single OBJECT IDENTIFIER or OCTET STRING.
  const struct {
    // The contents of the [0], as signer_with() takes them.
    std::string attributes;
    // True where the attribute is present but does not hold exactly one OBJECT IDENTIFIER; the
    // optional must then be empty.
    bool type_malformed;
    // False both for an absent attribute and for a malformed one; type_malformed separates the
    // two.
    bool has_type;
    // True only for a single OCTET STRING. The third case gives each attribute the other's value,
    // the fourth doubles the values and the fifth has empty SETs, and all three must find no
    // digest.
    bool has_digest;
  } cases[] = {
      {attribute(Nid::content_type, data_type) + attribute(Nid::message_digest, digest), false, true, true},
      {attribute(Nid::message_digest, digest), false, false, true},
      {attribute(Nid::content_type, digest) + attribute(Nid::message_digest, data_type), true, false, false},
      {attribute(Nid::content_type, data_type + data_type) + attribute(Nid::message_digest, digest + digest),
       true, false, false},
      {attribute(Nid::content_type, "") + attribute(Nid::message_digest, ""), true, false, false},
  };
  for (const auto& [attributes, type_malformed, has_type, has_digest] : cases) {
    const Owned<PKCS7_SIGNER_INFO> signer = signer_with(attributes);
    const STACK_OF(X509_ATTRIBUTE)* list = PKCS7_SIGNER_INFO_get0_signed_attributes(signer.get());
    const auto type = PKCS7_content_type_from_attributes(list);
    ASSERT_EQ(type.has_value(), !type_malformed) << attributes;
    // An empty optional cannot be dereferenced, so the malformed cases end their content type
    // checks here.
    if (type) {
      // Runs for the absent attribute too, where *type is null: the lookup of its Nid must then
      // not come out as pkcs7_data.
      EXPECT_EQ(OBJ_obj2nid(*type) == Nid::pkcs7_data, has_type) << attributes;
      EXPECT_EQ(*type != nullptr, has_type) << attributes;
    }
    const ASN1_OCTET_STRING* found = PKCS7_digest_from_attributes(list);
    EXPECT_EQ(found != nullptr, has_digest) << attributes;
    if (found) {
      EXPECT_EQ(to_hex(bytes_of(*found)), std::string(64, 'd'));
    }
  }
  // No list at all counts as a list without the attribute, hence null inside the optional and not
  // an empty optional.
  EXPECT_EQ(PKCS7_content_type_from_attributes(nullptr), std::optional<const ASN1_OBJECT*>{nullptr});
  EXPECT_TRUE(take_errors().empty());
}

// A comment is converted from CP1251 to the string type asked for when it is added, and read back
// only if it is a single value of a text type.
TEST(SignerAttributes, CommentIsTextOfTheTypeAskedAndAnythingElseIsNone) {
  // "Подпись" in CP1251.
  const char text[] = "\xcf\xee\xe4\xef\xe8\xf1\xfc";
  const struct {
    int type;
    // In bytes of the source text. Both 0 and -1 take it up to its terminating zero, and 3 takes
    // the first three letters.
    int length;
    // The seven letters become 14 bytes in UTF-8 and in BMPString alike: the first, cf in CP1251,
    // is d09f in the one and 041f in the other. For T61String the bytes stay as given, here
    // cfeee4.
    std::string value;
  } cases[] = {
      {V_ASN1_UTF8STRING, 0, tlv("0c", "d09fd0bed0b4d0bfd0b8d181d18c")},
      {V_ASN1_BMPSTRING, -1, tlv("1e", "041f043e0434043f04380441044c")},
      {V_ASN1_T61STRING, 3, tlv("14", "cfeee4")},
  };
  for (const auto& [type, length, value] : cases) {
    const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
    // An earlier comment of another type, so that the next call has to replace it; the count of 1
    // below would be 2 if it appended.
    ASSERT_EQ(PKCS7_add_signature_comment(signer.get(), "replaced", 0, V_ASN1_IA5STRING), 1);
    ASSERT_EQ(PKCS7_add_signature_comment(signer.get(), text, length, type), 1) << type;
    const STACK_OF(X509_ATTRIBUTE)* list = PKCS7_SIGNER_INFO_get0_signed_attributes(signer.get());
    ASSERT_EQ(sk_X509_ATTRIBUTE_num(list), 1);
    EXPECT_EQ(attribute_at(list, 0), attribute(Nid::signature_comment, value)) << type;
    const ASN1_STRING* comment = PKCS7_get_signature_comment(signer.get());
    ASSERT_NE(comment, nullptr);
    // The attribute holds the string under the type asked for, and the getter must return that
    // string without converting it back.
    EXPECT_EQ(::ASN1_STRING_type(comment), type);
  }

  // A SEQUENCE and an INTEGER are not text, and the last entry is two UTF8Strings, "A" and "B", in
  // one attribute. All three give null without an error.
  for (const std::string value : {"3000", "020101", "0c01410c0142"}) {
    const Owned<PKCS7_SIGNER_INFO> signer = signer_with(attribute(Nid::signature_comment, value));
    EXPECT_EQ(PKCS7_get_signature_comment(signer.get()), nullptr) << value;
  }
  EXPECT_TRUE(take_errors().empty());

  const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
  // Three refusals, checked together below: a type that is no text, a missing signer, and reading
  // from a missing signer. The first leaves two entries, the others one each.
  EXPECT_EQ(PKCS7_add_signature_comment(signer.get(), text, 0, V_ASN1_OCTET_STRING), 0);
  EXPECT_EQ(PKCS7_add_signature_comment(nullptr, text, 0, V_ASN1_UTF8STRING), 0);
  EXPECT_EQ(PKCS7_get_signature_comment(nullptr), nullptr);
  // The converter names the type it refuses first.
  EXPECT_EQ(take_errors(), (Errors{{11, 137, 12}, {33, 148, 12}, {33, 148, 12}, {33, 159, 12}}));
}

// Goes through the unsigned attributes that may occur several times and then the content time
// stamp, which may not. One signer is used throughout, so later steps build on what the earlier
// ones added.
TEST(SignerAttributes, TimeStampsAndCountersignaturesComeBackInTheirOrder) {
  const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
  // A signer without attributes is an ordinary case for the getters: null, and no error.
  EXPECT_EQ(PKCS7_get_time_stamp_tokens(signer.get()), nullptr);
  EXPECT_EQ(PKCS7_get_time_stamp_token(signer.get()), nullptr);
  EXPECT_EQ(PKCS7_get_counter_signatures(signer.get()), nullptr);
  EXPECT_TRUE(take_errors().empty());

  // Two different values that are whole SEQUENCEs: an OID alone, and an OID followed by a [0] with
  // an empty SEQUENCE. The setter has to accept both, so it does not ask for a complete time stamp
  // token.
  const Bytes first = from_hex(sequence(data_type));
  const Bytes second = from_hex(sequence(data_type + "a0023000"));
  // Added twice, kept twice: time stamp tokens are appended, while the content time stamps at the
  // end of this test replace each other.
  ASSERT_EQ(PKCS7_add_time_stamp_token(signer.get(), first.data(), std::ssize(first)), 1);
  ASSERT_EQ(PKCS7_add_time_stamp_token(signer.get(), second.data(), std::ssize(second)), 1);
  const Owned<Stack<BUFFER>> tokens{PKCS7_get_time_stamp_tokens(signer.get())};
  ASSERT_EQ(sk_BUFFER_num(tokens.get()), 2);
  EXPECT_EQ(to_hex(sk_BUFFER_value(tokens.get(), 0)->bytes()), to_hex(first));
  EXPECT_EQ(to_hex(sk_BUFFER_value(tokens.get(), 1)->bytes()), to_hex(second));
  // The singular getter picks the first token added, and returns a buffer that the caller frees.
  const Owned<BUFFER> token{PKCS7_get_time_stamp_token(signer.get())};
  EXPECT_EQ(to_hex(token->bytes()), to_hex(first));

  // A countersigner is any SignerInfo; a value that does not decode ends the list without an entry.
  const Owned<PKCS7_SIGNER_INFO> counter = signer_with(attribute(Nid::message_digest, digest));
  // Three countersignatures go in: a good one, the empty SEQUENCE 3000 that is no SignerInfo, and
  // a good one again. The list read back has length 1, since reading stops at the second and never
  // reaches the third.
  ASSERT_EQ(PKCS7_add_counter_signature(signer.get(), counter.get()), 1);
  PKCS7_add_attribute_mult(signer.get(), Nid::countersignature, V_ASN1_SEQUENCE,
                           string_of(V_ASN1_SEQUENCE, "3000").release());
  ASSERT_EQ(PKCS7_add_counter_signature(signer.get(), counter.get()), 1);
  const Owned<Stack<PKCS7_SIGNER_INFO>> counters{PKCS7_get_counter_signatures(signer.get())};
  ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(counters.get()), 1);
  EXPECT_EQ(encoded(i2d_PKCS7_SIGNER_INFO, sk_PKCS7_SIGNER_INFO_value(counters.get(), 0)),
            encoded(i2d_PKCS7_SIGNER_INFO, counter.get()));
  EXPECT_TRUE(take_errors().empty());

  // The value that a countersignature signs (RFC 5652, 11.4).
  const Owned<BUFFER> signature{PKCS7_get_signature_value(counter.get())};
  // 5151 is the contents of the signature OCTET STRING that signer_with() writes, without tag and
  // length.
  EXPECT_EQ(to_hex(signature->bytes()), "5151");
  // A new signer has no signature yet. The list of errors expected below has no entry for this
  // call, so a missing signature is null in silence.
  EXPECT_EQ(PKCS7_get_signature_value(signer.get()), nullptr);

  // Only whole SEQUENCEs are taken as tokens.
  const Bytes not_one[] = {from_hex("0400"), from_hex("30003000"), from_hex("3005")};
  for (const Bytes& bytes : not_one) {
    EXPECT_EQ(PKCS7_add_time_stamp_token(signer.get(), bytes.data(), std::ssize(bytes)), 0);
    EXPECT_EQ(PKCS7_add_content_time_stamp(signer.get(), bytes.data(), std::ssize(bytes)), 0);
  }
  // A null pointer with a length, then a missing countersigner, then each getter without a signer.
  // These seven calls leave one entry each.
  EXPECT_EQ(PKCS7_add_time_stamp_token(signer.get(), nullptr, 2), 0);
  EXPECT_EQ(PKCS7_add_counter_signature(signer.get(), nullptr), 0);
  EXPECT_EQ(PKCS7_get_time_stamp_token(nullptr), nullptr);
  EXPECT_EQ(PKCS7_get_time_stamp_tokens(nullptr), nullptr);
  EXPECT_EQ(PKCS7_get_counter_signatures(nullptr), nullptr);
  EXPECT_EQ(PKCS7_get_signature_value(nullptr), nullptr);
  EXPECT_EQ(PKCS7_get_content_time_stamp(nullptr), nullptr);
  // Thirteen entries in the order of the calls: a pair for each of the three bad values, from the
  // two add functions, and then the seven single ones.
  EXPECT_EQ(take_errors(), (Errors{{33, 151, 12},
                                   {33, 157, 12},
                                   {33, 151, 12},
                                   {33, 157, 12},
                                   {33, 151, 12},
                                   {33, 157, 12},
                                   {33, 151, 12},
                                   {33, 154, 12},
                                   {33, 152, 12},
                                   {33, 153, 12},
                                   {33, 155, 12},
                                   {33, 156, 12},
                                   {33, 158, 12}}));

  // The content time stamp is signed, and one replaces another.
  ASSERT_EQ(PKCS7_add_content_time_stamp(signer.get(), first.data(), std::ssize(first)), 1);
  // The second stamp takes the place of the first, so the signed list ends with one attribute, and
  // it holds the second value.
  ASSERT_EQ(PKCS7_add_content_time_stamp(signer.get(), second.data(), std::ssize(second)), 1);
  EXPECT_EQ(sk_X509_ATTRIBUTE_num(PKCS7_SIGNER_INFO_get0_signed_attributes(signer.get())), 1);
  const Owned<BUFFER> content_stamp{PKCS7_get_content_time_stamp(signer.get())};
  EXPECT_EQ(to_hex(content_stamp->bytes()), to_hex(second));
}

/// Messages signed by `openssl cms`, read here, and written back with attributes that we add.
class OpensslSignerAttributes : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because making an RSA key and starting the tool
  // is slow. The text, key and certificate files must exist before the signing commands name them.
  static void SetUpTestSuite() {
    directory = new ScratchDirectory;
    const ScratchDirectory& d = *directory;
    d.write("data", "Signed attributes, as the peer writes them.\n");
    output_of("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d / "key.pem" + " -out " +
              d / "cert.pem" + " -subj /CN=Tarnwell/O=Signers -days 2 2>/dev/null");
    // -nodetach keeps the text inside the message and -binary keeps its line ends as they are, so
    // the digest is that of the file's own bytes.
    const std::string sign = "openssl cms -sign -binary -nodetach -outform DER -in " + d / "data" +
                             " -signer " + d / "cert.pem" + " -inkey " + d / "key.pem";
    // Three messages over the same text and key: without a signing certificate attribute, with the
    // one for SHA-256, and with the older one that goes with SHA-1.
    plain = new std::string{output_of(sign + " -md sha256")};
    cades = new std::string{output_of(sign + " -md sha256 -cades")};
    cades_sha1 = new std::string{output_of(sign + " -md sha1 -cades")};
    certificate = new std::string{output_of("openssl x509 -outform DER -in " + d / "cert.pem")};
  }

  // The suite's objects are plain pointers made in SetUpTestSuite, so they are deleted here by
  // hand, once, after the last test.
  static void TearDownTestSuite() {
    delete directory;
    delete plain;
    delete cades;
    delete cades_sha1;
    delete certificate;
  }

  static Owned<PKCS7> read(const std::string& der) {
    // d2i moves the pointer it is given past what it read, hence a local copy and not the string's
    // own.
    const auto* in = reinterpret_cast<const uint8_t*>(der.data());
    return Owned<PKCS7>{d2i_PKCS7(nullptr, &in, std::ssize(der))};
  }

  // The first signer, borrowed from the message. The caller must keep the message alive as long as
  // it uses the result.
  static PKCS7_SIGNER_INFO* signer_of(const PKCS7* message) {
    return sk_PKCS7_SIGNER_INFO_value(PKCS7_get0_signed(message)->signer_info, 0);
  }

  static Owned<X509> our_certificate() {
    const auto* in = reinterpret_cast<const uint8_t*>(certificate->data());
    return Owned<X509>{d2i_X509(nullptr, &in, std::ssize(*certificate))};
  }

  // Feeds `der`, or any other bytes, to the command's input and returns its output. Error messages
  // are dropped, so a command that fails is noticed only because its output is not the expected
  // one.
  static std::string peer(const std::string& command, const std::string& der) {
    return output_of("openssl " + command + " 2>/dev/null", der);
  }

  /// What follows the ':' of the first line that names `name` after the first `after` in `print`.
  static std::string value_after(const std::string& print, const std::string& after,
                                 const std::string& name) {
    // The searches are nested from the inside out: `after`, then `name` from there, then the
    // colon. If one finds nothing, it hands npos to the next, which finds nothing either, and the
    // result is "". For a line "UTF8STRING:Tarnwell" the colon is at 10 and the line end at 19, so
    // 19 - 10 - 1 = 8 characters are taken.
    const size_t colon = print.find(':', print.find(name, print.find(after)));
    return colon == std::string::npos ? "" : print.substr(colon + 1, print.find('\n', colon) - colon - 1);
  }

  static inline ScratchDirectory* directory = nullptr;
  static inline std::string* plain = nullptr;
  static inline std::string* cades = nullptr;
  static inline std::string* cades_sha1 = nullptr;
  static inline std::string* certificate = nullptr;
};

TEST_F(OpensslSignerAttributes, ReadsThePeersSignedAttributes) {
  const Owned<PKCS7> message = read(*cades);
  ASSERT_TRUE(message);
  const PKCS7_SIGNER_INFO* signer = signer_of(message.get());
  const STACK_OF(X509_ATTRIBUTE)* list = PKCS7_SIGNER_INFO_get0_signed_attributes(signer);

  const auto type = PKCS7_content_type_from_attributes(list);
  // Both levels are checked: the optional says that the attribute is not malformed, the pointer
  // that it is there.
  ASSERT_TRUE(type && *type);
  EXPECT_EQ(OBJ_obj2nid(*type), Nid::pkcs7_data);
  const ASN1_OCTET_STRING* message_digest = PKCS7_digest_from_attributes(list);
  ASSERT_NE(message_digest, nullptr);
  const std::string data = content_of(*directory / "data");
  // The digest attribute covers the content alone, so hashing the file with the peer must give the
  // same bytes.
  EXPECT_EQ(text_of(bytes_of(*message_digest)), peer("dgst -sha256 -binary", data));

  // asn1parse shows the signingTime as "UTCTIME :YYMMDDhhmmssZ".
  const AttributeValue time = PKCS7_get_signed_attribute(signer, Nid::signing_time);
  ASSERT_EQ(time.type(), V_ASN1_UTCTIME);
  const std::string parsed = peer("asn1parse -inform DER", *cades);
  EXPECT_EQ(text_of(bytes_of(*time->value.utctime)), value_after(parsed, ":signingTime", "UTCTIME"));

  // RFC 5035: the peer leaves out SHA-256, the DEFAULT, and hashes the certificate's DER.
  const Owned<SIGNING_CERT> signing_certificate{PKCS7_get_signing_cert(signer)};
  ASSERT_TRUE(signing_certificate);
  ASSERT_EQ(sk_ESS_CERT_ID_num(signing_certificate->certs.get()), 1);
  const ESS_CERT_ID* id = sk_ESS_CERT_ID_value(signing_certificate->certs.get(), 0);
  // Null stands for the omitted default. A reader of this record must take it as SHA-256 and not
  // as an unknown algorithm.
  EXPECT_EQ(id->hashAlgorithm, nullptr);
  EXPECT_EQ(text_of(bytes_of(*id->certHash)), peer("dgst -sha256 -binary", *certificate));

  // RFC 2634's signingCertificate, which the peer writes for SHA-1.
  const Owned<PKCS7> old = read(*cades_sha1);
  // First makes sure that only the older attribute is present, so that the getter below must fall
  // back to it. It returns the same record type for both.
  ASSERT_FALSE(PKCS7_get_signed_attribute(signer_of(old.get()), Nid::signing_certificate_v2));
  const Owned<SIGNING_CERT> version_1{PKCS7_get_signing_cert(signer_of(old.get()))};
  ASSERT_TRUE(version_1);
  const ESS_CERT_ID* old_id = sk_ESS_CERT_ID_value(version_1->certs.get(), 0);
  EXPECT_EQ(text_of(bytes_of(*old_id->certHash)), peer("dgst -sha1 -binary", *certificate));

  // Without -cades there is none.
  EXPECT_EQ(PKCS7_get_signing_cert(signer_of(read(*plain).get())), nullptr);
  EXPECT_TRUE(take_errors().empty());
}

// Compares the attribute we write with the peer's, byte for byte, and then shows how the signer's
// digest algorithm decides the hash of the certificate.
TEST_F(OpensslSignerAttributes, SigningCertificateIsWrittenAsThePeerWritesIt) {
  const Owned<PKCS7> message = read(*cades);
  const PKCS7_SIGNER_INFO* peer_signer = signer_of(message.get());
  const Owned<X509> certificate_record = our_certificate();
  ASSERT_TRUE(certificate_record);

  // A new signer has no usable digest algorithm, so it gets a duplicate of the peer's before the
  // certificate is added; PKCS7_add_signing_cert takes its hash from there.
  const Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
  ::X509_ALGOR_free(std::exchange(signer->digest_alg, ::X509_ALGOR_dup(peer_signer->digest_alg)));
  ASSERT_EQ(PKCS7_add_signing_cert(signer.get(), certificate_record.get()), 1);
  // Equal bytes mean that we leave out the default SHA-256 as the peer does, and hash the same
  // DER.
  EXPECT_EQ(to_hex(PKCS7_get_signed_attribute(signer.get(), Nid::signing_certificate_v2).sequence_der()),
            to_hex(PKCS7_get_signed_attribute(peer_signer, Nid::signing_certificate_v2).sequence_der()));

  // A CryptoPro GOST R 34.11-94 signer names SHA-1 with NULL; a Streebog one its own digest, and its hash
  // in the standard order that the gost engine prints.
  const Bytes der{certificate->begin(), certificate->end()};
  const struct {
    // The digest algorithm of the signer, as a complete AlgorithmIdentifier.
    std::string digest;
    // What the attribute must name. In the last case SHA-256 carries an explicit NULL; the default
    // has no parameters, so it does not match and is written out.
    std::string hash_algorithm;
    std::string hash;
  } cases[] = {
      {"300a06062a85030202090500", "300906052b0e03021a0500", peer("dgst -sha1 -binary", *certificate)},
      {"300c06082a850307010102020500", "300c06082a850307010102020500",
       std::string{text_of(ask_gost_engine("dgst", "-md_gost12_256 -binary", der))}},
      {"300c06082a850307010102030500", "300c06082a850307010102030500",
       std::string{text_of(ask_gost_engine("dgst", "-md_gost12_512 -binary", der))}},
      {"300d06096086480165030402010500", "300d06096086480165030402010500",
       peer("dgst -sha256 -binary", *certificate)},
  };
  for (const auto& [digest_algorithm, hash_algorithm, hash] : cases) {
    const Owned<PKCS7_SIGNER_INFO> gost_signer{PKCS7_SIGNER_INFO_new()};
    ::X509_ALGOR_free(gost_signer->digest_alg);
    // The signer takes over the decoded algorithm. The old one was freed just before, since the
    // assignment to a plain pointer frees nothing.
    gost_signer->digest_alg = decoded(::d2i_X509_ALGOR, digest_algorithm).release();
    ASSERT_EQ(PKCS7_add_signing_cert(gost_signer.get(), certificate_record.get()), 1) << digest_algorithm;
    const Owned<SIGNING_CERT> read_back{PKCS7_get_signing_cert(gost_signer.get())};
    ASSERT_TRUE(read_back);
    const ESS_CERT_ID* id = sk_ESS_CERT_ID_value(read_back->certs.get(), 0);
    EXPECT_EQ(to_hex(der_of(::i2d_X509_ALGOR, id->hashAlgorithm)), hash_algorithm);
    EXPECT_EQ(text_of(bytes_of(*id->certHash)), hash) << digest_algorithm;
  }

  // Without a digest algorithm, without a certificate, and then a certificate hash without an
  // algorithm: each call fails and leaves one entry, in this order.
  const Owned<PKCS7_SIGNER_INFO> unknown{PKCS7_SIGNER_INFO_new()};
  EXPECT_EQ(PKCS7_add_signing_cert(unknown.get(), certificate_record.get()), 0);
  EXPECT_EQ(PKCS7_add_signing_cert(signer.get(), nullptr), 0);
  EXPECT_EQ(X509_get_digest(certificate_record.get(), nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{33, 150, 12}, {33, 150, 12}, {33, 149, 12}}));
}

// Sends our changes through the peer: unsigned attributes must leave the signature valid, and
// signed ones must be printed as we set them.
TEST_F(OpensslSignerAttributes, AttributesWeAddAreSeenByThePeer) {
  const ScratchDirectory& d = *directory;
  // -noverify leaves out the check of the signer's certificate chain; the signature itself is
  // still checked, and the content comes out only if it holds.
  const std::string verify = "cms -verify -binary -inform DER -noverify -CAfile " + d / "cert.pem";
  const Owned<PKCS7> message = read(*plain);
  PKCS7_SIGNER_INFO* signer = signer_of(message.get());
  // Unsigned ones leave the signature good: a time stamp (here the peer's own ContentInfo) and a
  // countersignature (here the signer itself).
  ASSERT_EQ(
      PKCS7_add_time_stamp_token(signer, reinterpret_cast<const uint8_t*>(cades->data()), std::ssize(*cades)),
      1);
  // An independent copy made by encoding and decoding, taken after the time stamp was added and
  // therefore including it. The signer is then not made a part of itself.
  const Owned<PKCS7_SIGNER_INFO> counter =
      decoded(d2i_PKCS7_SIGNER_INFO, encoded(i2d_PKCS7_SIGNER_INFO, signer));
  ASSERT_EQ(PKCS7_add_counter_signature(signer, counter.get()), 1);
  // The first call only measures, the second writes and moves `out` to the end. That is why `out`
  // is set again before the message is written a second time.
  std::string written(i2d_PKCS7(message.get(), nullptr), '\0');
  auto* out = reinterpret_cast<uint8_t*>(written.data());
  i2d_PKCS7(message.get(), &out);
  EXPECT_EQ(peer(verify, written), content_of(d / "data"));
  const std::string print = peer("cms -cmsout -print -inform DER", written);
  EXPECT_NE(print.find("object: id-smime-aa-timeStampToken"), std::string::npos) << print;
  EXPECT_NE(print.find("object: countersignature"), std::string::npos) << print;

  // Signed ones are there to be signed again; the peer prints them.
  ASSERT_EQ(PKCS7_add_signature_comment(signer, "Tarnwell", 0, V_ASN1_UTF8STRING), 1);
  ASSERT_EQ(PKCS7_add_content_time_stamp(signer, reinterpret_cast<const uint8_t*>(cades->data()),
                                         std::ssize(*cades)),
            1);
  written.assign(i2d_PKCS7(message.get(), nullptr), '\0');
  out = reinterpret_cast<uint8_t*>(written.data());
  i2d_PKCS7(message.get(), &out);
  // Printed and not verified: the signed attributes have changed since the signature was made, so
  // it no longer fits them.
  const std::string resigned = peer("cms -cmsout -print -inform DER", written);
  // Searched by the dotted number of the attribute, not by a name, and then by the string type on
  // a line after it.
  EXPECT_EQ(value_after(resigned, dotted_oid(OBJ_nid2obj(Nid::signature_comment).get()), "UTF8STRING"),
            "Tarnwell")
      << resigned;
  EXPECT_NE(resigned.find("object: id-smime-aa-ets-contentTimestamp"), std::string::npos) << resigned;
  EXPECT_TRUE(take_errors().empty());
}

}  // namespace
}  // namespace tarnwell
