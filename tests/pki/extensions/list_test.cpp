/*
 * Fills extension lists through the typed push functions and issues them to certificates,
 * requests, CRMF templates, CRLs and CRL entries, then reads the result back from the subject. A
 * list is a reusable template: identifiers left open in it are computed for each subject through
 * an X509V3_CTX, which must be set up before the add call. The last tests go the other way and
 * parse extensions into a list, where an entry holds either a decoded value or the raw bytes.
 */
#include "pki/extensions/list.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/object/registry.h"
#include "pki/extensions/authority_keyid.h"
#include "pki/extensions/openssl_keys.h"
#include "pki/x509/crl.h"
#include "pki/x509/request.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/known_answers.h"

namespace tarnwell {

namespace {

// The value is the hexadecimal DER that goes inside the extension's OCTET STRING. The object and
// the string made here are released on return, which is fine because X509_EXTENSION_create_by_OBJ
// takes copies of both.
Owned<X509_EXTENSION> extension(const char* oid, bool critical, const std::string& value) {
  const Bytes der = from_hex(value);
  const Owned<ASN1_OCTET_STRING> data = make_asn1_string(V_ASN1_OCTET_STRING, der);
  return Owned<X509_EXTENSION>{
      ::X509_EXTENSION_create_by_OBJ(nullptr, OBJ_txt2obj(oid).get(), critical ? 1 : 0, data.get())};
}

std::string der_of_extension(const X509_EXTENSION* extension) {
  // Given a null pointer, the encoder allocates the buffer, which has to be released with
  // OPENSSL_free after the copy to hexadecimal. A negative length, its sign of failure, becomes an
  // empty string instead of a huge size.
  uint8_t* der = nullptr;
  const int length = ::i2d_X509_EXTENSION(extension, &der);
  std::string hex = to_hex(ByteView{der, static_cast<size_t>(std::max(length, 0))});
  ::OPENSSL_free(der);
  return hex;
}

/// The DER value of the extension with the NID, in hexadecimal; "none" when there is none.
std::string value_of(const STACK_OF(X509_EXTENSION) * extensions, Nid nid) {
  const X509_EXTENSION* found = X509_EXTENSION_get_by_nid(extensions, nid);
  if (found == nullptr) return "none";
  // The cast is needed because the getter takes a non-const extension; the data is only read here.
  return to_hex(bytes_of(*::X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(found))));
}

Owned<X509_PUBKEY> key_of(const PeerCertificate& peer) {
  // The decoder advances the pointer it is given, so it works on a copy. Each call parses a new
  // key, which lets callers release it into a subject.
  const uint8_t* next = peer.key_info.data();
  return Owned<X509_PUBKEY>{d2i_X509_PUBKEY(nullptr, &next, std::ssize(peer.key_info))};
}

/// A certificate to be issued, whose subject holds the peer's key.
Owned<X509> certificate_for(const PeerCertificate& peer) {
  Owned<X509> certificate{X509_new()};
  // The key that came with the new certificate is freed before its pointer is overwritten, and
  // release() passes the new one to the certificate, which frees it from then on.
  X509_PUBKEY_free(certificate->cert_info->key);
  certificate->cert_info->key = key_of(peer).release();
  // The key was put in directly, not through a setter, so the certificate has to be marked as
  // changed by hand.
  X509_set_modified(certificate.get());
  return certificate;
}

/// The subjectKeyIdentifier that the list issues to a subject of the kind with the peer's key.
std::string issued_key_id(const V3EXTS* list, ExtSubject kind, const PeerCertificate& peer) {
  // The context names the subject in the argument that belongs to its kind, and the others stay
  // null. The arguments after the context are issuer, certificate, request, CRL, template, flags
  // and kind. Each branch returns a string, so the subject may be freed on the way out.
  X509V3_CTX context;
  switch (kind) {
    case ExtSubject::certificate: {
      const Owned<X509> certificate = certificate_for(peer);
      X509V3_set_ctx(&context, nullptr, certificate.get(), nullptr, nullptr, nullptr, 0, kind);
      EXPECT_EQ(V3EXT_X509_add_exts(list, &context, certificate.get()), 1);
      return value_of(X509_get0_extensions(certificate.get()), Nid::subject_key_identifier);
    }
    case ExtSubject::request: {
      const Owned<X509_REQ> request{X509_REQ_new()};
      X509_PUBKEY_free(request->req_info->pubkey);
      request->req_info->pubkey = key_of(peer).release();
      X509V3_set_ctx(&context, nullptr, nullptr, request.get(), nullptr, nullptr, 0, kind);
      EXPECT_EQ(V3EXT_X509_REQ_add_exts(list, &context, request.get()), 1);
      return value_of(request->req_info->extensions, Nid::subject_key_identifier);
    }
    case ExtSubject::crmf_template: {
      const Owned<CRMF_CERT_TEMPLATE> requested{CRMF_CERT_TEMPLATE_new()};
      requested->publicKey = key_of(peer).release();
      X509V3_set_ctx(&context, nullptr, nullptr, nullptr, nullptr, requested.get(), 0, kind);
      EXPECT_EQ(V3EXT_CRMF_add_exts(list, &context, requested.get()), 1);
      return value_of(requested->extensions, Nid::subject_key_identifier);
    }
  }
  // Reached only with a value outside the cases above; the text is no hexadecimal, so the caller's
  // comparison fails.
  return "no such kind";
}

/// A list of a subjectKeyIdentifier, to be computed by `method`, and a keyUsage.
Owned<V3EXTS> key_id_list(KeyIdMethod method) {
  Owned<V3EXTS> list{V3EXTS_new()};
  // Both values are raw pointers because a successful push takes them over. The octet string stays
  // empty, which marks the identifier as one to compute at issue.
  ASN1_OCTET_STRING* key_id = ::ASN1_OCTET_STRING_new();
  ASN1_BIT_STRING* usage = ::ASN1_BIT_STRING_new();
  EXPECT_EQ(::ASN1_BIT_STRING_set_bit(usage, 0, 1), 1);
  // The order is relied on below: the key identifier becomes entry 0 and the key usage entry 1.
  // The argument after the list is the critical flag, so only the key usage is critical.
  EXPECT_EQ(V3EXT_SUBJECT_KEYID_push(list.get(), 0, &key_id, method), 1);
  EXPECT_EQ(V3EXT_KEY_USAGE_push(list.get(), 1, &usage), 1);
  return list;
}

TEST(ExtensionList, TakesOneValueAnExtensionAndLeavesARefusedOneWithTheCaller) {
  const Owned<V3EXTS> list = key_id_list(KeyIdMethod::sha1);
  Owned<ASN1_BIT_STRING> second{::ASN1_BIT_STRING_new()};
  // The push gets the address of a second pointer, while the owner keeps the first. Comparing the
  // two afterwards shows whether a refusal left the value with the caller, who must still free it.
  ASN1_BIT_STRING* offered = second.get();
  EXPECT_EQ(V3EXT_KEY_USAGE_push(list.get(), 0, &offered), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 138, 144}, {34, 138, 11}}));
  EXPECT_EQ(offered, second.get());

  void* value = second.get();
  EXPECT_EQ(V3EXT_push(list.get(), Nid::rsa, 0, &value, 0), 0);  // No method could free or encode it.
  EXPECT_EQ(value, second.get());
  // A null value and a null list are refused with the same single error as an extension without a
  // method.
  void* none = nullptr;
  EXPECT_EQ(V3EXT_push(list.get(), Nid::netscape_comment, 0, &none, 0), 0);
  EXPECT_EQ(V3EXT_push(nullptr, Nid::netscape_comment, 0, &value, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 138, 11}, {34, 138, 11}, {34, 138, 11}}));

  // None of the refused pushes may have changed the list. The lookup gives an index, here 1 for
  // the second entry, and -1 when there is no such extension or no list.
  EXPECT_EQ(sk_V3EXT_num(list.get()), 2);
  EXPECT_EQ(V3EXT_get_ext_by_NID(list.get(), Nid::key_usage), 1);
  EXPECT_EQ(V3EXT_get_v3ext_by_NID(list.get(), Nid::key_usage)->critical, 1);
  EXPECT_EQ(V3EXT_get_ext_by_NID(list.get(), Nid::basic_constraints), -1);
  EXPECT_EQ(V3EXT_get_ext_by_NID(nullptr, Nid::key_usage), -1);
}

/// The NID under which the wrapper pushes a new value of the extension `nid`; -1 when it refuses it.
template <class T>
int pushed_nid(int (*push)(V3EXTS*, int, T**), int nid) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(Nid{nid});
  if (method == nullptr) return -2;
  const Owned<V3EXTS> list{V3EXTS_new()};
  // The method's own constructor makes the value as an untyped pointer, and T comes from the
  // wrapper's signature.
  T* value = static_cast<T*>(method->ext_new());
  if (push(list.get(), 0, &value) == 0) {
    // After a refusal the value is still ours, so the method that made it frees it.
    method->ext_free(value);
    return -1;
  }
  return value == nullptr ? number_of(sk_V3EXT_value(list.get(), 0)->nid) : -1;
}

TEST(ExtensionList, PushesEachTypedValueUnderItsExtension) {
  // The number given to pushed_nid picks the method that builds the value; the second is the NID
  // expected in the list. A wrapper that files its value under another extension returns that
  // extension's NID and fails the comparison.
  const std::pair<int, int> pushed[] = {
      {pushed_nid(V3EXT_AUTHORITY_KEYID_push, 90), 90},
      {pushed_nid(V3EXT_MDPREI_REG_CERT_REFERENCE_push, 304), 304},
      {pushed_nid(V3EXT_VALIDATA_PREV_CERT_REFERENCE_push, 306), 306},
      {pushed_nid(V3EXT_KEY_USAGE_push, 83), 83},
      {pushed_nid(V3EXT_PKEY_USAGE_PERIOD_push, 84), 84},
      {pushed_nid(V3EXT_CERT_POLICIES_push, 89), 89},
      {pushed_nid(V3EXT_POLICY_MAPPINGS_push, 202), 202},
      {pushed_nid(V3EXT_SUBJECT_ALT_NAME_push, 85), 85},
      {pushed_nid(V3EXT_ISSUER_ALT_NAME_push, 86), 86},
      {pushed_nid(V3EXT_SUBJECT_DIRECTORY_ATTRIBUTES_push, 220), 220},
      {pushed_nid(V3EXT_BASIC_CONSTRAINTS_push, 87), 87},
      {pushed_nid(V3EXT_NAME_CONSTRAINTS_push, 204), 204},
      {pushed_nid(V3EXT_POLICY_CONSTRAINTS_push, 203), 203},
      {pushed_nid(V3EXT_EXTENDED_KEY_USAGE_push, 126), 126},
      {pushed_nid(V3EXT_CRL_DIST_POINTS_push, 103), 103},
      {pushed_nid(V3EXT_INHIBIT_ANY_POLICY_push, 200), 200},
      {pushed_nid(V3EXT_BIOMETRIC_INFO_push, 340), 340},
      {pushed_nid(V3EXT_SUBJECT_SIGN_TOOL_push, 343), 343},
      {pushed_nid(V3EXT_OCSP_NOCHECK_push, 418), 418},
      {pushed_nid(V3EXT_FRESHEST_CRL_push, 201), 201},
      {pushed_nid(V3EXT_AUTHORITY_INFO_ACCESS_push, 206), 206},
      {pushed_nid(V3EXT_SUBJECT_INFO_ACCESS_push, 207), 207},
      {pushed_nid(V3EXT_CRL_NUMBER_push, 88), 88},
      {pushed_nid(V3EXT_DELTA_CRL_INDICATOR_push, 140), 140},
      {pushed_nid(V3EXT_ISSUING_DIST_POINT_push, 213), 213},
      {pushed_nid(V3EXT_REASON_CODE_push, 141), 141},
      {pushed_nid(V3EXT_HOLD_INSTRUCTION_CODE_push, 214), 214},
      {pushed_nid(V3EXT_INVALIDITY_DATE_push, 142), 142},
      {pushed_nid(V3EXT_CERTIFICATE_ISSUER_push, 215), 215},
      {pushed_nid(V3EXT_NETSCAPE_BASE_URL_push, 72), 72},
      {pushed_nid(V3EXT_NETSCAPE_REVOCATION_URL_push, 73), 73},
      {pushed_nid(V3EXT_NETSCAPE_CA_REVOCATION_URL_push, 74), 74},
      {pushed_nid(V3EXT_NETSCAPE_CERT_RENEWAL_URL_push, 75), 75},
      {pushed_nid(V3EXT_NETSCAPE_CA_POLICY_URL_push, 76), 76},
      {pushed_nid(V3EXT_NETSCAPE_SSL_SERVER_NAME_push, 77), 77},
      {pushed_nid(V3EXT_NETSCAPE_COMMENT_push, 78), 78},
      {pushed_nid(V3EXT_NETSCAPE_CERT_TYPE_push, 71), 71},
      {pushed_nid(V3EXT_ISSUER_SIGN_TOOL_push, 344), 344},
      {pushed_nid(V3EXT_MICROSOFT_ENROLL_CERTTYPE_push, 421), 421},
  };
  for (const auto& [nid, expected] : pushed) EXPECT_EQ(nid, expected);
}

TEST(ExtensionList, IssuesOneListToManySubjectsWithAnIdentifierEach) {
  const PeerCertificate peers[] = {issued_by_openssl(openssl_key_kinds[0]),
                                   issued_by_openssl(openssl_key_kinds[2])};
  const Owned<V3EXTS> list = key_id_list(KeyIdMethod::sha1);
  for (const ExtSubject kind : {ExtSubject::certificate, ExtSubject::request, ExtSubject::crmf_template}) {
    SCOPED_TRACE(static_cast<int>(kind));
    for (const PeerCertificate& peer : peers) {
      // The same list is issued six times, to two keys for each of three kinds. An identifier
      // computed for one subject and kept in the list would turn up in the next one, whose key
      // differs.
      EXPECT_EQ(issued_key_id(list.get(), kind, peer), tlv("04", to_hex(peer.key_id)));
    }
  }
  // The list's own value is never completed.
  const V3EXT* entry = V3EXT_get_v3ext_by_NID(list.get(), Nid::subject_key_identifier);
  // A length of 0 means the entry is still open, ready for another subject.
  EXPECT_EQ(static_cast<const ASN1_OCTET_STRING*>(entry->value)->length, 0);
}

TEST(ExtensionList, IssuesTheTruncatedIdentifierThroughItsMethod) {
  // RFC 5280, 4.2.1.2, method 2: 0100, then the last 60 bits of the SHA-1 that openssl computes.
  const PeerCertificate peer = issued_by_openssl(openssl_key_kinds[1]);
  const std::string sha1 = to_hex(peer.key_id);
  const Owned<V3EXTS> list = key_id_list(KeyIdMethod::sha1_truncated);
  // The SHA-1 has 40 hexadecimal digits and 60 bits are 15 of them, so the tail starts at 40 - 15
  // = 25. In front stand 04 08, an OCTET STRING of 8 octets, and the digit 4 for the bits 0100; 1
  // + 15 digits make up those 8 octets.
  EXPECT_EQ(issued_key_id(list.get(), ExtSubject::crmf_template, peer), "04084" + sha1.substr(25));
}

TEST(ExtensionList, IssuesNoKeyIdentifierWithoutAKey) {
  const Owned<V3EXTS> list = key_id_list(KeyIdMethod::sha1);
  const Owned<X509> keyless{X509_new()};
  X509V3_CTX context;
  X509V3_set_ctx(&context, nullptr, keyless.get(), nullptr, nullptr, nullptr, 0, ExtSubject::certificate);
  EXPECT_EQ(V3EXT_X509_add_exts(list.get(), &context, keyless.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 147, 132}, {34, 147, 11}, {34, 160, 11}, {34, 157, 11}}));
  // The failure must leave the certificate without extensions, although the key usage in the same
  // list needs no key.
  EXPECT_EQ(X509_get0_extensions(keyless.get()), nullptr);

  // The method of the identifier is that of the list's entry, which a context without the list lacks.
  const Owned<X509> certificate = certificate_for(issued_by_openssl(openssl_key_kinds[0]));
  X509V3_set_ctx(&context, nullptr, certificate.get(), nullptr, nullptr, nullptr, 0, ExtSubject::certificate);
  // This certificate does have a key. V3EXT_i2d is called directly on the entry, with a context
  // set up anew and no list in it, so the computing method cannot be found. The first error
  // differs from that of the missing key, and the one that V3EXT_X509_add_exts adds last is
  // absent.
  EXPECT_EQ(V3EXT_i2d(sk_V3EXT_value(list.get(), 0), &context), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{34, 147, 12}, {34, 147, 11}, {34, 160, 11}}));
}

TEST(ExtensionList, CompletesADeferredAuthorityKeyIdentifierFromTheIssuer) {
  const PeerCertificate peers[] = {issued_by_openssl(openssl_key_kinds[0]),
                                   issued_by_openssl(openssl_key_kinds[3])};
  const Owned<V3EXTS> list = key_id_list(KeyIdMethod::sha1);
  AUTHORITY_KEYID* deferred = AUTHORITY_KEYID_new();
  // Without an issuer certificate the flag records only that a key identifier is wanted; the value
  // is filled in when the list is issued.
  ASSERT_EQ(AUTHORITY_KEYID_set(deferred, nullptr, AkidFlag::key_id), 1);
  ASSERT_EQ(V3EXT_AUTHORITY_KEYID_push(list.get(), 0, &deferred), 1);
  const Owned<X509_EXTENSION> comment = extension("nsComment", false, tlv("16", "6869"));

  // Each certificate issues itself, and names its own key identifier as the authority's; one that it held
  // before stays in front.
  std::vector<Owned<X509>> issuers;
  for (const PeerCertificate& peer : peers) {
    issuers.push_back(certificate_for(peer));
    ASSERT_EQ(X509_add_ext(issuers.back().get(), comment.get(), -1), 1);
    X509V3_CTX context;
    // No issuer is named, so the subject certificate stands in for it.
    X509V3_set_ctx(&context, nullptr, issuers.back().get(), nullptr, nullptr, nullptr, 0,
                   ExtSubject::certificate);
    ASSERT_EQ(V3EXT_X509_add_exts(list.get(), &context, issuers.back().get()), 1);
    const STACK_OF(X509_EXTENSION)* issued = X509_get0_extensions(issuers.back().get());
    // Four extensions: the comment that was there before, then the key identifier, the key usage
    // and the authority key identifier from the list.
    ASSERT_EQ(sk_X509_EXTENSION_num(issued), 4);
    EXPECT_EQ(der_of_extension(sk_X509_EXTENSION_value(issued, 0)), der_of_extension(comment.get()));
    EXPECT_EQ(value_of(issued, Nid::subject_key_identifier), tlv("04", to_hex(peer.key_id)));
    // Tag 80 is [0], the keyIdentifier member, which holds the bare octets without an OCTET STRING
    // header of its own.
    EXPECT_EQ(value_of(issued, Nid::authority_key_identifier), sequence(tlv("80", to_hex(peer.key_id))));
  }

  // A CRL takes it from its issuer, and without one is not issued.
  const Owned<V3EXTS> crl_list{V3EXTS_new()};
  // The first push took the earlier value over, so the pointer is free to hold a new one.
  deferred = AUTHORITY_KEYID_new();
  ASSERT_EQ(AUTHORITY_KEYID_set(deferred, nullptr, AkidFlag::key_id), 1);
  ASSERT_EQ(V3EXT_AUTHORITY_KEYID_push(crl_list.get(), 0, &deferred), 1);
  const Owned<X509_CRL> crl{X509_CRL_new()};
  X509V3_CTX context;
  // The issuer is the certificate that received its key identifier in the loop above, so the CRL
  // must carry the identifier of the second peer.
  X509V3_set_ctx(&context, issuers[1].get(), nullptr, nullptr, crl.get(), nullptr, 0,
                 ExtSubject::certificate);
  ASSERT_EQ(V3EXT_X509_CRL_add_exts(crl_list.get(), &context, crl.get()), 1);
  EXPECT_EQ(value_of(X509_CRL_get0_extensions(crl.get()), Nid::authority_key_identifier),
            sequence(tlv("80", to_hex(peers[1].key_id))));

  // Now neither an issuer nor a subject certificate is named, and nothing can complete the
  // deferred value.
  X509V3_set_ctx(&context, nullptr, nullptr, nullptr, crl.get(), nullptr, 0, ExtSubject::certificate);
  EXPECT_EQ(V3EXT_X509_CRL_add_exts(crl_list.get(), &context, crl.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 158, 130}, {34, 158, 11}}));
}

TEST(ExtensionList, AddsAWholeExtensionAsItIsToEachCrl) {
  const Owned<X509_EXTENSION> whole = extension("1.2.643.100.114", true, "0101ff");
  const Owned<V3EXTS> list{V3EXTS_new()};
  ASSERT_EQ(V3EXT_push_X509_EXTENSION(list.get(), whole.get()), 1);
  // An extension pushed whole is filed under Nid::undef, with its critical flag carried over to
  // the entry.
  EXPECT_EQ(sk_V3EXT_value(list.get(), 0)->nid, Nid::undef);
  EXPECT_EQ(sk_V3EXT_value(list.get(), 0)->critical, 1);

  // Two rounds show that issuing does not use the entry up. The complete DER is compared, so OID,
  // critical flag and value must all survive unchanged.
  for (int crl_number = 0; crl_number < 2; ++crl_number) {
    const Owned<X509_CRL> crl{X509_CRL_new()};
    X509V3_CTX context;
    X509V3_set_ctx(&context, nullptr, nullptr, nullptr, crl.get(), nullptr, 0, ExtSubject::certificate);
    ASSERT_EQ(V3EXT_X509_CRL_add_exts(list.get(), &context, crl.get()), 1);
    const STACK_OF(X509_EXTENSION)* added = X509_CRL_get0_extensions(crl.get());
    ASSERT_EQ(sk_X509_EXTENSION_num(added), 1);
    EXPECT_EQ(der_of_extension(sk_X509_EXTENSION_value(added, 0)), der_of_extension(whole.get()));
  }
}

TEST(ExtensionList, GivesAnEntryOfACrlThatWasReadItsExtensionsInTheCrlsDer) {
  // A CRL read from its DER, with one entry, writes the bytes it was read from until it is changed.
  Owned<X509_CRL> crl =
      decoded(d2i_X509_CRL,
              to_hex(known_answers("gost-certificates.txt", "rfc9215-D.2-gost-r-34.10-2012-256-paramSetA")
                         .front()
                         .bytes("crl")));
  Owned<X509_REVOKED> revoked{X509_REVOKED_new()};
  const Owned<ASN1_INTEGER> serial{::ASN1_INTEGER_new()};
  const Owned<ASN1_TIME> date{::ASN1_TIME_set(nullptr, 1388534400)};
  // The serial number and the date stay with their owners here, whereas the entry itself is moved
  // into the CRL.
  ASSERT_TRUE(::ASN1_INTEGER_set(serial.get(), 5) &&
              X509_REVOKED_set_serialNumber(revoked.get(), serial.get()) &&
              X509_REVOKED_set_revocationDate(revoked.get(), date.get()) &&
              X509_CRL_add0_revoked(crl.get(), std::move(revoked)));
  // Writing and reading the CRL again brings it into the state under test, in which it still holds
  // the bytes it was read from, now with the entry included.
  crl = decoded(d2i_X509_CRL, encoded(i2d_X509_CRL, crl.get()));
  ASSERT_NE(crl, nullptr);

  const Owned<V3EXTS> list{V3EXTS_new()};
  ASN1_ENUMERATED* reason = ::ASN1_ENUMERATED_new();
  ASSERT_TRUE(::ASN1_ENUMERATED_set(reason, 1) && V3EXT_REASON_CODE_push(list.get(), 0, &reason));
  X509V3_CTX context;
  X509V3_set_ctx(&context, nullptr, nullptr, nullptr, crl.get(), nullptr, 0, ExtSubject::certificate);
  // The entry belongs to the CRL and must not be freed here. The context above is where the add
  // call learns which CRL the entry is part of.
  X509_REVOKED* entry = sk_X509_REVOKED_value(X509_CRL_get_REVOKED(crl.get()), 0);
  ASSERT_EQ(V3EXT_X509_REVOKED_add_exts(list.get(), &context, entry), 1);
  // RFC 5280, 5.3.1: reasonCode keyCompromise.
  EXPECT_NE(encoded(i2d_X509_CRL, crl.get()).find(sequence("0603551d15" + tlv("04", "0a0101"))),
            std::string::npos);
}

TEST(ExtensionList, ParsesEachValueThatItsMethodReadsAndKeepsTheRestRaw) {
  // The nsComment row shows that a known NID does not by itself mean a decoded value: the entry
  // keeps its NID and is still held raw.
  const struct {
    const char* oid;
    bool critical;
    std::string value;
    Nid nid;
    bool decoded;
  } rows[] = {
      {"1.2.3.4", true, "0101ff", Nid::undef, false},
      {"keyUsage", true, "03020186", Nid::key_usage, true},
      {"nsComment", false, "", Nid::netscape_comment, false},
      {"crlNumber", false, "020101", Nid::crl_number, true},
  };
  const Owned<STACK_OF(X509_EXTENSION)> extensions{sk_X509_EXTENSION_new_null()};
  for (const auto& row : rows) {
    // The stack takes over the released extension, and the push returns the new count, which is
    // above 0 on success.
    ASSERT_GT(sk_X509_EXTENSION_push(extensions.get(), extension(row.oid, row.critical, row.value).release()),
              0);
  }
  const Owned<V3EXTS> list{V3EXT_EXTENSIONS_parse(extensions.get())};
  // Entries come in the order of the extensions, so an index serves both; the count is asserted
  // before it is used.
  ASSERT_EQ(sk_V3EXT_num(list.get()), std::ssize(rows));
  for (size_t index = 0; index < std::size(rows); ++index) {
    SCOPED_TRACE(rows[index].oid);
    const V3EXT* entry = sk_V3EXT_value(list.get(), static_cast<int>(index));
    EXPECT_EQ(entry->nid, rows[index].nid);
    EXPECT_EQ(entry->critical, rows[index].critical ? 1 : 0);
    EXPECT_EQ(entry->oid, dotted_oid(OBJ_txt2obj(rows[index].oid).get()));
    EXPECT_EQ(entry->flags, 0);
    // An entry has either a decoded value or raw bytes, never both, and the two branches below
    // check the other half of that rule.
    EXPECT_EQ(entry->value != nullptr, rows[index].decoded);
    if (rows[index].decoded) {
      EXPECT_FALSE(entry->raw);
      // Encoding with the method found through the entry's NID must give back the original bytes,
      // which shows that the value was decoded by the right type.
      EXPECT_EQ(encoded(X509V3_EXT_get_nid(entry->nid)->i2d, entry->value), rows[index].value);
    } else {
      ASSERT_TRUE(entry->raw);
      EXPECT_EQ(to_hex(bytes_of(*entry->raw)), rows[index].value);
    }
  }
}

TEST(ExtensionList, ParsesNothingFromAValueThatItsMethodCannotRead) {
  // The first value is an INTEGER where a SEQUENCE is needed. The second is a complete SEQUENCE
  // followed by one more octet, so a method has to consume the whole value. Either way the call
  // gives no list at all, not one without the bad entry.
  for (const std::string& value : {std::string{"020100"}, std::string{"3003010100"} + "00"}) {
    const Owned<STACK_OF(X509_EXTENSION)> extensions{sk_X509_EXTENSION_new_null()};
    sk_X509_EXTENSION_push(extensions.get(), extension("basicConstraints", true, value).release());
    EXPECT_EQ(V3EXT_EXTENSIONS_parse(extensions.get()), nullptr) << value;
    EXPECT_EQ(take_errors(), (Errors{{34, 156, 12}, {34, 156, 11}}));
  }

  const Owned<STACK_OF(X509_EXTENSION)> empty{sk_X509_EXTENSION_new_null()};
  // No extensions give an empty list, while a null argument gives null and, as the last check
  // shows, leaves no error. Callers can thus tell the two apart.
  const Owned<V3EXTS> none{V3EXT_EXTENSIONS_parse(empty.get())};
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(sk_V3EXT_num(none.get()), 0);
  EXPECT_EQ(V3EXT_EXTENSIONS_parse(nullptr), nullptr);
  EXPECT_EQ(V3EXT_X509_EXTENSIONS_parse(nullptr), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(ExtensionList, ParsesAnUnregisteredExtensionOfACertificateRaw) {
  const PeerCertificate peer =
      issued_by_openssl(openssl_key_kinds[0], "-addext 1.2.3.4.5=critical,DER:0101ff");
  const uint8_t* next = peer.der.data();
  const Owned<X509> certificate{d2i_X509(nullptr, &next, std::ssize(peer.der))};
  ASSERT_NE(certificate, nullptr);
  const Owned<V3EXTS> list{V3EXT_X509_EXTENSIONS_parse(certificate.get())};
  ASSERT_NE(list, nullptr);
  const V3EXT* unregistered = nullptr;
  // The search goes by OID because Nid::undef does not identify a single extension. The pointer
  // found still belongs to the list.
  for (const V3EXT* entry : *list) {
    if (entry->oid == "1.2.3.4.5") unregistered = entry;
  }
  ASSERT_NE(unregistered, nullptr);
  EXPECT_EQ(unregistered->nid, Nid::undef);
  EXPECT_EQ(unregistered->critical, 1);
  EXPECT_EQ(unregistered->value, nullptr);
  ASSERT_TRUE(unregistered->raw);
  EXPECT_EQ(to_hex(bytes_of(*unregistered->raw)), "0101ff");
  const V3EXT* key_id = V3EXT_get_v3ext_by_NID(list.get(), Nid::subject_key_identifier);
  ASSERT_NE(key_id, nullptr);
  // An ordinary extension of the same certificate is decoded as usual: its value is an
  // ASN1_OCTET_STRING whose content, without the DER header, is the key identifier.
  EXPECT_EQ(to_hex(bytes_of(*static_cast<const ASN1_OCTET_STRING*>(key_id->value))), to_hex(peer.key_id));
}

}  // namespace
}  // namespace tarnwell
