/*
 * Exercises certificates on a token through CERT_CTX and pkcs11_import_certificate, against the
 * token object of the TokenTest fixture. The tests plant raw objects with store, run the library
 * through the contexts that writer and reader prepare, and then compare the raw objects from
 * certificates() or the fields of the context. The error queue is part of the result: take_errors
 * empties it, so a comparison covers what was raised since the one before. Tables that write run
 * token->reset() for each case, because their checks count all certificate objects on the token.
 */
#include "pki/objects/certificate_token.h"

#include <gtest/gtest.h>

#include "pki/objects/samples.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/symset.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

class TokenCertificates : public TokenTest {
 protected:
  /// A certificate object as another program might have stored it.
  void store(ByteView id, ByteView value, std::optional<CK_ULONG> category = std::nullopt) const {
    // The object goes straight to the token, past the library, so it can have forms that a write
    // does not make, such as an empty subject, no label, or a value that is no certificate.
    TokenObject object{{CKA_CLASS, number_value(CKO_CERTIFICATE)},
                       {CKA_CERTIFICATE_TYPE, number_value(CKC_X_509)},
                       {CKA_ID, {id.begin(), id.end()}},
                       {CKA_VALUE, {value.begin(), value.end()}},
                       {CKA_SUBJECT, {}}};
    // Without a category the attribute is absent, which differs from one that is present with the
    // value 0. The read test needs both forms.
    if (category) object.emplace(CKA_CERTIFICATE_CATEGORY, number_value(*category));
    token->store(object);
  }

  std::vector<TokenObject> certificates() const {
    return token->objects({{CKA_CLASS, number_value(CKO_CERTIFICATE)}});
  }

  /// A context that holds the certificate and has the path.
  static Owned<CERT_CTX> writer(ByteView der, const std::string& path, int category) {
    // The order matters. The bytes are read before the path is set, because setting a token path
    // drops the byte source and turns later reads to the token. The certificate already read stays
    // in the context and is what a write then stores.
    Owned<CERT_CTX> ctx{CERT_CTX_new()};
    EXPECT_EQ(CERT_CTX_set_buffer(ctx.get(), der.data(), std::ssize(der)), 1);
    EXPECT_EQ(CERT_CTX_read(ctx.get()), 1);
    EXPECT_EQ(CERT_CTX_set_path(ctx.get(), path.c_str()), 1);
    EXPECT_EQ(CERT_CTX_set_category(ctx.get(), category), 1);
    return ctx;
  }

  /// A context that has read the path, starting from the category.
  static Owned<CERT_CTX> reader(const std::string& path, int category = 0) {
    Owned<CERT_CTX> ctx{CERT_CTX_new()};
    EXPECT_EQ(CERT_CTX_set_path(ctx.get(), path.c_str()), 1);
    // The field is set directly, so a test can tell a category taken from the token from one left
    // alone. The result of the read is not checked here; callers judge it by the certificate and
    // the category.
    ctx->category = category;
    CERT_CTX_read(ctx.get());
    return ctx;
  }

  static Bytes der_of(const CERT_CTX& ctx) {
    const Owned<BUFFER> der{CERT_get(ctx.certificate.get(), Format::der)};
    // Without an encoding the result is empty, so a comparison with the expected DER fails instead
    // of following a null pointer.
    return der ? Bytes{der->bytes().begin(), der->bytes().end()} : Bytes{};
  }

  // The tests compare Cyrillic ids byte for byte with the literals in this file, so both settings
  // stay UTF-8 for as long as the fixture lives.
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  const Bytes d2 = sample_bytes(sample::rfc9215_d2, "certificate");
  const Bytes rfc4491 = sample_bytes(sample::rfc4491_2001, "certificate");
};

TEST_F(TokenCertificates, WriteMakesTheCertificateObjectOfPkcs11) {
  const struct {
    int category;
    std::optional<Bytes> stored;  ///< Nothing: no CKA_CERTIFICATE_CATEGORY at all.
  } cases[] = {{0, std::nullopt}, {1, number_value(1)}, {2, number_value(2)}};
  for (const auto& [category, stored] : cases) {
    SCOPED_TRACE(category);
    // The objects of the case before have to go, or the count of one below would not show what
    // this write made.
    token->reset();
    ASSERT_EQ(CERT_CTX_write(writer(d2, token.path("сертификаты\\корень"), category).get(), Format::der), 1);
    EXPECT_EQ(take_errors(), Errors{});

    const std::vector<TokenObject> objects = certificates();
    ASSERT_EQ(objects.size(), 1U);
    TokenObject expected{{CKA_CLASS, number_value(CKO_CERTIFICATE)},
                         {CKA_CERTIFICATE_TYPE, number_value(CKC_X_509)},
                         {CKA_TOKEN, flag_value(true)},
                         {CKA_LABEL, text_value("Certificate")},
                         {CKA_ID, text_value("сертификаты\\корень")},
                         {CKA_VALUE, d2},
                         {CKA_SUBJECT, from_hex("30123110300e060355040313074578616d706c65")}};
    if (stored) expected.emplace(CKA_CERTIFICATE_CATEGORY, *stored);
    // Only the listed attributes are compared, so further ones on the object do not fail the test.
    // The category is the exception: the next check also demands its absence for category 0.
    for (const auto& [type, value] : expected) EXPECT_EQ(objects[0].at(type), value) << type;
    EXPECT_EQ(objects[0].contains(CKA_CERTIFICATE_CATEGORY), stored.has_value());
  }
}

TEST_F(TokenCertificates, WriteReplacesEveryCertificateWithTheIdAndNothingElse) {
  store(bytes_of("ca"), rfc4491, 2);
  store(bytes_of("ca"), rfc4491);  // A second certificate under the same id: both go.
  store(bytes_of("other"), rfc4491);
  // The key pair shares the id with the certificates, so a replacement that searched by id alone,
  // without the class, would destroy it too.
  import_key_pair("ca", token_answers().front());

  ASSERT_EQ(CERT_CTX_write(writer(d2, token.path("ca"), 1).get(), Format::der), 1);
  std::vector<Bytes> values;
  for (const TokenObject& object : certificates()) values.push_back(object.at(CKA_VALUE));
  // Three certificates less the two under "ca" plus the new one make two. The order counts as
  // well: the untouched one under "other" comes first, the new one last.
  EXPECT_EQ(values, (std::vector{rfc4491, d2}));
  EXPECT_EQ(token->objects({{CKA_ID, text_value("ca")}}).size(), 3U);  // The key pair and the new one.
  EXPECT_EQ(take_errors(), Errors{});
}

// One object with the old value has to remain in each case. When creation fails, the old
// certificate must still be there, so it cannot be given up before the new one exists. When
// destruction fails, the new one must not stay beside the old.
TEST_F(TokenCertificates, FailedWriteLeavesTheTokenAsItWas) {
  const struct {
    const char* name;
    const char* failing;  ///< The function whose first call fails; null: the PIN is wrong.
    Errors errors;
  } cases[] = {
      {"creation", "C_CreateObject", {{81, 148, 12}, {81, 164, 12}}},
      {"destruction", "C_DestroyObject", {{81, 136, 12}, {81, 165, 12}, {81, 164, 12}}},
      {"login", nullptr, {{81, 126, 106}, {81, 164, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    token->reset();
    store(bytes_of("ca"), rfc4491, 2);
    if (c.failing != nullptr) {
      // Only the first call of the function fails, so a later C_DestroyObject in the same write,
      // such as one that takes the new object back, can still succeed.
      token->fail_call(1, CKR_DEVICE_ERROR, c.failing);
    } else {
      pin = "00000000";
    }
    EXPECT_EQ(CERT_CTX_write(writer(d2, token.path("ca"), 1).get(), Format::der), 0);
    EXPECT_EQ(take_errors(), c.errors);
    // Both settings belong to the fixture and outlast the case, so they are undone here; the cases
    // can then stand in any order.
    token->stop_failing();
    pin = TokenControl::user_pin;

    const std::vector<TokenObject> objects = certificates();
    ASSERT_EQ(objects.size(), 1U);
    EXPECT_EQ(objects[0].at(CKA_VALUE), rfc4491);
  }
}

TEST_F(TokenCertificates, WriteRefusesAContextWithoutPathOrCertificate) {
  const Owned<CERT_CTX> ctx{CERT_CTX_new()};
  // The token method is called directly, because it is a token path that selects it and this
  // context has none yet.
  EXPECT_EQ(pkcs11_certificate_write(ctx.get(), Format::der), 0);
  ASSERT_EQ(CERT_CTX_set_path(ctx.get(), token.path("ca").c_str()), 1);
  EXPECT_EQ(CERT_CTX_write(ctx.get(), Format::der), 0);
  EXPECT_EQ(CERT_CTX_write(writer(d2, token.path(""), 1).get(), Format::der), 0);
  EXPECT_EQ(pkcs11_certificate_write(nullptr, Format::der), 0);
  // One entry for each of the four refused writes, in order: no path, no certificate, an empty id,
  // a null context. The empty id has a different last number from the others.
  EXPECT_EQ(take_errors(), (Errors{{81, 164, 35}, {81, 164, 35}, {81, 164, 12}, {81, 164, 35}}));
  // The refusals come before any call to the token, so not even a session is opened for them.
  EXPECT_EQ(token->calls(), 0);
}

TEST_F(TokenCertificates, ReadFindsTheIdWithoutALoginAndTakesAGivenCategory) {
  store(bytes_of("корень"), d2, 2);
  store(bytes_of("без категории"), d2);
  store(bytes_of("категория 0"), d2, 0);
  // The id is two bytes here, while the path below spells it as the four characters 01ab, so a
  // read must also try the id as hexadecimal. Text still works when it looks like hexadecimal:
  // other tests find "ca" under its two letters.
  store(from_hex("01ab"), rfc4491, 1);
  // The value is PEM text instead of DER, and the read has to give the same certificate as from
  // DER.
  store(bytes_of("pem"), bytes_of(pem_of(rfc4491, "CERTIFICATE")), 1);

  const struct {
    const char* id;
    int category;  ///< After a read into a context that had 3.
    const Bytes& der;
  } cases[] = {
      {"корень", 2, d2},    {"без категории", 3, d2}, {"категория 0", 3, d2},
      {"01ab", 1, rfc4491}, {"pem", 1, rfc4491},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Starting from 3, a value that no object here has, shows which reads took a category. A
    // stored 2 replaces it, while a missing category and a stored 0 both leave 3.
    const Owned<CERT_CTX> ctx = reader(token.path(c.id), 3);
    ASSERT_NE(CERT_CTX_get_cert(ctx.get()), nullptr);
    EXPECT_EQ(der_of(*ctx), c.der);
    EXPECT_EQ(ctx->category, c.category);
    EXPECT_EQ(take_errors(), Errors{});
  }
  // Reading certificates must work without a login, so no PIN may be asked for in any of the
  // cases.
  EXPECT_EQ(token->calls("C_Login"), 0);
  EXPECT_EQ(pin_requests, 0);
}

TEST_F(TokenCertificates, FailedReadLeavesNoCertificateAndTheCategory) {
  store(bytes_of("garbage"), bytes_of("no certificate"), 2);
  store(bytes_of("good"), d2, 1);

  // The context first gets a certificate and category 1, so that the failing reads have something
  // to drop and something to keep. The garbage object carries category 2, which must not be taken
  // when its value does not parse.
  const Owned<CERT_CTX> ctx = reader(token.path("good"), 0);
  ASSERT_EQ(ctx->category, 1);
  const struct {
    const char* path;
    Errors errors;
  } cases[] = {
      {"garbage", {{66, 145, 66}, {66, 161, 12}}},
      {"missing", {{81, 161, 12}}},
      {"", {{81, 161, 12}}},
  };
  for (const auto& [id, errors] : cases) {
    SCOPED_TRACE(id);
    ASSERT_EQ(CERT_CTX_set_path(ctx.get(), token.path(id).c_str()), 1);
    EXPECT_EQ(CERT_CTX_read(ctx.get()), 0);
    EXPECT_EQ(CERT_CTX_get_cert(ctx.get()), nullptr);
    EXPECT_EQ(ctx->category, 1);
    const Errors taken = take_errors();
    // Only the end of the queue is compared, as parsing may put entries of its own before it. With
    // five entries taken and two expected, the last two count. This check must stop the test when
    // there are fewer, or the iterator below would point before the beginning.
    ASSERT_GE(taken.size(), errors.size());
    EXPECT_EQ(Errors(taken.end() - std::ssize(errors), taken.end()), errors);
  }
}

TEST_F(TokenCertificates, TheTokenPathChoosesTheMethod) {
  store(bytes_of("ca"), rfc4491);
  // The bytes hold d2 and the token holds rfc4491, so the DER shows which source a read used.
  const Owned<CERT_CTX> ctx{CERT_CTX_new()};
  ASSERT_EQ(CERT_CTX_set_buffer(ctx.get(), d2.data(), std::ssize(d2)), 1);
  ASSERT_EQ(CERT_CTX_set_path(ctx.get(), token.path("ca").c_str()), 1);
  EXPECT_EQ(ctx->method, CERT_CTX_pkcs11_method());
  EXPECT_EQ(std::string{ctx->method->name}, "certificate pkcs11 method");
  EXPECT_FALSE(ctx->source);
  ASSERT_EQ(CERT_CTX_read(ctx.get()), 1);
  EXPECT_EQ(der_of(*ctx), rfc4491);

  // Bytes given now leave the method, which then finds no path.
  ASSERT_EQ(CERT_CTX_set_buffer(ctx.get(), d2.data(), std::ssize(d2)), 1);
  EXPECT_EQ(ctx->method, CERT_CTX_pkcs11_method());
  EXPECT_EQ(CERT_CTX_read(ctx.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 161, 35}}));
  EXPECT_EQ(pkcs11_certificate_read(nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 161, 35}}));
}

TEST_F(TokenCertificates, ImportStoresAFileUnderTheTokenDirectory) {
  const ScratchDirectory directory;
  const std::string file = directory.write("ca.pem", pem_of(d2, "CERTIFICATE"));
  const std::string under_root = token.path("корень");
  // A plain target is joined to the directory with one backslash, whether or not the directory
  // ends in one: "certs\" and "alice" give "certs\alice". A target that is itself a token path
  // wins over the directory, so carol is not stored under certs. A drive path, a missing or empty
  // directory for a plain name, and an overlong target are refused.
  const struct {
    const char* token;
    std::string target;
    int result;
    const char* id;  ///< Where it is stored.
  } cases[] = {
      {"pkcs11:/gosttoken/certs\\", "alice", 1, "certs\\alice"},
      {"pkcs11:/gosttoken/certs", "bob", 1, "certs\\bob"},
      {nullptr, under_root, 1, "корень"},
      {"pkcs11:/gosttoken/certs", "pkcs11:/gosttoken/carol", 1, "carol"},
      {"pkcs11:/gosttoken", "c:\\dave", 0, nullptr},
      {"", "erin", 0, nullptr},
      {nullptr, "erin", 0, nullptr},
      {"pkcs11:/gosttoken", std::string(4096, 'x'), 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 20));
    token->reset();
    EXPECT_EQ(pkcs11_import_certificate(file.c_str(), c.token, c.target.c_str(), 2), c.result);
    const std::vector<TokenObject> objects = certificates();
    ASSERT_EQ(objects.size(), c.id == nullptr ? 0U : 1U);
    if (c.id != nullptr) {
      EXPECT_EQ(objects[0].at(CKA_ID), text_value(c.id));
      EXPECT_EQ(objects[0].at(CKA_VALUE), d2);  // DER, though the file is PEM.
      EXPECT_EQ(objects[0].at(CKA_CERTIFICATE_CATEGORY), number_value(2));
    }
    take_errors();
  }
  // The last case of the table is refused after a reset, so the token is empty here and the final
  // check shows that these three calls stored nothing. A successful case added at the end of the
  // table would break that check.
  EXPECT_EQ(pkcs11_import_certificate((directory / "missing").c_str(), nullptr, under_root.c_str(), 1), 0);
  EXPECT_EQ(pkcs11_import_certificate(nullptr, nullptr, under_root.c_str(), 1), 0);
  EXPECT_EQ(pkcs11_import_certificate(file.c_str(), nullptr, nullptr, 1), 0);
  EXPECT_TRUE(certificates().empty());
}

}  // namespace
}  // namespace tarnwell
