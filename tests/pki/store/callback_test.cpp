/*
 * Tests the lookup method that asks an application's function for a certificate by issuer and
 * serial. Here give is that function: it answers from the global `application` and records each
 * call there, so a test sets that up before it searches. A search asks for the length first,
 * without a buffer, and then has a buffer filled. What was written is used only if it parses and
 * matches the issuer and serial asked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "pki/store/methods.h"
#include "pki/store/store.h"
#include "support/errors.h"
#include "support/openssl_authority.h"

namespace tarnwell {
namespace {

/// What the application's function gives, and what it was asked.
struct Application {
  Bytes certificate;   ///< The DER it hands over.
  int claimed = 0;     ///< The length it claims; 0: that of the certificate.
  int overstated = 0;  ///< Added to the length written.
  // Returned by both kinds of call; 0 refuses.
  int answer = 1;
  std::vector<std::string> calls;
};
// Global because give receives no pointer of the application's own: both reserved arguments are
// null.
Application application;

int give(int operation, const X509_NAME* issuer, const ASN1_INTEGER* serial, void* reserved1, void* reserved2,
         uint8_t* buffer, int* length) {
  EXPECT_TRUE(issuer != nullptr && serial != nullptr && reserved1 == nullptr && reserved2 == nullptr);
  application.calls.push_back(std::to_string(operation) + (buffer == nullptr ? " length" : " fill"));
  const int size =
      application.claimed != 0 ? application.claimed : static_cast<int>(application.certificate.size());
  if (buffer == nullptr) {
    *length = size;
  } else {
    // On the second call the length comes in as the size of the buffer, which has to be what the
    // first call gave.
    if (*length != size) return 0;
    // Copies no more than the certificate holds, even if the claimed length is larger. A claim of
    // 100 hands over its first 100 bytes.
    std::copy_n(application.certificate.begin(), std::min<size_t>(size, application.certificate.size()),
                buffer);
    *length = size + application.overstated;
  }
  return application.answer;
}

TEST(CallbackMethod, TakesTheCertificateThatTheApplicationGivesForTheIssuerAndSerial) {
  const IssuedPath path = issue_path();
  const Owned<X509> end = certificate_in(path.end);
  ASSERT_TRUE(end);
  const Owned<X509_STORE> store{X509_STORE_new()};
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_callback(), "application", 0);
  // Control 11 sets the function. The control takes its argument as a character pointer, so the
  // function's address travels as one.
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup, 11, std::bit_cast<const char*>(&give), 0, nullptr), 1);
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup, 9, "/", 0, nullptr), 0);
  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store.get(), nullptr, nullptr);

  // A length of 0 or a refusal ends the search after the first call. In the other failing cases
  // the buffer is filled and the result then dropped, for its serial, its overstated length or its
  // cut DER.
  const struct {
    const char* what;
    Bytes certificate;
    int claimed;
    int overstated;
    int answer;
    int found;
    std::vector<std::string> calls;
  } cases[] = {
      {"the certificate", path.end, 0, 0, 1, 1, {"1 length", "1 fill"}},
      {"another serial", path.revoked, 0, 0, 1, 0, {"1 length", "1 fill"}},
      {"no certificate", {}, 0, 0, 1, 0, {"1 length"}},
      {"a refusal", path.end, 0, 0, 0, 0, {"1 length"}},
      {"more written than the buffer holds", path.end, 0, 1, 1, 0, {"1 length", "1 fill"}},
      {"a cut certificate", path.end, 100, 0, 1, 0, {"1 length", "1 fill"}},
  };
  for (const auto& [what, certificate, claimed, overstated, answer, found, calls] : cases) {
    SCOPED_TRACE(what);
    // Also empties the record of calls from the case before.
    application = {certificate, claimed, overstated, answer, {}};
    const Owned<Stack<X509>> given{X509_STORE_cert_by_issuer_serial(
        &context, X509_get_issuer_name(end.get()), X509_get_serialNumber(end.get()), nullptr)};
    EXPECT_EQ(sk_X509_num(given.get()), found);
    EXPECT_EQ(application.calls, calls);
    if (found == 1) {
      // The lookup was added with a trust of 0, so what it finds is not marked as trusted.
      EXPECT_EQ(X509_get_trusted(sk_X509_value(given.get(), 0)), 0);
    }
  }

  // It serves no other search.
  application = {path.authority, 0, 0, 1, {}};
  // The application now offers the very issuer that is searched for, so finding nothing shows that
  // it was not asked.
  EXPECT_EQ(X509_STORE_cert_by_subject_keyid(&context, X509_get_issuer_name(end.get()),
                                             X509_get0_extensions(end.get()), nullptr),
            nullptr);
  EXPECT_EQ(X509_STORE_crl_by_issuer_keyid(&context, end.get(), nullptr, nullptr), nullptr);
  EXPECT_TRUE(application.calls.empty());
  // The context is released by hand, while the store it refers to is still alive.
  X509_STORE_CTX_cleanup(&context);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CallbackMethod, FindsNothingWithoutAFunction) {
  const IssuedPath path = issue_path();
  const Owned<X509> end = certificate_in(path.end);
  // A lookup by itself, without a store and without control 11, so there is no function to ask.
  const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_callback(), nullptr, 1)};
  const Owned<Stack<X509>> found{sk_X509_new_null()};
  EXPECT_EQ(X509_LOOKUP_cert_by_issuer_serial(lookup.get(), X509_get_issuer_name(end.get()),
                                              X509_get_serialNumber(end.get()), found.get(), 0),
            0);
  EXPECT_EQ(sk_X509_num(found.get()), 0);
}

}  // namespace
}  // namespace tarnwell
