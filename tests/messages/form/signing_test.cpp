// Signed web forms: every version signed and verified with GOST and RSA keys, the plain signature checked
// by `openssl dgst`, the CMS of version 3 by `openssl cms` with the gost engine, and signature texts that
// must not verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/base/memory.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "messages/form/encoding.h"
#include "messages/form/signature_value.h"
#include "messages/form/signing.h"
#include "messages/form/status.h"
#include "messages/form/verifying.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/peer_keys.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// Statuses as the tests expect them: `signing_error` comes from `FORM_sign`, `failure` from the
// verifying calls.
constexpr int ok = 0;
constexpr int signing_error = 3;
constexpr int failure = 5;

// A key with a self-signed certificate for it. The path names the same certificate as a PEM file,
// for the openssl commands.
struct Party {
  PeerKey key;
  Owned<X509> certificate;
  std::string certificate_path;
};

// Holds the parties, which are costly to make, in static members shared by the tests. Tests read
// them and add files to `directory`, so a file name used by two tests would be overwritten.
class FormSigning : public ::testing::Test {
 protected:
  // The library starts with each test, so the parties are made by the first.
  void SetUp() override {
    if (parties != nullptr) return;
    directory = new ScratchDirectory;
    parties = new std::map<std::string, Party>;
    // The numbers are indexes into `peer_kinds`; the type found there chooses the digest that
    // signs the certificate.
    const std::pair<std::string, int> kinds[] = {{"2001", 0}, {"2012-256", 1}, {"rsa", 5}};
    for (const auto& [name, index] : kinds) {
      Party party;
      party.key = peer_key(peer_kinds[index]);
      const int type = peer_kinds[index].type;
      const std::string digest = type == 271 ? "md_gost94" : type == 388 ? "md_gost12_256" : "sha256";
      party.certificate_path = *directory / (name + ".pem");
      // The key stays behind as "<name>.key", and later tests pass "2001.key" and "rsa.key" to
      // openssl by that name.
      output_of("openssl req -engine gost -x509 -new -key " + directory->write(name + ".key", party.key.pem) +
                " -" + digest + " -subj /CN=Tarnwell-form-" + name + " -days 2 -out " +
                party.certificate_path + " 2>/dev/null");
      party.certificate.reset(
          PEM_read_bio_X509(stream_of(bytes_of(content_of(party.certificate_path))).get(), nullptr));
      ASSERT_TRUE(party.certificate) << name;
      (*parties)[name] = std::move(party);
    }
  }

  static void TearDownTestSuite() {
    delete parties;
    delete directory;
    // `SetUp` takes a non-null pointer as "already made". If the suite is run again in the same
    // process, it must find null here and make new parties.
    parties = nullptr;
  }

  static EVP_PKEY* key_of(const Party& party) { return party.key.key->key.get(); }

  /// The text, or "" after the status `expected` when that is not 0.
  static std::string signed_text(const Party& party, std::string_view data, int version, int expected = ok,
                                 int length = -1) {
    const ScriptedRandom generator = ample_random();
    char* text = nullptr;
    // A negative `length` stands for the size of the data, while 0 is passed on, as it has a
    // meaning of its own. With 0, versions 1 and 5 read up to a zero byte, so the view must then
    // come from a terminated string.
    const int status = FORM_sign(data.data(), length < 0 ? std::ssize(data) : length, &text,
                                 party.certificate.get(), key_of(party), version);
    const Owned<char> owned{text};
    EXPECT_EQ(status, expected) << version;
    // A text is handed out exactly when the status is `ok`; after a failure the pointer must still
    // be null.
    EXPECT_EQ(text != nullptr, expected == ok);
    return text == nullptr ? "" : text;
  }

  /// The status of `FORM_verify_ex` over the data with its length, and what it handed back.
  static std::pair<int, std::optional<std::string>> verified(const Party& party, std::string_view data,
                                                             const std::string& text,
                                                             FormFlag flags = FormFlag::none) {
    int version = -1;
    BUFFER* out = nullptr;
    const int status = FORM_verify_ex(data.data(), std::ssize(data), text.c_str(), party.certificate.get(),
                                      &version, flags, &out);
    const Owned<BUFFER> owned{out};
    // No buffer is told apart from an empty one, because a verification can succeed without
    // handing data back.
    if (out == nullptr) return {status, std::nullopt};
    return {status, std::string{out->text()}};
  }

  static inline ScratchDirectory* directory = nullptr;
  static inline std::map<std::string, Party>* parties = nullptr;
};

TEST_F(FormSigning, EveryVersionVerifiesAndAChangedByteDoesNot) {
  // Field borders and an escaped space: versions 1 and 5 sign "a=1b=x y", the others the text as it is.
  const std::string data = "a=1&b=x%20y&c=%41%2b";
  // What unescaping leaves of `data`: the '&' signs go, "%20" becomes a space, "%41" an 'A' and
  // "%2b" a '+'.
  const std::string plain = "a=1b=x yc=A+";
  struct Case {
    int version;
    std::regex shape;
    // What the verifier returns is the text that was signed: the unescaped one for versions 1 and
    // 5, the given one for the others.
    std::optional<std::string> handed_back;
  };
  // Letters, digits and '%' are enough, since the '+', '/', '=' and line ends of base64 are
  // escaped. Version 4 is such a value alone, with no field names.
  const std::regex value("[A-Za-z0-9%]+");
  const Case cases[] = {
      {1, std::regex{"SignVersion=1&SignDate=[0-9]{12}Z&Signature=[A-Za-z0-9%]+"}, plain},
      {2, std::regex{"SignVersion=2&SignDate=[0-9]{12}Z&Signature=[A-Za-z0-9%]+"}, data},
      {3, std::regex{"SignVersion=3&Signature=[A-Za-z0-9%]+"}, data},
      {4, value, data},
      {5, std::regex{"SignVersion=5&Signature=[A-Za-z0-9%]+"}, plain},
  };
  for (const auto& [name, party] : *parties) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " version " + std::to_string(c.version));
      // RFC 4491 names no form algorithm for GOST R 34.10-2012 keys: versions 1 and 2 cannot sign with them.
      if (name == "2012-256" && c.version <= 2) {
        signed_text(party, data, c.version, signing_error);
        // The inner entry comes first and that of `FORM_sign` last.
        EXPECT_EQ(take_errors(), (Errors{{71, 109, 115}, {71, 100, 102}}));
        continue;
      }
      const std::string text = signed_text(party, data, c.version);
      EXPECT_TRUE(std::regex_match(text, c.shape)) << text;
      // For version 4 the answer comes from a text that has no "SignVersion=" field.
      EXPECT_EQ(FORM_get_version(text.c_str()), c.version);
      EXPECT_EQ(verified(party, data, text), std::make_pair(ok, c.handed_back));
      EXPECT_EQ(take_errors(), Errors{});

      std::string changed = data;
      changed[2] = '2';  // a=2: a byte that survives unescaping.
      EXPECT_EQ(verified(party, changed, text).first, failure);
      // Other entries may lie below, depending on the version and the key; only the last one, from
      // the verifier itself, is fixed.
      EXPECT_EQ(take_errors().back(), (std::array{71, 101, 103}));
      // The right data with another party's certificate: the RSA text is checked against the 2001
      // key and the GOST texts against the RSA key.
      EXPECT_EQ(verified(parties->at(name == "rsa" ? "2001" : "rsa"), data, text).first, failure);
      take_errors();
    }
  }
}

TEST_F(FormSigning, LengthZeroMeansTextForVersionsOneAndFiveAndNothingForTheOthers) {
  const Party& party = parties->at("rsa");
  const std::string data = "x=%31";
  for (const int version : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(version);
    // The explicit 0 reaches `FORM_sign` as it is. Versions 1 and 5 then sign "x=1", unescaped
    // from the terminated string, and versions 2, 3 and 4 sign no data.
    const std::string text = signed_text(party, data, version, ok, 0);
    const bool whole = version == 1 || version == 5;
    int got = 0;
    // The verifier reads a length of 0 as zero-terminated for every version; an empty text stands for none.
    EXPECT_EQ(FORM_verify(whole ? data.c_str() : "", 0, text.c_str(), party.certificate.get(), &got), ok);
    EXPECT_EQ(got, version);
  }
}

TEST_F(FormSigning, PlainSignatureIsMd5WithRsaOverTheDataAndTheFields) {
  const Party& party = parties->at("rsa");
  const std::string data = "name=Ivan&sum=100";
  const std::string text = signed_text(party, data, 2);
  // The match keeps iterators into `text`, not copies, so `text` must outlive `fields`.
  const std::smatch fields = [&] {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(text, match, std::regex{"SignVersion=2&SignDate=([0-9Z]+)&Signature=(.+)"}));
    return match;
  }();
  const std::optional<Bytes> der = decoded_value(bytes_of(fields[2].str()));
  ASSERT_TRUE(der);
  const std::string parsed = output_of("openssl asn1parse -inform DER", text_of(*der));
  EXPECT_NE(parsed.find(":md5WithRSAEncryption"), std::string::npos) << parsed;
  // The algorithm identifier must carry an explicit NULL as its parameters, not leave them out.
  EXPECT_NE(parsed.find("prim: NULL"), std::string::npos) << parsed;

  const Owned<FORM_SIGN> value = decode_whole(ByteView{*der}, d2i_FORM_SIGN);
  ASSERT_TRUE(value);
  // Only the bytes inside the bit string: `openssl dgst` expects the bare RSA signature.
  const std::string signature =
      directory->write("signature", text_of(bytes_at(value->signature->data, value->signature->length)));
  // The digest runs over the data and then the two fields, without the '&' signs that part them in
  // the text: "name=Ivan&sum=100SignVersion=2SignDate=" and the date. The '&' within the data
  // stays, as version 2 does not unescape.
  const std::string digested =
      directory->write("digested", data + "SignVersion=2" + "SignDate=" + fields[1].str());
  // `openssl dgst -verify` takes a public key and not a certificate.
  output_of("openssl x509 -in " + party.certificate_path + " -pubkey -noout > " + *directory / "public.pem");
  EXPECT_EQ(output_of("openssl dgst -md5 -verify " + *directory / "public.pem" + " -signature " + signature +
                      " " + digested),
            "Verified OK\n");
}

TEST_F(FormSigning, VersionThreeVerifiesInTheEngine) {
  const std::string data = "account=40817810&amount=1000%2C50&to=%D0%98";
  // The signature is detached, so openssl needs the data in a file of its own.
  const std::string data_path = directory->write("form-data", data);
  for (const auto& [name, party] : *parties) {
    SCOPED_TRACE(name);
    const std::string text = signed_text(party, data, 3);
    const Owned<BUFFER> cms{FORM_CMS_decode(text.c_str())};
    ASSERT_TRUE(cms);
    // On success openssl prints the content it verified, so one comparison covers the result and
    // the data. The certificate is self-signed and therefore serves as its own CA file.
    EXPECT_EQ(
        output_of("openssl cms -engine gost -verify -binary -inform DER -CAfile " + party.certificate_path +
                      " -certfile " + party.certificate_path + " -content " + data_path + " 2>/dev/null",
                  cms->text()),
        data);
    // One more byte of data must make it fail. With -noverify the certificate chain is left out,
    // so the chain cannot be the cause.
    EXPECT_THROW(output_of("openssl cms -engine gost -verify -binary -inform DER -noverify -certfile " +
                               party.certificate_path + " -content " +
                               directory->write("other-data", data + "0") + " 2>/dev/null",
                           cms->text()),
                 std::exception);
  }
}

TEST_F(FormSigning, MovedFieldBordersAndUnsignedPiecesFail) {
  const Party& gost = parties->at("2001");
  const Party& tc26 = parties->at("2012-256");
  // Version 1 digests "a=100b=2SignVersion=1SignDate=...", version 2 "a=100&b=2SignVersion=2...": a field put
  // in front of "SignVersion=" can carry the end of the data.
  const std::string one = signed_text(gost, "a=100&b=2", 1);
  const std::string two = signed_text(gost, "a=100&b=2", 2);
  // This and the next text differ only by an empty piece between two '&' signs, which version 4
  // has to keep apart.
  const std::string four = signed_text(tc26, "a=1&b=2", 4);
  const std::string four_with_gap = signed_text(tc26, "a=1&&b=2", 4);
  // A version-1 text for "a=1" with any date, its signature made by `openssl dgst` over the digested text.
  const Party& rsa = parties->at("rsa");
  // Serves as a mould: its value already names the right algorithm, and only the signature in it
  // is replaced.
  const std::string model = signed_text(rsa, "a=1", 1);
  // 11 is the length of "&Signature=".
  const std::optional<Bytes> model_der =
      decoded_value(bytes_of(model.substr(model.find("&Signature=") + 11)));
  ASSERT_TRUE(model_der);
  const auto dated = [&](const std::string& date) {
    // Signs the same bytes that the verifier puts together for "a=1" and this date, so the
    // signature is right and a refusal can only come from the form of the date.
    const std::string signature =
        output_of("openssl dgst -md5 -sign " + *directory / "rsa.key", "a=1SignVersion=1SignDate=" + date);
    // Decoded anew for each date, so that the model itself is never changed.
    const Owned<FORM_SIGN> value = decode_whole(ByteView{*model_der}, d2i_FORM_SIGN);
    set_asn1_string(*value->signature, V_ASN1_BIT_STRING, bytes_of(signature));
    // Keeps the signature's trailing zero bits, which the encoder would otherwise cut off.
    value->signature->flags = ASN1_STRING_FLAG_BITS_LEFT;
    Bytes der(i2d_FORM_SIGN(value.get(), nullptr));
    uint8_t* out = der.data();
    i2d_FORM_SIGN(value.get(), &out);
    return "SignVersion=1&SignDate=" + date + "&Signature=" + encoded_value(der);
  };
  struct Case {
    const Party* party;
    std::string data;
    std::string text;
    FormFlag flags;
    int status;
  };
  // In the second row "a=10" and "0b=2" join to "a=100b=2", the very bytes that were signed, so
  // only a check of the field names can refuse it. Among the dates, years up to 2049 need two
  // digits and later ones four, as in X.509: 20500101120000Z passes and 20260101120000Z does not.
  // "26010112000Z0" has the right length but not its 'Z' at the end. The last row gives its
  // length, 12, so that the zero byte and what follows it count as data.
  const Case cases[] = {
      {&gost, "a=100&b=2", one, FormFlag::none, ok},
      {&gost, "a=10", "0b=2&" + one, FormFlag::none, failure},
      {&gost, "a=10", one + "&0b=2", FormFlag::none, failure},
      {&gost, "a=100&b=2", two, FormFlag::none, ok},
      {&gost, "a=100&", "b=2&" + two, FormFlag::none, failure},
      {&tc26, "a=1&b=2", four, FormFlag::unescaped_data, ok},
      // Only a time as the signer writes it may follow the data: other text could carry its end.
      {&rsa, "a=1", dated("260101120000Z"), FormFlag::none, ok},
      {&rsa, "a=1", dated("20500101120000Z"), FormFlag::none, ok},
      {&rsa, "a=1", dated("20260101120000Z"), FormFlag::none, failure},
      {&rsa, "a=1", dated("2601011200Z"), FormFlag::none, failure},
      {&rsa, "a=1", dated("26010112000Z0"), FormFlag::none, failure},
      {&rsa, "a=1", dated("yesterday"), FormFlag::none, failure},
      {&rsa, "a=1", dated(""), FormFlag::none, failure},
      // Version 4 signs every byte of the escaped data, empty pieces too.
      {&tc26, "a=1&b=2&&", four, FormFlag::unescaped_data, failure},
      {&tc26, "a=1&&b=2", four, FormFlag::unescaped_data, failure},
      {&tc26, "a=1&&b=2", four_with_gap, FormFlag::unescaped_data, ok},
      {&tc26, "a=1&b=2", four_with_gap, FormFlag::unescaped_data, failure},
      {&tc26, "a=1&b=2&junk", four, FormFlag::unescaped_data, failure},
      {&tc26, std::string{"a=1&b=2\0junk", 12}, four, FormFlag::unescaped_data, failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data + " against " + c.text.substr(0, 30));
    EXPECT_EQ(verified(*c.party, c.data, c.text, c.flags).first, c.status);
    // Rows that fail leave entries that are not compared here; they must not reach the next test.
    take_errors();
  }
}

TEST_F(FormSigning, VersionFourIsEscapedAfreshWithTheSafeSetsInTurn) {
  const Party& party = parties->at("2012-256");
  const std::string plain = "e-mail=ivan@example.ru&note=a b*c_d";
  // Each set is the one before it without its first mark. The '@' of the address is kept by the
  // first only, and the '*' of the note by the first two, so the three escaped texts differ.
  for (const std::string_view safe : {"@*_-.", "*_-.", "_-."}) {
    SCOPED_TRACE(safe);
    std::string escaped_data;
    for (const std::string_view piece : {"e-mail=", "ivan@example.ru", "&", "note=", "a b*c_d"}) {
      // The '&' is a border and stays bare, and a name keeps its final '='. With the second set
      // the address becomes "ivan%40example.ru".
      escaped_data += piece == "&" ? "&" : escaped(bytes_of(piece), piece.ends_with('='), safe);
    }
    const std::string text = signed_text(party, escaped_data, 4);
    // Given the escaped data itself, the verifier has nothing to escape and hands the same text
    // back.
    EXPECT_EQ(verified(party, escaped_data, text), std::make_pair(ok, std::optional{escaped_data}));
    // From the unescaped data no data is handed back: what was verified is not what was given.
    EXPECT_EQ(verified(party, plain, text, FormFlag::unescaped_data),
              std::make_pair(ok, std::optional<std::string>{}));
    EXPECT_EQ(take_errors(), Errors{});
    // One byte more must fail with every set that the verifier tries.
    EXPECT_EQ(verified(party, plain + "x", text, FormFlag::unescaped_data).first, failure);
    take_errors();
  }
}

TEST_F(FormSigning, TextsThatAreNoPlainSignatureFail) {
  const Party& party = parties->at("rsa");
  const std::string data = "a=1";
  const std::string text = signed_text(party, data, 1);
  const size_t date = text.find("&SignDate=");
  const size_t signature = text.find("&Signature=");
  const std::string version = text.substr(0, date);
  // Without the '&' on either side, so that the pieces can be joined in any order below.
  const std::string date_field = text.substr(date + 1, signature - date - 1);
  const std::string signature_field = text.substr(signature + 1);

  // The same signature value with MD2 named: no provider has it.
  const std::optional<Bytes> der = decoded_value(bytes_of(signature_field.substr(10)));
  ASSERT_TRUE(der);
  const Owned<FORM_SIGN> md2 = decode_whole(ByteView{*der}, d2i_FORM_SIGN);
  ASSERT_TRUE(md2);
  ::X509_ALGOR_set0(md2->signatureAlgorithm, OBJ_nid2obj(Nid::md2_with_rsa).release(), V_ASN1_NULL, nullptr);
  // The signature bytes are untouched; only the algorithm named beside them has changed.
  Bytes md2_der(i2d_FORM_SIGN(md2.get(), nullptr));
  uint8_t* out = md2_der.data();
  i2d_FORM_SIGN(md2.get(), &out);

  struct Case {
    std::string text;
    int reason;  ///< Of the entry under FORM_verify_signature.
  };
  // The first five rows have the right fields in the wrong order or number. In the last two the
  // fields are well formed, but the version belongs to the digested text: the signature covers
  // "a=1SignVersion=1SignDate=...", so neither "2" nor "01" fits it.
  const Case cases[] = {
      {date_field + "&" + version + "&" + signature_field, 110},
      {version + "&" + date_field + "&" + date_field + "&" + signature_field, 110},
      {version + "&" + signature_field, 110},
      {version + "&" + date_field, 110},
      {version + "&" + date_field + "&" + signature_field + "&x=", 110},
      {version + "&" + date_field + "&Signature=" + encoded_value(md2_der), 114},
      {version + "&" + date_field + "&Signature=" + encoded_value(bytes_of("no signature")), 110},
      {"SignVersion=2&" + date_field + "&" + signature_field, 103},
      {"SignVersion=01&" + date_field + "&" + signature_field, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(verified(party, data, c.text).first, failure);
    const Errors errors = take_errors();
    // Below ours lie the entries of the decoder or of the signature check.
    EXPECT_NE(std::ranges::find(errors, std::array{71, 110, c.reason}), errors.end()) << errors.size();
    EXPECT_EQ(errors.back(), (std::array{71, 101, 103}));
  }

  int got = -1;
  EXPECT_EQ(FORM_verify(data.c_str(), 0, "SignVersion=7&Signature=AA", party.certificate.get(), &got),
            failure);
  // For a version it does not know the verifier stores 0, neither the 7 from the text nor the old
  // -1.
  EXPECT_EQ(got, 0);
  EXPECT_EQ(take_errors(), (Errors{{71, 101, 117}, {71, 101, 117}}));
}

TEST_F(FormSigning, CmsVersionsNeedTheGivenCertificate) {
  const Party& signer = parties->at("2001");
  const Party& other = parties->at("2012-256");
  const std::string data = "a=1";
  const std::string text = signed_text(signer, data, 3);
  int got = 0;
  // The data and the text belong together here; only the certificate is another party's.
  EXPECT_EQ(FORM_verify(data.c_str(), 0, text.c_str(), other.certificate.get(), &got), failure);
  take_errors();
  // A request carries no certificate: only the plain versions can be checked against its key.
  const std::string request_der =
      output_of("openssl req -engine gost -new -key " + *directory / "2001.key" +
                " -md_gost94 -subj /CN=Tarnwell-form-2001 -outform DER 2>/dev/null");
  const Owned<X509_REQ> request = decode_whole(bytes_of(request_der), d2i_X509_REQ);
  ASSERT_TRUE(request);
  EXPECT_EQ(FORM_verify_by_request(data.c_str(), 0, text.c_str(), request.get(), &got), failure);
  // The version is reported even though the verification failed.
  EXPECT_EQ(got, 3);
  take_errors();
  // The same key in the same request does verify a version 2 text.
  EXPECT_EQ(
      FORM_verify_by_request(data.c_str(), 0, signed_text(signer, data, 2).c_str(), request.get(), &got), ok);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(FormSigning, UnknownVersionsAreRefused) {
  const Party& party = parties->at("rsa");
  char* text = nullptr;
  // The numbers just outside the known versions, 1 to 5.
  for (const int version : {0, 6}) {
    EXPECT_EQ(FORM_sign("a=1", 3, &text, party.certificate.get(), key_of(party), version), signing_error);
    // A refused call leaves the caller's pointer null, so there is nothing to free.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(take_errors(), (Errors{{71, 100, 117}}));
  }
  // The version is valid here, and the absent certificate alone makes the call fail.
  EXPECT_EQ(FORM_sign("a=1", 3, &text, nullptr, key_of(party), 3), signing_error);
  EXPECT_EQ(take_errors(), (Errors{{71, 100, 107}, {71, 100, 102}}));
  EXPECT_EQ(FORM_CMS_decode(signed_text(party, "a=1", 1).c_str()), nullptr);
  // Asking a plain text for its CMS gives null without an error entry, unlike verifying it as CMS
  // below.
  EXPECT_EQ(take_errors(), Errors{});
  // A plain signature is no CMS, whatever its "Signature=" holds.
  for (const int version : {1, 2}) {
    EXPECT_EQ(FORM_verify_cms_signature("a=1", 3, signed_text(party, "a=1", version).c_str(),
                                        party.certificate.get(), 0),
              failure);
    // The same reason, 117, as for an unknown version, and no other entry: the refusal comes from
    // the version and not from a failed attempt to read the value as CMS.
    EXPECT_EQ(take_errors(), (Errors{{71, 101, 117}})) << version;
  }
}

}  // namespace
}  // namespace tarnwell
