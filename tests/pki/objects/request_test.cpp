/*
 * Checks certification requests from both sides: reading and splitting the RFC 9215 sample and
 * requests made by the engine, and making new ones with PKCS10_make for the engine to read back. A
 * request is read into an owned PKCS10 whose fields, signature status and output forms are then
 * compared with the source bytes. Damaged input goes through read_every_way, which runs several
 * readers over the same bytes and pairs each record with the errors of that run. The error queue
 * is shared by all calls, and take_errors empties it, so it has to be drained between steps whose
 * entries are told apart.
 */
#include "pki/objects/request.h"

#include <gtest/gtest.h>

#include <functional>

#include "frame/object/registry.h"
#include "frame/text/name.h"
#include "pki/extensions/bits.h"
#include "pki/extensions/strings.h"
#include "pki/objects/request_print.h"
#include "pki/objects/samples.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peer_keys.h"

namespace tarnwell {
namespace {

// RFC 9215, D.2: CertificationRequestInfo starts at byte 3; the version's value is byte 7, the public key's
// point runs from byte 60 and the signature's value from byte 141.
constexpr size_t version_byte = 7;
constexpr size_t key_byte = 60;
// 59 bytes past the start of the signature's value, and so inside its 64 bytes; a change here
// leaves the DER structure and the key as they were.
constexpr size_t signature_byte = 200;

Bytes d2_request() { return sample_bytes(sample::rfc9215_d2, "request"); }

// Leaves the form to be detected. The result is empty when PKCS10_read returns null.
Owned<PKCS10> read_request(ByteView bytes) {
  return Owned<PKCS10>{PKCS10_read(bytes.data(), std::ssize(bytes))};
}

Bytes der_of(const PKCS10* record) {
  const Owned<BUFFER> der{PKCS10_get(record, Format::der)};
  // A failed export gives empty bytes, so a comparison with the expected DER fails instead of
  // dereferencing null.
  return der ? Bytes{der->bytes().begin(), der->bytes().end()} : Bytes{};
}

std::string dotted(Nid nid) { return dotted_oid(OBJ_nid2obj(nid).get()); }

TEST(RequestSample, SplitsIntoThePublishedFieldsAndVerifies) {
  const Owned<PKCS10> record = read_request(d2_request());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kind, RequestKind::encoded);
  // PKCS #10 encodes its version 1 as 0.
  EXPECT_EQ(record->version, 0);
  EXPECT_EQ(dotted(record->key_algorithm), "1.2.643.7.1.1.1.1");
  EXPECT_EQ(record->key_bits, 256);
  EXPECT_EQ(dotted(record->signature_algorithm), "1.2.643.7.1.1.3.2");
  // Reading already checks the signature against the key inside the request, so the status is set
  // without a separate verify call.
  EXPECT_EQ(record->signature_status, 1);
  ASSERT_TRUE(record->subject);
  EXPECT_EQ(record->subject->nid, Nid::common_name);
  EXPECT_EQ(record->subject->value.text(), "Example");
  EXPECT_EQ(record->subject->next, nullptr);
  EXPECT_EQ(record->attributes, nullptr);
  EXPECT_EQ(record->extensions, nullptr);
  EXPECT_EQ(record->key_usage_period, nullptr);

  // The same name and key as the sample's certificate, whose split gives them the same fingerprints.
  const Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const Owned<CERT> cert{CERT_read(der.data(), std::ssize(der))};
  ASSERT_TRUE(cert);
  EXPECT_EQ(BUFFER_cmp(record->key_fingerprint.get(), cert->key_fingerprint.get()), 0);
  EXPECT_EQ(BUFFER_cmp(record->subject_fingerprint.get(), cert->subject_fingerprint.get()), 0);
  EXPECT_EQ(CERT_PKCS10_is_pair(cert.get(), record.get()), 1);
  EXPECT_EQ(PKCS10_verify_by_CERT(record.get(), cert.get()), 1);
  // A request carries the public key that it is signed for, so it can vouch for its own signature.
  EXPECT_EQ(PKCS10_verify_by_PKCS10(record.get(), record.get()), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(RequestSample, ReadsInEveryFormAndGivesBackItsBytes) {
  const Bytes der = d2_request();
  const std::string lines = base64_of(der);
  // The second argument asks for a single line, while the call above breaks the text into lines;
  // both layouts have to read.
  const std::string line = base64_of(der, true);
  std::string crlf_lines;
  for (const char c : lines) crlf_lines += c == '\n' ? std::string{"\r\n"} : std::string{c};
  std::string littered;  // As pasted from a web page: quotes and blanks around the lines.
  // Each newline becomes a blank, a quote, the newline and another quote, so every inner line is
  // wrapped in quotes. The outermost two quotes are added in the table below.
  for (const char c : lines) littered += c == '\n' ? std::string{" \"\n\""} : std::string{c};

  // The kind records how the request came in: DER and armoured PEM count as encoded, bare base64
  // as msie, whatever its line ends.
  const std::pair<std::string, RequestKind> forms[] = {
      {std::string{text_of(der)}, RequestKind::encoded},
      {pem_of(der, "CERTIFICATE REQUEST"), RequestKind::encoded},
      {pem_of(der, "NEW CERTIFICATE REQUEST"), RequestKind::encoded},
      {lines, RequestKind::msie},
      {crlf_lines, RequestKind::msie},
      {line, RequestKind::msie},
      {line + "\r", RequestKind::msie},
      {"\"" + littered + "\"", RequestKind::msie},
  };
  for (const auto& [form, kind] : forms) {
    SCOPED_TRACE(form);
    const Owned<PKCS10> record = read_request(bytes_of(form));
    ASSERT_TRUE(record);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(record->kind, kind);
    EXPECT_EQ(record->signature_status, 1);
    // The DER written back must be the same for all forms, as blanks, quotes and armour are not
    // part of the request.
    EXPECT_EQ(to_hex(der_of(record.get())), to_hex(der));
  }

  // The explicit forms, and the base64 reader alone.
  const std::string pem = pem_of(der, "CERTIFICATE REQUEST");
  EXPECT_EQ(
      Owned<PKCS10> { PKCS10_read_buffer(Format::der, der.data(), std::ssize(der), 0) } -> kind,
      RequestKind::encoded);
  EXPECT_EQ(
      Owned<PKCS10> { PKCS10_read_buffer(Format::pem, pem.data(), std::ssize(pem), 0) } -> kind,
      RequestKind::encoded);
  // Asked for PEM but given base64 without armour, the reader falls back to base64, and the kind
  // tells so.
  EXPECT_EQ(
      Owned<PKCS10> { PKCS10_read_buffer(Format::pem, lines.data(), std::ssize(lines), 0) } -> kind,
      RequestKind::msie);
  EXPECT_EQ(
      Owned<PKCS10> { PKCS10_MSIE_read(line.c_str(), 0) } -> kind, RequestKind::msie);
  // The base64 reader does not take armour, and in the next call the DER reader does not turn to
  // base64 text.
  EXPECT_FALSE(Owned<PKCS10>{PKCS10_MSIE_read(pem.c_str(), 0)});
  EXPECT_FALSE(Owned<PKCS10>{PKCS10_read_buffer(Format::der, littered.data(), std::ssize(littered), 0)});
  take_errors();
}

TEST(RequestSample, IsWrittenInEveryForm) {
  const Bytes der = d2_request();
  const Owned<PKCS10> record = read_request(der);
  ASSERT_TRUE(record);
  const auto written = [&](Format format) {
    // The text is copied into a string at once, because the buffer it belongs to is freed at the
    // end of this statement.
    return std::string{Owned<BUFFER>{PKCS10_get(record.get(), format)} -> text()};
  };
  EXPECT_EQ(written(Format::pem), pem_of(der, "CERTIFICATE REQUEST"));
  EXPECT_EQ(written(Format::base64), base64_of(der, true));
  // For output there is nothing to detect, so this value gives the DER bytes.
  EXPECT_EQ(written(Format::detect), std::string{text_of(der)});
  EXPECT_EQ(written(Format::der), std::string{text_of(der)});

  // As `openssl req -text` lays it out.
  const std::string text = written(Format::text);
  for (const char* part :
       {"Certificate Request:\n    Data:\n        Version: 1 (0x0)\n        Subject: CN=Example\n",
        "        Subject Public Key Info:\n            Public Key Algorithm: id-tc26-gost3410-12-256 "
        "(1.2.643.7.1.1.1.1)\n            Public Key:\n                pub: \n",
        "        Attributes:\n            (none)\n",
        "    Signature Algorithm: id-tc26-signwithdigest-gost3410-12-256 (1.2.643.7.1.1.3.2)\n"
        "    Signature Value:\n        "}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n in \n" << text;
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(RequestSample, PrintsItsKeyAndSignatureApart) {
  const Owned<PKCS10> record = read_request(d2_request());
  ASSERT_TRUE(record);
  const std::string key = text_of_buffer(Owned<BUFFER>{PKCS10_print_public_key(record.get())}.get());
  EXPECT_TRUE(key.starts_with(
      "Subject Public Key Info:\n    Public Key Algorithm: id-tc26-gost3410-12-256 (1.2.643.7.1.1.1.1)\n"
      "    Public Key:\n        pub: \n"))
      << key;

  // 64 bytes: three lines of 18 and one of 10.
  const std::string signature = text_of_buffer(Owned<BUFFER>{PKCS10_print_signature(record.get())}.get());
  // The signature's value closes the DER, so the last 64 bytes are the ones printed.
  const std::string hex = to_hex(ByteView{d2_request()}.last(64));
  std::string expected = "Signature Algorithm: id-tc26-signwithdigest-gost3410-12-256";
  for (size_t i = 0; i < 64; ++i) {
    // The colon comes before the line break, so a full row ends with it: byte 18 adds ":", a
    // newline, four spaces and its two digits. Rows start at bytes 0, 18, 36 and 54.
    expected += std::string{i == 0 ? "" : ":"} + (i % 18 == 0 ? "\n    " : "") + hex.substr(2 * i, 2);
  }
  EXPECT_EQ(signature, expected + "\n");
  EXPECT_FALSE(Owned<BUFFER>{PKCS10_print_signature(nullptr)});
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(RequestSample, WithABadSignatureReadsWithStatusZero) {
  Bytes spoilt = d2_request();
  // One flipped bit leaves valid DER, so the request still reads and only its status shows the
  // damage.
  spoilt[signature_byte] ^= 0x01;
  const Owned<PKCS10> record = read_request(spoilt);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->signature_status, 0);
  EXPECT_EQ(take_errors(), Errors{});  // The split clears what the check left.

  // A key off its curve is not sound, and so is no longer read past its signature.
  Bytes off_curve = d2_request();
  off_curve[key_byte] ^= 0x01;
  EXPECT_FALSE(read_request(off_curve));
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), (std::array{66, 133, 66}));
}

TEST(RequestSample, OfAnotherVersionIsRefusedByTheSplitAlone) {
  Bytes other = d2_request();
  other[version_byte] = 0x01;
  // d2i_X509_REQ moves the pointer it is given past what it read, so it gets a copy and not the
  // start of the buffer.
  const uint8_t* in = other.data();
  const Owned<X509_REQ> request{d2i_X509_REQ(nullptr, &in, std::ssize(other))};
  // libcrypto's parser accepts the changed version, which shows that the refusal below comes from
  // PKCS10_split.
  ASSERT_TRUE(request);
  EXPECT_FALSE(Owned<PKCS10>{PKCS10_split(request.get(), 0)});
  EXPECT_EQ(take_errors(), (Errors{{66, 111, 123}, {66, 111, 66}}));

  // The readers clear the queue before each next form; the last, as base64, leaves its own entries.
  EXPECT_FALSE(read_request(other));
  const Errors errors = take_errors();
  EXPECT_EQ(std::ranges::find(errors, std::array{66, 111, 123}), errors.end());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), (std::array{66, 133, 66}));
  EXPECT_FALSE(Owned<PKCS10>{PKCS10_split(nullptr, 0)});
  EXPECT_EQ(take_errors(), Errors{});
}

/// What each reader makes of the bytes, and the entries it leaves.
std::vector<std::pair<Owned<PKCS10>, Errors>> read_every_way(ByteView bytes) {
  // These lambdas hold bytes by reference, which is enough because all of them run before the
  // function returns.
  std::vector<std::function<PKCS10*()>> readers = {
      [&] { return PKCS10_read(bytes.data(), std::ssize(bytes)); },
      [&] { return PKCS10_MSIE_read_buffer(bytes.data(), std::ssize(bytes), 0); },
  };
  for (const Format format : {Format::detect, Format::der, Format::pem, Format::text}) {
    readers.emplace_back(
        [&, format] { return PKCS10_read_buffer(format, bytes.data(), std::ssize(bytes), 0); });
  }
  std::vector<std::pair<Owned<PKCS10>, Errors>> results;
  for (const auto& reader : readers) {
    // The reader runs in a statement of its own. As two arguments of one call, reading and
    // draining could be evaluated in either order, and the errors might be taken before there were
    // any.
    Owned<PKCS10> record{reader()};
    results.emplace_back(std::move(record), take_errors());
  }
  return results;
}

TEST(RequestReading, DamagedInputFailsWithAnEntry) {
  const Bytes der = d2_request();
  const std::string pem = pem_of(der, "CERTIFICATE REQUEST");
  const std::string line = base64_of(der, true);
  // Cut anywhere: either an error, or what reads is the request itself.
  for (const std::string_view form : {text_of(der), std::string_view{pem}, std::string_view{line}}) {
    // Starts at 1, since empty input is among the junk texts further down.
    for (size_t length = 1; length < form.size(); ++length) {
      for (const auto& [record, errors] : read_every_way(bytes_of(form.substr(0, length)))) {
        if (record) {
          // Some cuts lose nothing of the request, such as the final newline of the PEM, so
          // success is allowed if the bytes are complete.
          EXPECT_EQ(to_hex(der_of(record.get())), to_hex(der)) << length;
        } else {
          ASSERT_FALSE(errors.empty()) << length;
          EXPECT_EQ(errors.back(), (std::array{66, 133, 66})) << length;
        }
      }
    }
  }
  // Each byte spoilt in turn: a request that still reads must print, and one that does not must say why.
  for (size_t position = 0; position < der.size(); ++position) {
    Bytes spoilt = der;
    spoilt[position] ^= 0xFF;
    for (const auto& [record, errors] : read_every_way(spoilt)) {
      if (record) {
        // The reader's own errors were drained in read_every_way, so an entry found here comes
        // from the printing.
        EXPECT_TRUE(Owned<BUFFER>{PKCS10_get(record.get(), Format::text)} || !take_errors().empty())
            << position;
      } else {
        EXPECT_FALSE(errors.empty()) << position;
      }
    }
  }
  // Text that no form reads falls back once, to base64, and no further.
  for (const std::string_view junk : {"-----BEGIN CERTIFICATE REQUEST-----\n", "MII", "====", "\r\r\r", ""}) {
    for (const auto& [record, errors] : read_every_way(bytes_of(junk))) {
      EXPECT_FALSE(record) << junk;
      EXPECT_FALSE(errors.empty()) << junk;
    }
  }
  // A null pointer fails without an entry, unlike the empty text above, which leaves one with each
  // reader.
  EXPECT_FALSE(Owned<PKCS10>{PKCS10_read(nullptr, 10)});
  EXPECT_FALSE(Owned<PKCS10>{PKCS10_MSIE_read(nullptr, 0)});
  EXPECT_EQ(take_errors(), Errors{});
}

/// A chain of two attributes, as the request's caller gives them.
Owned<ATTRIBUTE> challenge_and_name() {
  Owned<ATTRIBUTE> attributes;
  ATTRIBUTE* head = nullptr;
  EXPECT_TRUE(ATTRIBUTE_add(&head, Nid::challenge_password, "secret", V_ASN1_PRINTABLESTRING));
  // Ownership is taken after the first add, when head points at the first node. The second add has
  // to append behind that node, or the owner would no longer hold the start of the chain.
  attributes.reset(head);
  EXPECT_TRUE(ATTRIBUTE_add(&head, Nid::unstructured_name, "Tarnwell", V_ASN1_UTF8STRING));
  return attributes;
}

Owned<V3EXTS> two_extensions() {
  Owned<V3EXTS> list{V3EXTS_new()};
  // Each push gets the address of the pointer, and nothing here frees the values afterwards: the
  // list is counted on to take them over.
  ASN1_BIT_STRING* usage = KEY_USAGE_new();
  // 0x11 is 1 << 0 plus 1 << 4, the positions of these two usages in the KeyUsage bit string.
  EXPECT_EQ(KEY_USAGE_set(usage, 0x11), 1);  // digitalSignature, keyAgreement
  EXPECT_EQ(V3EXT_KEY_USAGE_push(list.get(), 1, &usage), 1);
  ASN1_IA5STRING* comment = NETSCAPE_IA5STRING_new("Made by Tarnwell");
  EXPECT_EQ(V3EXT_NETSCAPE_COMMENT_push(list.get(), 0, &comment), 1);
  return list;
}

Owned<X509_NAME> subject_name() {
  // The leading :: picks libcrypto's global function whatever the enclosing namespace declares.
  Owned<X509_NAME> name{::X509_NAME_new()};
  EXPECT_EQ(X509_NAME_add(name.get(), Nid::common_name, "Tarnwell request", -1, 0, NameFlag::none), 1);
  return name;
}

TEST(RequestMaking, PacksTheExtensionsIntoOneAttributeThatTheEngineReads) {
  const ScriptedRandom generator = ample_random();
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    const PeerKey key = peer_key(kind);
    // The name, attributes and extensions are temporaries that are freed at the end of this
    // statement, while the record is examined long after, so it must not point into them. The null
    // signer makes the key sign its own request.
    const Owned<PKCS10> record{PKCS10_make(subject_name().get(), key.key.get(), nullptr, kind.digest,
                                           challenge_and_name().get(), two_extensions().get(), 1,
                                           RequestFlag::none)};
    ASSERT_TRUE(record);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(record->signature_status, 1);
    EXPECT_EQ(PKEY_PKCS10_is_pair(key.key.get(), record.get()), 1);

    // Two attributes and one extensionRequest holding both extensions.
    EXPECT_EQ(sk_X509_ATTRIBUTE_num(X509_REQ_get0_attributes(record->request.get())), 3);
    // The two given attributes come back as a chain in the order they were added, and the
    // extensions in a list of their own. Both links are asserted because the lines below follow
    // them.
    ASSERT_TRUE(record->attributes && record->attributes->next);
    EXPECT_EQ(record->attributes->nid, Nid::challenge_password);
    EXPECT_EQ(record->attributes->value.text(), "secret");
    EXPECT_EQ(record->attributes->type, V_ASN1_PRINTABLESTRING);
    EXPECT_EQ(record->attributes->next->value.text(), "Tarnwell");
    ASSERT_EQ(sk_CADB_V3EXT_num(record->extensions.get()), 2);
    EXPECT_EQ(sk_CADB_V3EXT_value(record->extensions.get(), 0)->nid, Nid::key_usage);
    EXPECT_EQ(sk_CADB_V3EXT_value(record->extensions.get(), 1)->nid, Nid::netscape_comment);

    const std::string pem = text_of_buffer(Owned<BUFFER>{PKCS10_get(record.get(), Format::pem)}.get());
    // Holds the PEM file that the engine reads, so it must live until engine_says has returned.
    const ScratchDirectory scratch;
    const std::string said = engine_says("req", "-verify -noout -text -in " + scratch.write("req.pem", pem));
    for (const char* part :
         {"verify OK", "CN = Tarnwell request", "challengePassword        :secret",
          "unstructuredName         :Tarnwell", "X509v3 Key Usage: critical",
          "Digital Signature, Key Agreement", "Netscape Comment: \n                    Made by Tarnwell"}) {
      EXPECT_NE(said.find(part), std::string::npos) << part << "\n in \n" << said;
    }
    // Our printer shows the same.
    const std::string text = text_of_buffer(Owned<BUFFER>{PKCS10_get(record.get(), Format::text)}.get());
    for (const char* part : {"            challengePassword        :secret\n",
                             "            Requested Extensions:\n                keyUsage: critical\n"
                             "                    Digital Signature, Key Agreement\n"}) {
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n in \n" << text;
    }
  }
}

TEST(RequestMaking, WithoutASubjectOrWithAnotherSignerStillMakesARequest) {
  const ScriptedRandom generator = ample_random();
  const PeerKey key = peer_key(peer_kinds[1]);
  // Of the same kind as the key above but a different key; if both calls gave the same one, the
  // foreign request below would verify under its own key.
  const PeerKey signer = peer_key(peer_kinds[1]);

  const Owned<PKCS10> unnamed{
      PKCS10_make(nullptr, key.key.get(), key.key.get(), Nid::undef, nullptr, nullptr, 1, RequestFlag::none)};
  ASSERT_TRUE(unnamed);
  // The record has no subject chain at all, while libcrypto's request still carries a name, one
  // with no entries.
  EXPECT_EQ(unnamed->subject, nullptr);
  EXPECT_EQ(::X509_NAME_entry_count(X509_REQ_get_subject_name(unnamed->request.get())), 0);
  EXPECT_EQ(unnamed->signature_status, 1);
  EXPECT_EQ(sk_X509_ATTRIBUTE_num(X509_REQ_get0_attributes(unnamed->request.get())), 0);

  // Signed by another key: read all the same, and the caller sees whose signature it bears.
  const Owned<PKCS10> foreign{PKCS10_make(subject_name().get(), key.key.get(), signer.key.get(), Nid::undef,
                                          nullptr, nullptr, 1, RequestFlag::digest_on_token)};
  ASSERT_TRUE(foreign);
  // The status is judged by the key inside the request. Signed by another key, the request is
  // still made and returned, so a caller has to look at the status and not just at the pointer.
  EXPECT_EQ(foreign->signature_status, 0);
  EXPECT_EQ(PKCS10_verify_by_PKEY(foreign.get(), signer.key.get()), 1);
  EXPECT_EQ(PKCS10_verify_by_PKEY(foreign.get(), key.key.get()), 0);
  // Pairing compares public keys and ignores the signature, so the request pairs with the key it
  // names and not with the one that signed it.
  EXPECT_EQ(PKEY_PKCS10_is_pair(key.key.get(), foreign.get()), 1);
  EXPECT_EQ(PKEY_PKCS10_is_pair(signer.key.get(), foreign.get()), 0);
  take_errors();

  EXPECT_FALSE(Owned<PKCS10>{
      PKCS10_make(nullptr, nullptr, nullptr, Nid::undef, nullptr, nullptr, 1, RequestFlag::none)});
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), (std::array{66, 142, 66}));
}

TEST(RequestMaking, EachFailedStepLeavesItsEntryAndOneClosingEntry) {
  const ScriptedRandom generator = ample_random();
  const PeerKey key = peer_key(peer_kinds[1]);
  const PKEY* subject_key = key.key.get();
  // A key record with nothing in it: the pointer is not null, so the failure comes from the
  // missing key and not from a missing argument.
  const Owned<PKEY> keyless{PKEY_new()};

  // A whole-extension entry without its extension cannot be issued.
  Owned<V3EXTS> unissuable{V3EXTS_new()};
  Owned<V3EXT> empty_entry{V3EXT_new()};
  empty_entry->flags = v3ext_whole_extension;
  unissuable->adopt(std::move(empty_entry));
  // "@" is not of PrintableString (X.680, 41.4).
  ATTRIBUTE* head = nullptr;
  // Adding does not look at the characters, so this succeeds and the failure waits until the
  // request is made.
  ASSERT_TRUE(ATTRIBUTE_add(&head, Nid::challenge_password, "a@b", V_ASN1_PRINTABLESTRING));
  const Owned<ATTRIBUTE> unprintable{head};

  // Library numbers as they stand in the first place of an error entry; the table and the last
  // loop compare against them.
  constexpr int x509 = 11;
  constexpr int x509v3 = 34;
  // One way for PKCS10_make to fail, with what the queue should hold: entries of the callee's
  // library if there are any, then the step's entry, then the closing one.
  struct Case {
    const char* name;
    const PKEY* key;
    const PKEY* signer;
    const ATTRIBUTE* attributes;
    const V3EXTS* extensions;
    int callee;               ///< The library of the callee's entries before the step's, or 0 for none.
    std::array<int, 3> step;  ///< The entry of the step that failed.
  };
  const Case cases[] = {
      {"no key", nullptr, nullptr, nullptr, nullptr, 0, {66, 142, 122}},
      {"signer without a key", subject_key, keyless.get(), nullptr, nullptr, 0, {66, 142, 121}},
      {"unprintable attribute", subject_key, nullptr, unprintable.get(), nullptr, x509, {66, 142, 66}},
      // The packing, in a function of its own, closes its failure with its own code.
      {"unissuable extension", subject_key, nullptr, nullptr, unissuable.get(), x509v3, {66, 141, 66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Owned<PKCS10>{PKCS10_make(subject_name().get(), c.key, c.signer, Nid::undef, c.attributes,
                                           c.extensions, 1, RequestFlag::none)});
    const Errors errors = take_errors();
    // Stepping back two from the end needs at least two entries, so this has to be asserted first.
    ASSERT_GE(errors.size(), 2u);
    const auto own = errors.end() - 2;
    EXPECT_EQ(Errors(own, errors.end()), (Errors{c.step, {66, 142, 66}}));
    // Earlier entries must be there exactly when a callee is named. With no key the queue is just
    // the step's {66, 142, 122} and the closing entry, so own is the beginning; with the
    // unprintable attribute, X.509 entries come before the two.
    EXPECT_EQ(own != errors.begin(), c.callee != 0);
    // How many entries the callee leaves is open, but each of them must come from its library.
    for (auto entry = errors.begin(); entry != own; ++entry) EXPECT_EQ((*entry)[0], c.callee);
  }
}

TEST(RequestReading, ReadsAndVerifiesTheRequestsOfTheEngine) {
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    const PeerKey key = peer_key(kind);
    // Keeps the key file in place while the engine signs with it.
    const ScratchDirectory scratch;
    const Bytes der = ask_gost_engine(
        "req",
        "-new -subj /CN=Peer/O=Tarnwell -addext keyUsage=critical,digitalSignature -outform DER -key " +
            scratch.write("key.pem", key.pem),
        {});
    const Owned<PKCS10> record = read_request(der);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->signature_status, 1);
    EXPECT_EQ(record->kind, RequestKind::encoded);
    // An RSA key and the algorithm in its request go by different identifiers, so that one is
    // mapped; the other kinds use the same one for both.
    EXPECT_EQ(record->key_algorithm, key.key->type == Nid::rsa ? Nid::rsa_encryption : key.key->type);
    EXPECT_EQ(record->key_bits, key.key->bits);
    EXPECT_EQ(PKEY_PKCS10_is_pair(key.key.get(), record.get()), 1);
    EXPECT_EQ(PKCS10_verify_by_PKEY(record.get(), key.key.get()), 1);
    ASSERT_EQ(sk_CADB_V3EXT_num(record->extensions.get()), 1);
    EXPECT_EQ(sk_CADB_V3EXT_value(record->extensions.get(), 0)->critical, 1);
    // Writing gives back the engine's bytes unchanged, which the signature depends on, as it
    // covers the encoded form.
    EXPECT_EQ(to_hex(der_of(record.get())), to_hex(der));
    EXPECT_EQ(take_errors(), Errors{});
  }
}

}  // namespace
}  // namespace tarnwell
