// libcrypto's own CRMF codec as the peer, for what both write alike: RFC 4211 with its standard tags. Its
// issuer, subject and validity are EXPLICIT, so these messages have none.
#include "pki/crmf/message.h"

#include <gtest/gtest.h>
#include <openssl/crmf.h>

#include "frame/object/registry.h"
#include "pki/crmf/crmf_samples.h"

namespace tarnwell {
namespace {

// Owns a message and its key and frees both. Copying is deleted, since a copy would free the same
// pointers again.
struct TheirMessage {
  TheirMessage() = default;
  TheirMessage(const TheirMessage&) = delete;
  TheirMessage& operator=(const TheirMessage&) = delete;
  ~TheirMessage() {
    ::OSSL_CRMF_MSG_free(message);
    ::EVP_PKEY_free(key);
  }

  // The key is random and new for each object, so the tests compare two encodings that share it,
  // never a fixed DER.
  OSSL_CRMF_MSG* message = ::OSSL_CRMF_MSG_new();
  ::EVP_PKEY* key = ::EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
};

constexpr int request_id = 7;
constexpr long serial = 0x1234;

/// certReqId, serialNumber, publicKey, one extension, an oldCertID control and utf8Pairs.
void fill(TheirMessage& theirs) {
  // ASSERT_EQ returns without a value when it fails, so this has to be a void function that fills
  // the caller's object.
  ASSERT_EQ(::OSSL_CRMF_MSG_set_certReqId(theirs.message, request_id), 1);
  const Owned<ASN1_STRING> number{integer_of(serial)};
  // The null arguments leave out subject and issuer. The template copies the number, which is used
  // again below.
  ASSERT_EQ(::OSSL_CRMF_CERTTEMPLATE_fill(::OSSL_CRMF_MSG_get0_tmpl(theirs.message), theirs.key, nullptr,
                                          nullptr, number.get()),
            1);
  // push0 takes the extension over, so it is not freed here.
  ASSERT_EQ(::OSSL_CRMF_MSG_push0_extension(theirs.message, read_hex(::d2i_X509_EXTENSION, ca_extension)), 1);

  OSSL_CRMF_CERTID* identifier = ::OSSL_CRMF_CERTID_gen(name_of("Tarnwell CA").get(), number.get());
  // set1 stores a copy, so the identifier is still ours and has to be freed.
  ASSERT_EQ(::OSSL_CRMF_MSG_set1_regCtrl_oldCertID(theirs.message, identifier), 1);
  ::OSSL_CRMF_CERTID_free(identifier);

  const Owned<ASN1_STRING> pairs{make_asn1_string(V_ASN1_UTF8STRING, bytes_of("version?1%"))};
  ASSERT_EQ(::OSSL_CRMF_MSG_set1_regInfo_utf8Pairs(theirs.message, pairs.get()), 1);
}

std::string their_der(const TheirMessage& theirs) { return der_hex(::i2d_OSSL_CRMF_MSG, theirs.message); }

/// The same message made here, field by field.
Owned<CRMF_CERT_REQ_MSG> our_message(const TheirMessage& theirs) {
  Owned<CRMF_CERT_REQ_MSG> message{CRMF_CERT_REQ_MSG_new()};
  ::ASN1_INTEGER_set(message->certReq->certReqId, request_id);
  CRMF_CERT_TEMPLATE& certificate_template = *message->certReq->certTemplate;
  certificate_template.serialNumber = integer_of(serial);
  // The key crosses over as its SubjectPublicKeyInfo in DER, so both messages carry the same
  // random key.
  certificate_template.publicKey = read_hex(d2i_X509_PUBKEY, der_hex(::i2d_PUBKEY, theirs.key));
  certificate_template.extensions = sk_X509_EXTENSION_new_null();
  sk_X509_EXTENSION_push(certificate_template.extensions, read_hex(::d2i_X509_EXTENSION, ca_extension));

  Owned<CRMF_CTRL_OLD_CERT> identifier{CRMF_CTRL_OLD_CERT_new()};
  ::GENERAL_NAME_set0_value(identifier->issuer, GEN_DIRNAME, name_of("Tarnwell CA").release());
  ::ASN1_INTEGER_set(identifier->serialNumber, serial);
  Owned<CRMF_CONTROL> control{CRMF_CONTROL_new()};
  control->type = OBJ_nid2obj(Nid::old_cert_id);
  control->meth = CRMF_CTRL_OLD_CERT_asn1_meth();
  // The control takes the identifier over from its owner; meth is set beside it to name the type
  // of the value.
  control->value = identifier.release();
  message->certReq->controls = sk_CRMF_CONTROL_new_null();
  message->certReq->controls->adopt(std::move(control));

  message->regInfo.reset(sk_ATTRIBUTE_TYPE_AND_VALUE_new_null());
  // The pair that fill sets, spelled as DER: its OID, then a UTF8String (tag 0c) with the same
  // text.
  message->regInfo->adopt(decoded(d2i_ATTRIBUTE_TYPE_AND_VALUE,
                                  sequence(tlv("06", "2b0601050507050201") + tlv("0c", text("version?1%")))));
  // Has to agree with the proof that the first test asks of libcrypto, or the two encodings would
  // differ.
  message->popo_kind = PopoKind::ra_verified;
  return message;
}

TEST(CrmfMessage, IsWrittenAsLibcryptoWritesIt) {
  TheirMessage theirs;
  fill(theirs);
  // This proof is a bare statement, so it needs neither key nor digest.
  ASSERT_EQ(::OSSL_CRMF_MSG_create_popo(OSSL_CRMF_POPO_RAVERIFIED, theirs.message, nullptr, nullptr, nullptr,
                                        nullptr),
            1);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, our_message(theirs).get()), their_der(theirs));
}

TEST(CrmfMessage, ReadsWhatLibcryptoWritesAndGivesItBackTheSame) {
  TheirMessage theirs;
  fill(theirs);
  // The signature covers the DER of certReq, so that must come back to the octet.
  ASSERT_EQ(::OSSL_CRMF_MSG_create_popo(OSSL_CRMF_POPO_SIGNATURE, theirs.message, theirs.key, ::EVP_sha256(),
                                        nullptr, nullptr),
            1);
  const Owned<CRMF_CERT_REQ_MSG> ours = decoded(d2i_CRMF_CERT_REQ_MSG, their_der(theirs));
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->popo_kind, PopoKind::signature);
  EXPECT_EQ(::ASN1_INTEGER_get(ours->certReq->certReqId), request_id);
  // Stops the test unless there is one control, because the next line reads the entry at index 0.
  ASSERT_EQ(sk_CRMF_CONTROL_num(ours->certReq->controls), 1);
  // The method shows that the control was recognised by its OID and read as an old certificate
  // identifier, not kept as something generic.
  EXPECT_EQ(sk_CRMF_CONTROL_value(ours->certReq->controls, 0)->meth, CRMF_CTRL_OLD_CERT_asn1_meth());

  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, ours.get()), their_der(theirs));
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
