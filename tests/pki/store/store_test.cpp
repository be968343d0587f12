/*
 * Builds lookups and stores from issued certificates and CRLs and checks what they keep, which
 * lookups a search asks and which certificates a store trusts. Objects go into a lookup directly,
 * through the store's last added lookup, or from files and directories; searches then run through
 * an X509_STORE_CTX, initialised on the store first and cleaned up afterwards. Trust shows in two
 * places that must not be confused: the mark on the X509 itself, which a later add can rewrite,
 * and the store's own answer, which goes by the bytes in its enabled trusted lookups. Callbacks
 * record into global state, the list of notices and the current Counting, so tests clear it
 * between steps.
 */
#include "pki/store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "pki/store/methods.h"
#include "pki/x509/comparison.h"
#include "support/errors.h"
#include "support/openssl_authority.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// Throws instead of handing on null, so an unreadable input ends the test here and GoogleTest
// reports the exception as a failure. The caller owns the certificate.
Owned<X509> read(ByteView der) {
  Owned<X509> certificate = certificate_in(der);
  if (!certificate) throw std::runtime_error{"unreadable certificate"};
  return certificate;
}

Owned<X509_CRL> read_crl(ByteView der) {
  Owned<X509_CRL> crl = crl_in(der);
  if (!crl) throw std::runtime_error{"unreadable CRL"};
  return crl;
}

// Pipes the DER through the openssl command line tool, which writes PEM when no output form is
// named. `crl` must match what the DER holds, because the tool reads the two kinds with different
// subcommands.
std::string pem(const Bytes& der, bool crl = false) {
  return output_of(crl ? "openssl crl -inform DER" : "openssl x509 -inform DER", text_of(der));
}

/// What the notices of a lookup told, as "event:file" with the file's last part.
std::vector<std::string> heard;

// Runs as the notice callback of a lookup and checks each notice as it arrives, besides recording
// it. The list it appends to is shared, so a test clears it before the calls whose notices it
// compares.
void hear(const X509_LOOKUP_NOTICE* notice) {
  const std::string file = notice->file == nullptr ? "" : notice->file;
  // Without a slash rfind gives npos, and npos + 1 wraps round to 0, so the whole name is kept.
  // Event 4 for a path that ends in "/missing" is recorded as "4:missing".
  heard.push_back(std::to_string(static_cast<int>(notice->event)) + ":" + file.substr(file.rfind('/') + 1));
  EXPECT_EQ(notice->reserved, 0);
  // The object must be null for exactly these two events; with any other event it must be there.
  EXPECT_EQ(notice->object == nullptr,
            notice->event == LookupEvent::reading || notice->event == LookupEvent::nothing);
}

TEST(Lookup, MarksASelfIssuedCertificateThatATrustedLookupTakes) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509> authority = read(path.authority);
  const Owned<X509_LOOKUP> trusted{X509_LOOKUP_new(X509_LOOKUP_trusted(), "anchors", 1)};
  const Owned<X509_LOOKUP> untrusted{X509_LOOKUP_new(X509_LOOKUP_local(), nullptr, 0)};
  // The same method as `trusted`, but with trust 2. The last step expects no mark from it, so the
  // method alone does not decide.
  const Owned<X509_LOOKUP> other{X509_LOOKUP_new(X509_LOOKUP_trusted(), nullptr, 2)};

  // The steps share their X509s and depend on their order: the root's mark goes 1, 0, 1, 0 as each
  // add sets it anew. The authority stays at 0 even in the trusted lookup, because it is not
  // self-issued.
  const struct {
    X509_LOOKUP* lookup;
    X509* certificate;
    int mark;
  } steps[] = {
      {trusted.get(), root.get(), 1},   {trusted.get(), authority.get(), 0},
      {untrusted.get(), root.get(), 0},  // The mark is the X509's: the untrusted add takes it away.
      {trusted.get(), root.get(), 1},   {other.get(), root.get(), 0},
  };
  for (const auto& [lookup, certificate, mark] : steps) {
    EXPECT_EQ(X509_LOOKUP_add_cert(lookup, certificate), 1);
    EXPECT_EQ(X509_get_trusted(certificate), mark);
  }
  // The root went in twice and the authority once. The lookup was given no flags, so it keeps the
  // repeated root.
  EXPECT_EQ(sk_X509_num(trusted->certificates.get()), 3);
  EXPECT_EQ(X509_LOOKUP_add_cert(nullptr, root.get()), 0);
  EXPECT_EQ(X509_LOOKUP_add_cert(trusted.get(), nullptr), 0);
  EXPECT_EQ(X509_LOOKUP_add_crl(trusted.get(), nullptr), 0);
}

TEST(Lookup, KeepsOneCopyOfEqualCertificatesAndCrlsWhenAsked) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  // A second X509 object with the same bytes: comparing pointers would not show it to be a
  // duplicate.
  const Owned<X509> copy = read(path.root);
  const Owned<X509_CRL> crl = read_crl(path.root_crl);
  const Owned<X509_CRL> crl_copy = read_crl(path.root_crl);

  for (const LookupFlag flags :
       {LookupFlag::none, LookupFlag::unique_certificates | LookupFlag::unique_crls}) {
    const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_local(), nullptr, 0)};
    lookup->flags = flags;
    // The root, its equal copy and the root again. Each add answers 1 even where the lookup drops
    // the duplicate, so the result does not tell whether the lookup grew; only the counts below
    // do, 3 without the flags and 1 with them.
    for (X509* certificate : {root.get(), copy.get(), root.get()}) {
      EXPECT_EQ(X509_LOOKUP_add_cert(lookup.get(), certificate), 1);
    }
    for (X509_CRL* list : {crl.get(), crl_copy.get()}) EXPECT_EQ(X509_LOOKUP_add_crl(lookup.get(), list), 1);
    const bool unique = flags != LookupFlag::none;
    EXPECT_EQ(sk_X509_num(lookup->certificates.get()), unique ? 1 : 3);
    EXPECT_EQ(sk_X509_CRL_num(lookup->crls.get()), unique ? 1 : 2);
  }
  // Each holder holds its own reference.
  EXPECT_EQ(root->references.value(), 1);
}

TEST(Lookup, CallsItsMethodsSlotsOrAnswersForTheEmptyOnes) {
  const Owned<X509_LOOKUP> local{X509_LOOKUP_new(X509_LOOKUP_local(), "", 0)};
  EXPECT_FALSE(local->name);
  EXPECT_EQ(X509_LOOKUP_init(local.get()), 1);
  EXPECT_EQ(X509_LOOKUP_shutdown(local.get()), 1);
  EXPECT_EQ(X509_LOOKUP_ctrl(local.get(), 9, "/", 0, nullptr), 1);

  // This lookup was given no method. Init and shutdown then answer 0 and ctrl answers -1, where
  // the local lookup above answers 1 to all three.
  X509_LOOKUP bare;
  EXPECT_EQ(X509_LOOKUP_init(&bare), 0);
  EXPECT_EQ(X509_LOOKUP_shutdown(&bare), 0);
  EXPECT_EQ(X509_LOOKUP_ctrl(&bare, 9, "/", 0, nullptr), -1);
  EXPECT_EQ(X509_LOOKUP_enable(nullptr), 0);
  EXPECT_EQ(X509_LOOKUP_new(nullptr, "x", 0), nullptr);

  // Static, so that the lambda below can reach the counter without a capture; a lambda with
  // captures does not convert to a plain function pointer.
  static int made = 0;
  static X509_LOOKUP_METHOD refusing{};
  // Counts the call and then, by the comma operator, returns 0. A method that refuses its new item
  // makes X509_LOOKUP_new answer null, and `made` shows that it was asked just once.
  refusing.new_item = [](X509_LOOKUP*) { return ++made, 0; };
  EXPECT_EQ(X509_LOOKUP_new(&refusing, "x", 0), nullptr);
  EXPECT_EQ(made, 1);
}

/// A method whose subject search appends `answer` when it is set, and counts the calls.
struct Counting {
  X509_LOOKUP_METHOD method{};
  // The callback matches lookups to answers by name, so a test can swap the answers while the
  // store keeps its lookups. A null answer stands for a lookup that finds nothing.
  std::vector<std::pair<std::string, X509*>> lookups;  ///< Name and answer of each lookup made.
  // Names in the order in which the lookups were asked, by both kinds of search. It only grows
  // until a test clears it.
  std::vector<std::string> asked;

  // The callbacks capture nothing and get no pointer to their Counting, so they reach it through
  // this one. Each constructor takes it over, which allows one Counting in use at a time.
  static Counting* current;

  Counting() {
    current = this;
    method.name = "counting";
    method.cert_by_subject_keyid = [](X509_LOOKUP* lookup, const X509_NAME*, const STACK_OF(X509_EXTENSION)*,
                                      Stack<X509>* found, int) {
      // The name is dereferenced unchecked, so every lookup added with this method needs one.
      current->asked.push_back(*lookup->name);
      for (const auto& [name, answer] : current->lookups) {
        // The stack adopts a reference and releases it when it is freed. share() gives it one of
        // its own, so the test's certificate outlives the result.
        if (name == *lookup->name && answer != nullptr) found->adopt(share(answer));
      }
      // The answer is 1 even when nothing was appended: what was found shows in the stack alone.
      return 1;
    };
    // Appends no CRL, so no lookup can end the search by finding one and the full order of asking
    // is recorded.
    method.crl_by_issuer_keyid = [](X509_LOOKUP* lookup, const X509*, Stack<X509_CRL>*, int, const tm*) {
      current->asked.push_back(*lookup->name);
      return 1;
    };
  }
};
Counting* Counting::current = nullptr;

TEST(Store, AsksTrustedLookupsFirstAndEndsEachPassAtTheFirstThatFinds) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509> look_alike = read(path.root_look_alike);
  // Declared before the store and so destroyed after it: the store's lookups are made with the
  // address of this object's method.
  Counting counting;
  const Owned<X509_STORE> store{X509_STORE_new()};
  // An untrusted lookup is added first on purpose, so that asking the trusted ones first cannot
  // come from store order. T2 and U2 stand behind a lookup of their own kind that finds something,
  // and must not be asked.
  counting.lookups = {{"U1", look_alike.get()}, {"T1", root.get()}, {"T2", root.get()}, {"U2", nullptr}};
  for (const auto& [name, answer] : counting.lookups) {
    // The first letter of the name sets the trust: T1 and T2 get 1, U1 and U2 get 0.
    ASSERT_TRUE(X509_STORE_add_lookup(store.get(), &counting.method, name.c_str(), name[0] == 'T' ? 1 : 0));
  }
  // Trust 3 belongs to neither pass: the certificate searches below never ask this lookup, while
  // the CRL search does.
  ASSERT_TRUE(X509_STORE_add_lookup(store.get(), &counting.method, "other", 3));

  X509_STORE_CTX context;
  ASSERT_EQ(X509_STORE_CTX_init(&context, store.get(), nullptr, nullptr), 1);
  const Owned<Stack<X509>> found{X509_STORE_cert_by_subject_keyid(&context, nullptr, nullptr, nullptr)};
  // T1 finds the root and ends the trusted pass before T2; U1 finds the look-alike and ends the
  // untrusted pass before U2. A find in the first pass does not cancel the second, so the stack
  // holds two, the trusted one first.
  EXPECT_EQ(counting.asked, (std::vector<std::string>{"T1", "U1"}));
  ASSERT_EQ(sk_X509_num(found.get()), 2);
  EXPECT_EQ(sk_X509_value(found.get(), 0), root.get());
  EXPECT_EQ(sk_X509_value(found.get(), 1), look_alike.get());

  // A CRL search asks every lookup in store order, whatever it is trusted with.
  counting.asked.clear();
  EXPECT_EQ(X509_STORE_crl_by_issuer_keyid(&context, root.get(), nullptr, nullptr), nullptr);
  EXPECT_EQ(counting.asked, (std::vector<std::string>{"U1", "T1", "T2", "U2", "other"}));

  // A disabled lookup is passed over; finding all asks every one of each pass.
  counting.asked.clear();
  X509_LOOKUP_disable(X509_STORE_get_lookup_by_name(store.get(), "T1"));
  // The context was initialised before this change and the disabling above, and its next search
  // obeys both: it reads the store when it searches, not a copy taken at init.
  store->find_all_certificates = 1;
  const Owned<Stack<X509>> all{X509_STORE_cert_by_subject_keyid(&context, nullptr, nullptr, nullptr)};
  EXPECT_EQ(counting.asked, (std::vector<std::string>{"T2", "U1", "U2"}));
  // T2 gives the root, U1 the look-alike and U2 nothing, which makes two.
  EXPECT_EQ(sk_X509_num(all.get()), 2);

  // Nothing found: no stack.
  counting.asked.clear();
  // Only the answers change. T1 is still disabled and finding all is still on, so this search goes
  // through the same lookups as the last one.
  counting.lookups = {{"U1", nullptr}, {"T1", nullptr}, {"T2", nullptr}, {"U2", nullptr}};
  EXPECT_EQ(X509_STORE_cert_by_subject_keyid(&context, nullptr, nullptr, nullptr), nullptr);
  X509_STORE_CTX_cleanup(&context);
}

TEST(Store, SearchesItsListsForIssuersSerialsAndCrls) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509> authority = read(path.authority);
  const Owned<X509> end = read(path.end);
  const Owned<X509> look_alike = read(path.root_look_alike);
  const Owned<X509_STORE> store{X509_STORE_new()};
  X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
  // The store adds to the lookup added last, so the root and its CRL must go in before the local
  // lookup exists. Moved below it, they would land among the untrusted objects.
  ASSERT_EQ(X509_STORE_add_cert(store.get(), root.get()), 1);
  // The temporary drops its reference at the end of the statement; the CRL lives on through the
  // reference that the lookup holds.
  ASSERT_EQ(X509_STORE_add_crl(store.get(), read_crl(path.root_crl).get()), 1);
  X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "local", 0);
  for (X509* certificate : {look_alike.get(), authority.get()}) X509_STORE_add_cert(store.get(), certificate);
  X509_STORE_add_crl(store.get(), read_crl(path.authority_crl).get());
  X509_STORE_add_crl(store.get(), read_crl(path.root_look_alike_crl).get());

  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store.get(), end.get(), nullptr);
  // Names the certificates by comparing them with the test's own objects. The store holds only
  // three, so "other" can only mean the look-alike.
  const auto names_of = [&](const auto* found) {
    std::vector<std::string> names;
    for (int index = 0; index < sk_X509_num(found); ++index) {
      const X509* certificate = sk_X509_value(found, index);
      names.push_back(X509_compare(certificate, root.get()) == 0        ? "root"
                      : X509_compare(certificate, authority.get()) == 0 ? "authority"
                                                                        : "other");
    }
    return names;
  };
  // Searches with the child's issuer name and its extensions, so that the key identifier can tell
  // apart issuers that share a name. The authority must get the root alone, although the
  // look-alike is in the store as well.
  const auto issuers_of = [&](const X509* child) {
    const Owned<Stack<X509>> found{X509_STORE_cert_by_subject_keyid(&context, X509_get_issuer_name(child),
                                                                    X509_get0_extensions(child), nullptr)};
    return names_of(found.get());
  };
  EXPECT_EQ(issuers_of(end.get()), std::vector<std::string>{"authority"});
  EXPECT_EQ(issuers_of(authority.get()), std::vector<std::string>{"root"});

  // Pairs the authority's serial number with the issuer name of the end certificate. Each half
  // occurs on some certificate of the path but no certificate carries both, so nothing may be
  // found. The next search uses the authority's own pair and finds it.
  const Owned<Stack<X509>> by_serial{X509_STORE_cert_by_issuer_serial(
      &context, X509_get_issuer_name(end.get()), X509_get_serialNumber(authority.get()), nullptr)};
  EXPECT_EQ(by_serial, nullptr);
  const Owned<Stack<X509>> authority_by_serial{X509_STORE_cert_by_issuer_serial(
      &context, X509_get_issuer_name(authority.get()), X509_get_serialNumber(authority.get()), nullptr)};
  EXPECT_EQ(names_of(authority_by_serial.get()), std::vector<std::string>{"authority"});

  const Owned<X509_CRL> root_crl = read_crl(path.root_crl);
  const Owned<X509_CRL> authority_crl = read_crl(path.authority_crl);
  // The search takes the certificate to be checked, not the issuer, and finds the CRL of its
  // issuer: the end certificate gets the authority's. The root and the look-alike are their own
  // issuers, so each must get its own CRL and not the other's.
  const auto crls_of = [&](const X509* certificate) {
    const Owned<Stack<X509_CRL>> found{
        X509_STORE_crl_by_issuer_keyid(&context, certificate, nullptr, nullptr)};
    std::vector<std::string> names;
    for (int index = 0; index < sk_X509_CRL_num(found.get()); ++index) {
      const X509_CRL* crl = sk_X509_CRL_value(found.get(), index);
      names.push_back(X509_CRL_compare(crl, root_crl.get()) == 0        ? "root"
                      : X509_CRL_compare(crl, authority_crl.get()) == 0 ? "authority"
                                                                        : "look-alike");
    }
    return names;
  };
  EXPECT_EQ(crls_of(end.get()), std::vector<std::string>{"authority"});
  EXPECT_EQ(crls_of(authority.get()), std::vector<std::string>{"root"});
  EXPECT_EQ(crls_of(root.get()), std::vector<std::string>{"root"});
  EXPECT_EQ(crls_of(look_alike.get()), std::vector<std::string>{"look-alike"});
  X509_STORE_CTX_cleanup(&context);
}

TEST(Store, KeepsLookupNamesApartAndAddsToTheLastLookup) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509_STORE> store{X509_STORE_new()};
  // No lookup has been added yet, so there is nowhere to put the certificate and the add answers
  // 0.
  EXPECT_EQ(X509_STORE_add_cert(store.get(), root.get()), 0);
  EXPECT_EQ(X509_STORE_add_CERT(store.get(), nullptr), 0);

  X509_LOOKUP* first = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "cms", 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->store, store.get());
  // The name alone makes the clash, whatever the method and the trust. The refused add leaves
  // default_lookup where it was.
  EXPECT_EQ(X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "cms", 1), nullptr);
  EXPECT_EQ(store->default_lookup, first);
  X509_LOOKUP* unnamed = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), nullptr, 1);
  EXPECT_TRUE(X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "", 1));
  EXPECT_EQ(X509_STORE_get_lookup_by_name(store.get(), "cms"), first);
  EXPECT_EQ(X509_STORE_get_lookup_by_name(store.get(), "none"), nullptr);
  // A null name finds nothing, even though a lookup added without a name is in the store.
  EXPECT_EQ(X509_STORE_get_lookup_by_name(store.get(), nullptr), nullptr);

  // Each successful add of a lookup moves default_lookup on, so it now points past the unnamed one
  // to the lookup added after it. The root lands there and the first lookup stays empty.
  EXPECT_NE(store->default_lookup, unnamed);
  EXPECT_EQ(X509_STORE_add_cert(store.get(), root.get()), 1);
  EXPECT_EQ(sk_X509_num(store->default_lookup->certificates.get()), 1);
  EXPECT_EQ(sk_X509_num(first->certificates.get()), 0);
}

TEST(Store, HoldsATrustedAnchorOnlyWhereATrustedLookupHoldsItsBytes) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509> look_alike = read(path.root_look_alike);
  const Owned<X509_STORE> trusting{X509_STORE_new()};
  const Owned<X509_STORE> other{X509_STORE_new()};
  X509_STORE_add_lookup(trusting.get(), X509_LOOKUP_trusted(), "trusted", 1);
  X509_STORE_add_cert(trusting.get(), root.get());
  X509_STORE_add_lookup(other.get(), X509_LOOKUP_trusted(), "trusted", 1);
  X509_STORE_add_cert(other.get(), look_alike.get());
  // Added last, this untrusted lookup receives what is given to the other store further down; the
  // trusted lookup keeps only the look-alike.
  X509_STORE_add_lookup(other.get(), X509_LOOKUP_local(), "local", 0);

  // The root still carries the mark that the trusting store gave it.
  EXPECT_EQ(X509_get_trusted(root.get()), 1);
  // Four cases part the mark from the trust. The root is marked, yet the other store does not hold
  // it. A fresh copy that was never added is trusted for its bytes. The look-alike was marked by
  // the other store, which counts for nothing here.
  EXPECT_EQ(X509_STORE_holds_trusted(trusting.get(), root.get()), 1);
  EXPECT_EQ(X509_STORE_holds_trusted(other.get(), root.get()), 0);
  EXPECT_EQ(X509_STORE_holds_trusted(trusting.get(), read(path.root).get()), 1);
  EXPECT_EQ(X509_STORE_holds_trusted(trusting.get(), look_alike.get()), 0);

  // Given to the other store as an untrusted certificate, it loses the mark but not the trusting store's
  // trust.
  X509_STORE_add_cert(other.get(), root.get());
  EXPECT_EQ(X509_get_trusted(root.get()), 0);
  EXPECT_EQ(X509_STORE_holds_trusted(other.get(), root.get()), 0);
  EXPECT_EQ(X509_STORE_holds_trusted(trusting.get(), root.get()), 1);

  // A disabled lookup still holds the root but no longer vouches for it.
  X509_LOOKUP_disable(X509_STORE_get_lookup_by_name(trusting.get(), "trusted"));
  EXPECT_EQ(X509_STORE_holds_trusted(trusting.get(), root.get()), 0);
  EXPECT_EQ(X509_STORE_holds_trusted(nullptr, root.get()), 0);
}

TEST(Store, TellsAnAnchorFromAnotherOfTheSameThumbprintByItsBytes) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509> look_alike = read(path.root_look_alike);
  const Owned<X509_STORE> store{X509_STORE_new()};
  X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
  X509_STORE_add_cert(store.get(), look_alike.get());

  // As if SHA-1 collided: the look-alike keeps the thumbprint of the root.
  const std::string digest = output_of("openssl dgst -sha1 -binary", text_of(path.root));
  ASSERT_EQ(digest.size(), 20U);
  uint8_t kept[20];
  // Has the X509 compute and keep its thumbprint first, so that the overwritten value below is
  // taken for the kept one. Without this call a later search would compute the true thumbprint
  // over it.
  ASSERT_EQ(X509_get_sha1_thumbprint(look_alike.get(), kept), 1);
  std::ranges::copy(digest, look_alike->sha1_hash);
  // The thumbprints now agree, and only the bytes tell the root from the held look-alike.
  EXPECT_EQ(X509_STORE_holds_trusted(store.get(), root.get()), 0);
  EXPECT_EQ(X509_STORE_holds_trusted(store.get(), look_alike.get()), 1);
  // A fresh copy has the right bytes but its true thumbprint, which differs from the forged one
  // that the store compares first.
  EXPECT_EQ(X509_STORE_holds_trusted(store.get(), read(path.root_look_alike).get()), 0);

  // Drops the kept thumbprint. The next search computes the true one, and the same fresh copy is
  // found.
  X509_set_modified(look_alike.get());
  EXPECT_EQ(X509_STORE_holds_trusted(store.get(), read(path.root_look_alike).get()), 1);
  EXPECT_EQ(X509_STORE_holds_trusted(store.get(), nullptr), 0);
}

TEST(Store, AnswersVerificationsOnManyThreadsWhileItsLookupsGrow) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = read(path.root);
  const Owned<X509> authority = read(path.authority);
  const Owned<X509_STORE> store{X509_STORE_new()};
  X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
  X509_STORE_add_cert(store.get(), root.get());

  // No thumbprint is kept yet: the threads compute those of the held root and of their copies at once.
  std::vector<std::thread> threads;
  threads.reserve(5);
  for (int thread = 0; thread < 4; ++thread) {
    // Captures by reference, which holds because every thread is joined before the locals go. Each
    // thread reads its own copies, while the held root and the store are shared by all.
    threads.emplace_back([&] {
      const Owned<X509> copy = read(path.root);
      const Owned<X509> look_alike = read(path.root_look_alike);
      for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(X509_STORE_holds_trusted(store.get(), copy.get()), 1);
        EXPECT_EQ(X509_STORE_holds_trusted(store.get(), root.get()), 1);
        EXPECT_EQ(X509_STORE_holds_trusted(store.get(), look_alike.get()), 0);
      }
    });
  }
  // Adds to the trusted lookup while the other threads search it. The authority never changes an
  // expected answer, as no thread asks for it.
  threads.emplace_back([&] {
    for (int round = 0; round < 50; ++round) EXPECT_EQ(X509_STORE_add_cert(store.get(), authority.get()), 1);
  });
  for (std::thread& thread : threads) thread.join();
  // The root once and the authority 50 times, as repeats are kept. A smaller count would mean that
  // an add was lost. It is read after the joins, when nothing writes any more.
  EXPECT_EQ(sk_X509_num(store->default_lookup->certificates.get()), 51);
}

TEST(StoreContext, TakesTheStoresDefaultsAndKeepsItsOwn) {
  const Owned<X509_STORE> store{X509_STORE_new()};
  store->verify = [](X509_STORE_CTX*) { return 7; };
  store->verify_cb = [](int ok, X509_STORE_CTX*) { return ok; };
  X509_STORE_CTX context;
  // Stale values from an imagined earlier use, which init must replace and not keep.
  context.error = 5;
  context.depth = 3;
  int data = 0;
  context.app_data = &data;
  ASSERT_EQ(X509_STORE_CTX_init(&context, store.get(), nullptr, nullptr), 1);
  EXPECT_EQ(context.verify, store->verify);
  EXPECT_EQ(context.verify_cb, store->verify_cb);
  EXPECT_EQ(context.depth, 0x7fff);
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(X509_STORE_CTX_get_app_data(&context), nullptr);

  // A verification sets its own, and the store keeps its defaults for the next.
  context.verify = [](X509_STORE_CTX*) { return 8; };
  EXPECT_EQ(X509_STORE_CTX_set_app_data(&context, &data), 1);
  EXPECT_EQ(X509_STORE_CTX_get_app_data(&context), &data);
  // The context's own verify did not reach back into the store. The lambda ignores its argument,
  // so null will do.
  EXPECT_EQ(store->verify(nullptr), 7);
  X509_STORE_CTX_cleanup(&context);
  EXPECT_EQ(X509_STORE_CTX_get_app_data(&context), nullptr);
  EXPECT_EQ(X509_STORE_CTX_init(nullptr, store.get(), nullptr, nullptr), 0);
}

TEST(LookupFiles, AddWhatEachFileHoldsAndTellTheNotice) {
  const IssuedPath path = issue_path();
  const ScratchDirectory scratch;
  const std::string crl_pem = pem(path.authority_crl, true);
  const struct {
    const char* what;
    std::string content;
    LookupFlag flags;
    int certificates;
    int crls;
    // Event 4 opens every file. Then comes 1 for a certificate, 2 for a CRL, or 0 when the file
    // gave nothing; an empty file ends after the 4.
    std::vector<std::string> notices;
  } cases[] = {
      {"a PEM certificate", pem(path.root), LookupFlag::none, 1, 0, {"4:file", "1:file"}},
      {"a DER certificate", std::string{text_of(path.end)}, LookupFlag::none, 1, 0, {"4:file", "1:file"}},
      {"bare base64 of a certificate",
       output_of("openssl base64 -A", text_of(path.end)),
       LookupFlag::none,
       1,
       0,
       {"4:file", "1:file"}},
      {"a PEM CRL", crl_pem, LookupFlag::none, 0, 1, {"4:file", "2:file"}},
      {"a DER CRL", std::string{text_of(path.root_crl)}, LookupFlag::none, 0, 1, {"4:file", "2:file"}},
      {"a PEM CRL, CRLs not read", crl_pem, LookupFlag::no_crl_files, 0, 0, {"4:file", "0:file"}},
      {"a certificate, certificates not read",
       pem(path.root),
       LookupFlag::no_certificate_files,
       0,
       0,
       {"4:file", "0:file"}},
      {"an empty file", "", LookupFlag::none, 0, 0, {"4:file"}},
      {"something else", "not a certificate", LookupFlag::none, 0, 0, {"4:file", "0:file"}},
  };
  for (const auto& [what, content, flags, certificates, crls, notices] : cases) {
    SCOPED_TRACE(what);
    const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_local(), nullptr, 0)};
    lookup->flags = flags;
    lookup->notice = hear;
    heard.clear();
    // An error left over from earlier work. The queue must be empty after the add, so
    // X509_LOOKUP_add_file clears it, old errors included, also when the content cannot be read.
    ERR_put_error({Lib::cadb, 1, 2}, __FILE__, __LINE__);
    // Answers 1 in each case, also when nothing was added, so the counts and the notices have to
    // carry the result.
    EXPECT_EQ(X509_LOOKUP_add_file(lookup.get(), scratch.write("file", content).c_str()), 1);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(sk_X509_num(lookup->certificates.get()), certificates);
    EXPECT_EQ(sk_X509_CRL_num(lookup->crls.get()), crls);
    EXPECT_EQ(heard, notices);
  }

  const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_local(), nullptr, 0)};
  lookup->notice = hear;
  heard.clear();
  // A missing file is announced and then reported as giving nothing. Without a path or a lookup
  // there is no notice at all, and the answer is 1 all the same.
  EXPECT_EQ(X509_LOOKUP_add_file(lookup.get(), (scratch / "missing").c_str()), 1);
  EXPECT_EQ(X509_LOOKUP_add_file(lookup.get(), nullptr), 1);
  EXPECT_EQ(X509_LOOKUP_add_file(nullptr, (scratch / "file").c_str()), 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"4:missing", "0:missing"}));
}

TEST(LookupFiles, LoadsADirectoryAndItsSubdirectoriesWhenAsked) {
  const IssuedPath path = issue_path();
  const ScratchDirectory scratch;
  scratch.write("root.pem", pem(path.root));
  scratch.write("authority.crl", std::string{text_of(path.authority_crl)});
  std::filesystem::create_directory(scratch / "deeper");
  scratch.write("deeper/end.der", std::string{text_of(path.end)});

  // Without recursion only the root and the CRL at the top are read, 1 and 1. The recursive walk
  // also reaches deeper/end.der, which makes 2 certificates.
  for (const auto& [flags, certificates, crls] :
       {std::tuple{WalkFlag::none, 1, 1}, std::tuple{WalkFlag::recursive, 2, 1}}) {
    const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_local(), nullptr, 0)};
    EXPECT_EQ(X509_LOOKUP_add_path(lookup.get(), (scratch / "").c_str(), flags), 1);
    EXPECT_EQ(sk_X509_num(lookup->certificates.get()), certificates);
    EXPECT_EQ(sk_X509_CRL_num(lookup->crls.get()), crls);
  }

  const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_local(), nullptr, 0)};
  EXPECT_EQ(X509_LOOKUP_add_path(lookup.get(), (scratch / "missing").c_str(), WalkFlag::none), 1);
  // A path that names a file and not a directory loads that file.
  EXPECT_EQ(X509_LOOKUP_add_path(lookup.get(), (scratch / "root.pem").c_str(), WalkFlag::none), 1);
  EXPECT_EQ(sk_X509_num(lookup->certificates.get()), 1);
  // A null path answers 0 here, whereas X509_LOOKUP_add_file answers 1 to one.
  EXPECT_EQ(X509_LOOKUP_add_path(lookup.get(), nullptr, WalkFlag::none), 0);
}

}  // namespace
}  // namespace tarnwell
