/*
 * Checks the DER reading and writing of recipient records by decoding handmade hex, looking at the
 * members, and encoding the record again. The samples are built from shared string fragments, so
 * one change to a fragment reaches several tests. What is read should be written back unchanged,
 * including the variant that decides the tagging; the exceptions are the originator key, written
 * in one form only, and the extra SEQUENCE of the TLS blob, which is dropped.
 */
#include "messages/recipient/recipient_info.h"

#include <gtest/gtest.h>

#include "messages/recipient/key_transport.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// RFC 5652, 6.2; the algorithms of RFC 4490, 5.2 and RFC 4357, 10.
const std::string issuer_and_serial =
    sequence(sequence(tlv("31", sequence("0603550403" + tlv("0c", "54")))) + "020105");
const std::string esdh = "06062a8503020260";                // id-GostR3410-2001-CryptoPro-ESDH
const std::string key_wrap = sequence("06072a850302020d01"  // id-Gost28147-89-CryptoPro-KeyWrap
                                      + sequence("06072a850302021f01"));
const std::string agreement_algorithm = sequence(esdh + key_wrap);
// The BIT STRING holds 00 for no unused bits, then 04 40 and 64 bytes, since 128 hex digits make
// 64 bytes. That gives the 66 bytes expected after decoding.
const std::string originator_fields = sequence("06062a8503020213") + tlv("03", "00"
                                                                               "0440" +
                                                                                   std::string(128, 'a'));
const std::string ukm = tlv("04", "0102030405060708");
const std::string encrypted_key = sequence(issuer_and_serial + tlv("04", std::string(88, 'b')));

/// The members of a KeyAgreeRecipientInfo, the originator key in the form given.
std::string agreement(const std::string& originator_key) {
  // Gives the members without an outer tag, because the two forms wrap them differently. The
  // encrypted keys are a list, here with one entry.
  return "020103" + tlv("a0", originator_key) + tlv("a1", ukm) + agreement_algorithm +
         sequence(encrypted_key);
}

// In the current form the tag a1 replaces the SEQUENCE tag, both outside and on the originator
// key. In the legacy form the SEQUENCE stays inside a1 in both places, and that is how the reader
// tells them apart.
TEST(RecipientInfo, ReadsEachFormOfKeyAgreementAndWritesItBack) {
  const struct {
    std::string der;
    RecipientVariant variant;
  } cases[] = {
      {tlv("a1", agreement(tlv("a1", originator_fields))), RecipientVariant::current},
      {tlv("a1", sequence(agreement(tlv("a1", sequence(originator_fields))))), RecipientVariant::legacy},
  };
  for (const auto& [der, variant] : cases) {
    const Bytes input = from_hex(der);
    const Owned<PKCS7_RECIP_INFO> record = decoded(d2i_PKCS7_RECIP_INFO, der);
    ASSERT_TRUE(record) << der;
    EXPECT_EQ(to_hex(input), der);  // Nothing was written into the input.
    EXPECT_EQ(record->variant, variant);
    EXPECT_EQ(::ASN1_INTEGER_get(record->version.get()), 3);
    ASSERT_TRUE(record->originator);
    EXPECT_EQ(record->originator->public_key->length, 66);
    EXPECT_EQ(to_hex(bytes_at(record->ukm->data, record->ukm->length)), "0102030405060708");
    ASSERT_TRUE(record->key_enc_algor->wrap);
    // The nested wrap identifier takes the place of the parameters, so the generic member stays
    // null.
    EXPECT_FALSE(record->key_enc_algor->parameter);
    EXPECT_EQ(sk_PKCS7_RECIP_ENC_KEY_num(record->recipient_encrypted_keys.get()), 1);
    // The writer has to follow the variant noted while reading, or the legacy input would come
    // back in the current form.
    EXPECT_EQ(encoded(i2d_PKCS7_RECIP_INFO, record.get()), der);
  }
}

TEST(RecipientInfo, LeavesOutAnAbsentUkmAndAnEmptyKeyList) {
  const std::string der = tlv("a1", "020103" + tlv("a0", tlv("a1", originator_fields)) + agreement_algorithm);
  const Owned<PKCS7_RECIP_INFO> record = decoded(d2i_PKCS7_RECIP_INFO, der);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->ukm);
  // An empty list must be left out like a missing one, not written as 3000.
  record->recipient_encrypted_keys.reset(sk_PKCS7_RECIP_ENC_KEY_new_null());
  EXPECT_EQ(encoded(i2d_PKCS7_RECIP_INFO, record.get()), der);
  // Without an originator key the member stays, empty.
  record->originator.reset();
  // This encoder writes a plain SEQUENCE, not the a1 of the whole choice.
  EXPECT_EQ(encoded(i2d_PKCS7_KARI, record.get()), sequence("020103"
                                                            "a000" +
                                                            agreement_algorithm));
}

TEST(RecipientInfo, ReadsAKeyTransportAndThePseudoForm) {
  // A key transport begins with the plain SEQUENCE tag. Its algorithm carries NULL, which lands in
  // the generic parameter and not in a wrap.
  const std::string transport = sequence("020100" + issuer_and_serial +
                                         sequence("06062a8503020213"
                                                  "0500") +
                                         tlv("04", "c0ffee"));
  const Owned<PKCS7_RECIP_INFO> record = decoded(d2i_PKCS7_RECIP_INFO, transport);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->key_enc_algor->parameter);
  EXPECT_EQ(encoded(i2d_PKCS7_RECIP_INFO, record.get()), transport);

  // Differs from a real agreement in that the encrypted key is a single OCTET STRING, not a list.
  // It begins with a SEQUENCE like a key transport, so it has its own reader.
  const std::string pseudo = sequence("020103" + tlv("a0", tlv("a1", originator_fields)) +
                                      agreement_algorithm + tlv("04", "c0ffee"));
  const Owned<PKCS7_RECIP_INFO> inner = decoded(d2i_PKCS7_pseudo_KARI, pseudo);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->variant, RecipientVariant::pseudo);
  EXPECT_EQ(encoded(i2d_PKCS7_pseudo_KARI, inner.get()), pseudo);
}

TEST(RecipientInfo, ReadsTheOriginatorKeyInBothTagForms) {
  // Implicit and explicit tagging must both decode to the same key, which is then written as a
  // plain SEQUENCE.
  for (const std::string& der : {tlv("a1", originator_fields), tlv("a1", sequence(originator_fields))}) {
    const Owned<PKCS7_ORIGINATOR> originator = decoded(d2i_PKCS7_ORIGINATOR_OR_KEY, der);
    ASSERT_TRUE(originator) << der;
    EXPECT_EQ(encoded(i2d_PKCS7_ORIGINATOR, originator.get()), sequence(originator_fields));
  }
  // issuerAndSerialNumber and subjectKeyIdentifier [0] are not taken.
  EXPECT_FALSE(decoded(d2i_PKCS7_ORIGINATOR_OR_KEY, issuer_and_serial));
  EXPECT_FALSE(decoded(d2i_PKCS7_ORIGINATOR_OR_KEY, tlv("80", "01")));
}

TEST(RecipientInfo, RefusesTheOtherAlternatives) {
  // RFC 5652, 6.2: kekri [2], pwri [3], ori [4].
  for (const std::string tag : {"a2", "a3", "a4"}) {
    // Empties the queue, so that back() below belongs to this decoding.
    take_errors();
    EXPECT_FALSE(decoded(d2i_PKCS7_RECIP_INFO, tlv(tag, "020104")));
    EXPECT_EQ(take_errors().back(), (std::array{13, 151, 7}));
  }
  // A wrap algorithm is required where a key agreement names one.
  EXPECT_FALSE(decoded(d2i_X509_ALGOR_WRAP, sequence(esdh)));
  EXPECT_EQ(take_errors().back(), (std::array{13, 160, 4}));
}

TEST(GostKeyTransport, WritesTheTransportParametersUnderTheirImplicitTag) {
  // Two OCTET STRINGs, of 32 bytes and 4 bytes.
  const std::string session_key = sequence(tlv("04", std::string(64, '1')) + tlv("04", "01020304"));
  const Owned<PKCS7_CP_KEY_TRANSPORT> bare = decoded(d2i_PKCS7_CP_KEY_TRANSPORT, sequence(session_key));
  ASSERT_TRUE(bare);
  // Absent parameters stay null after reading, and the writer then leaves out the a0 member.
  EXPECT_EQ(bare->transport, nullptr);
  EXPECT_EQ(encoded(i2d_PKCS7_CP_KEY_TRANSPORT, bare.get()), sequence(session_key));

  const std::string parameters = "06072a850302021f01" + tlv("04", "0102030405060708");
  // The a0 tag stands in for the SEQUENCE tag, so the parameters are put in without a 30 header.
  const std::string with = sequence(session_key + tlv("a0", parameters));
  const Owned<PKCS7_CP_KEY_TRANSPORT> transport = decoded(d2i_PKCS7_CP_KEY_TRANSPORT, with);
  ASSERT_TRUE(transport);
  EXPECT_EQ(encoded(i2d_PKCS7_CP_KEY_TRANSPORT, transport.get()), with);

  // The TLS blob: one more SEQUENCE is read, and not written.
  const Owned<TLS_CP_KEY_TRANSPORT> blob = decoded(d2i_TLS_CP_KEY_TRANSPORT, sequence(with + "3000"));
  ASSERT_TRUE(blob);
  EXPECT_TRUE(blob->extra);
  EXPECT_EQ(encoded(i2d_TLS_CP_KEY_TRANSPORT, blob.get()), sequence(with));
  // A new key transport holds its parameters.
  const Owned<PKCS7_CP_KEY_TRANSPORT> made{PKCS7_CP_KEY_TRANSPORT_new()};
  // Unlike a decoded record without parameters, a newly made one starts with them allocated.
  EXPECT_NE(made->transport, nullptr);
}

}  // namespace
}  // namespace tarnwell
