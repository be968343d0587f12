/*
 * Reads PKCS #12 stores exported by the openssl command through the KVCP store calls, and compares
 * names, certificates and keys with what openssl holds. The fixture makes the key material once
 * per test, each test exports store.pfx with its own protection, and store_at_home() sets up a
 * store that is not yet read. The first listing call does the reading, so path, password and flags
 * have to be set before it. Cases that depend on whether a random generator is running go through
 * a child process, which leaves the parent's generator alone.
 */
#include "messages/container/store.h"

#include <gtest/gtest.h>

#include "frame/error/codes/kvcp.h"
#include "frame/text/symset.h"
#include "keystore/random/pse_rand.h"
#include "support/child.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/pse_directory.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

/// An RSA key and its self-signed certificate made by the openssl command, and a PSE directory whose
/// "store.pfx" openssl exported from them with SHA-1 and Triple-DES (RFC 7292, appendix C).
class Store : public testing::Test {
 protected:
  // The DER forms are kept because they can be compared byte for byte: the certificate with what
  // the store gives, the key with what openssl gives back after it is decrypted.
  Store() {
    output_of("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=Tarnwell -keyout " + key_pem +
              " -out " + certificate_pem);
    certificate = output_of("openssl x509 -outform DER -in " + certificate_pem);
    key = output_of("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + key_pem);
    make_pse_at(home);
  }

  /// `options` choose the protection; the name is "store key" unless they give one.
  void export_store(const std::string& options) const {
    // The options are pasted into a shell command, so a name with a space needs its own quotes.
    output_of("openssl pkcs12 -export -inkey " + key_pem + " -in " + certificate_pem + " -out " +
              (scratch / "home/store.pfx") + ' ' + options);
  }

  // The path is the PSE directory, not the file store.pfx in it. A password length of 0 stands for
  // a zero-terminated string, and a null password is accepted and means none.
  Owned<KVCP_STORE> store_at_home(const char* password, KvcpFlag flags = KvcpFlag::none) const {
    Owned<KVCP_STORE> store{KVCP_StoreNew()};
    EXPECT_EQ(KVCP_StoreSetPath(store.get(), home.c_str()), 1);
    EXPECT_EQ(KVCP_StoreSetPasswd(store.get(), password, 0), 1);
    EXPECT_EQ(KVCP_StoreSetFlags(store.get(), flags), 1);
    return store;
  }

  // Members are initialised in the order of declaration, so scratch must stay ahead of the paths
  // built from it. It is also destroyed after them.
  const ScratchDirectory scratch;
  const std::string home = scratch / "home";
  const std::string key_pem = scratch / "key.pem";
  const std::string certificate_pem = scratch / "certificate.pem";
  std::string certificate;  ///< DER.
  std::string key;          ///< PrivateKeyInfo, DER.
};

std::vector<std::string> names_of(KVCP_STORE* store) {
  std::vector<std::string> names;
  // Starting the listing gives no name yet; it puts the store before the first one. The text
  // "(failed)" stands in for a list, so that a failure shows up in the comparison.
  if (!KVCP_StoreContainerNameFirst(store)) return {"(failed)"};
  for (;;) {
    char name[256];
    int length = sizeof name;
    if (!KVCP_StoreContainerNameNext(store, name, &length)) return {"(failed)"};
    // The end of the list is a successful call with length 0, not an error. Names are taken by
    // length, so no terminator is relied on.
    if (length == 0) return names;
    names.emplace_back(name, length);
  }
}

/// The bytes that a getter gives, asked first for their size.
using Getter = int (*)(KVCP_STORE*, const char*, int, void*, int*);
std::string get(Getter getter, KVCP_STORE* store, const char* name) {
  // The first call has no destination and learns the size, the second fills an area of that size.
  // The result is cut to the length the second call reports.
  int length = 0;
  if (!getter(store, name, 0, nullptr, &length)) return "(failed)";
  std::string bytes(length, '\0');
  if (!getter(store, name, 0, bytes.data(), &length)) return "(failed)";
  return bytes.substr(0, length);
}

/// What a store shows, as lines of hexadecimal: the names, the certificate and the key of the first.
std::string contents_of(KVCP_STORE* store) {
  std::string contents;
  const std::vector<std::string> names = names_of(store);
  // Hexadecimal keeps line breaks and zero bytes out of the text, so the caller can split it at
  // '\n'. "store key" becomes 73746f7265206b6579 and a comma; an empty store gives an empty
  // string.
  for (const std::string& name : names) contents += to_hex(bytes_of(name)) + ',';
  if (names.empty()) return contents;
  contents += '\n' + to_hex(bytes_of(get(KVCP_StoreGetContainerCert, store, names[0].c_str())));
  contents += '\n' + to_hex(bytes_of(get(KVCP_StoreGetContainerKey, store, names[0].c_str())));
  return contents;
}

TEST_F(Store, GivesWhatOpensslExported) {
  struct Case {
    const char* options;
    const char* password;  ///< Of the store, and so of the key it gives.
  };
  const Case cases[] = {
      {"-name 'store key' -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1 -passout pass:secret",
       "secret"},
      {"-name 'store key' -legacy -passout pass:secret", "secret"},
      // Plain bags and no MAC: a store without a password.
      {"-name 'store key' -keypbe NONE -certpbe NONE -nomac -passout pass:", nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.options);
    export_store(test.options);
    // As the first call of a process, when the store opens the PSE to start a generator, and with one
    // running.
    const auto first = in_child_process([&] {
      // Stops any generator the child inherited, so that the store has to find its own random
      // state.
      PSE_rand_close();
      const Owned<KVCP_STORE> store = store_at_home(test.password);
      // The contents must be fetched before pse_context is looked at, because it is this reading
      // that opens the PSE.
      const std::string contents = contents_of(store.get());
      // Only a password makes the store open the PSE, whose random state starts the generator.
      return (store->pse_context != nullptr) == (test.password != nullptr) ? contents : "(PSE)";
    });
    // The directory is set up again for the parent's run, but store.pfx is not exported again and
    // has to be still there.
    make_pse_at(home);
    const Owned<KVCP_STORE> store = store_at_home(test.password);
    const std::string running = contents_of(store.get());
    EXPECT_EQ(take_errors(), Errors{});

    for (const std::string& seen : {first.value_or("(killed)"), running}) {
      std::vector<std::string> lines;
      // The bound is inclusive so that an empty last line counts, and min() turns a missing '\n'
      // into the end of the text. For "a\nb", start goes 0, 2, 4 and two lines result. A child
      // that died gives the single line "(killed)" and fails the count of three.
      for (size_t start = 0; start <= seen.size();) {
        const size_t end = std::min(seen.find('\n', start), seen.size());
        lines.push_back(seen.substr(start, end - start));
        start = end + 1;
      }
      ASSERT_EQ(lines.size(), 3U) << seen;
      EXPECT_EQ(lines[0], to_hex(bytes_of("store key")) + ',');
      EXPECT_EQ(text_of(from_hex(lines[1])), certificate);

      const std::string given = scratch.write("given.der", text_of(from_hex(lines[2])));
      // With a password the key comes out encrypted under it, without one as a plain
      // PrivateKeyInfo. openssl brings both to the plain form before they are compared.
      const std::string open =
          test.password != nullptr ? " -passin pass:" + std::string{test.password} : std::string{" -nocrypt"};
      std::string read_back = "openssl pkcs8 -inform DER -in " + given;
      read_back += open + " | openssl pkcs8 -topk8 -nocrypt -outform DER";
      EXPECT_EQ(output_of(read_back), key);
      if (test.password != nullptr) {
        // A password that differs only in case must not open the key, which also shows that it
        // really is encrypted.
        EXPECT_ANY_THROW(output_of("openssl pkcs8 -inform DER -in " + given + " -passin pass:Secret 2>&1"));
      }
    }
  }
}

TEST_F(Store, RefusesAWrongPasswordAndReadsAgainOnceItIsRight) {
  export_store("-name 'store key' -legacy -passout pass:secret");
  for (const bool generator_running : {true, false}) {
    SCOPED_TRACE(generator_running);
    const auto seen = in_child_process([&] {
      if (!generator_running) PSE_rand_close();
      const Owned<KVCP_STORE> store = store_at_home("Secret");
      // The child reports through one string: result 0 and error 79.103 run together as "079.103",
      // and the listing call adds "079.105".
      std::string said = std::to_string(KVCP_StoreRead(store.get()));
      const Errors errors = take_errors();
      said += std::to_string(errors.back()[0]) + '.' + std::to_string(errors.back()[1]);
      int length = 100;
      said += ' ' + std::to_string(KVCP_StoreContainerNameNext(store.get(), nullptr, &length));
      const Errors next = take_errors();
      said += std::to_string(next.back()[0]) + '.' + std::to_string(next.back()[1]);
      // The same store object recovers: only the password is replaced, and the next listing reads
      // the file again. The 18 characters kept are the nine bytes of the name in hexadecimal.
      KVCP_StoreSetPasswd(store.get(), "secret", 6);
      return said + ' ' + contents_of(store.get()).substr(0, 18);
    });
    EXPECT_EQ(seen, "079.103 079.105 " + to_hex(bytes_of("store key")));
  }
}

TEST_F(Store, ListsKeysWithTheirCertificateUnlessAskedForEvery) {
  struct Case {
    const char* options;
    KvcpFlag flags;
    const char* password;
    std::vector<std::string> names;
    bool key_given;  ///< Of the first name.
  };
  // The first two cases use the same export, so the flag alone decides whether a key without a
  // certificate is listed.
  const Case cases[] = {
      // openssl gives a key without its certificate no localKeyId either.
      {"-nocerts -name alone -passout pass:secret -legacy", KvcpFlag::none, "secret", {}, false},
      {"-nocerts -name alone -passout pass:secret -legacy", KvcpFlag::every_key, "secret", {"alone"}, true},
      {"-name 'store key' -passout pass:secret -legacy", KvcpFlag::every_key, "secret", {"store key"}, true},
      // Without the password a shrouded key is listed but stays closed.
      {"-nocerts -name alone -passout pass:secret -legacy", KvcpFlag::every_key, nullptr, {"alone"}, false},
      // No friendly name, no container.
      {"-passout pass:secret -legacy", KvcpFlag::every_key, "secret", {}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.options + (" flags " + std::to_string(number_of(test.flags))));
    export_store(test.options);
    const Owned<KVCP_STORE> store = store_at_home(test.password, test.flags);
    EXPECT_EQ(names_of(store.get()), test.names);
    EXPECT_EQ(take_errors(), Errors{});
    if (test.names.empty()) continue;

    int length = 0;
    EXPECT_EQ(KVCP_StoreGetContainerKey(store.get(), test.names[0].c_str(), 0, nullptr, &length),
              test.key_given ? 1 : 0);
    if (!test.key_given) {
      // The name was found but the key could not be opened, and this gives the same last error,
      // 52, as an unknown name does in the next test.
      EXPECT_EQ(last_error(), 52);
      EXPECT_EQ(take_errors(), (Errors{{79, 107, 12}}));
    }
  }
}

TEST_F(Store, FillsTheCallersAreaOnlyWhenItHasRoom) {
  export_store("-name 'store key' -legacy -passout pass:secret");
  const Owned<KVCP_STORE> store = store_at_home("secret");
  ASSERT_EQ(KVCP_StoreContainerNameFirst(store.get()), 1);

  char name[32] = {};
  int length = 0;
  // Neither asking for the size nor offering too little room moves the listing on, so the same
  // name comes back until it has been copied. Too little room returns 0 but queues no error.
  EXPECT_EQ(KVCP_StoreContainerNameNext(store.get(), nullptr, &length), 1);
  EXPECT_EQ(length, 9);
  length = 8;
  EXPECT_EQ(KVCP_StoreContainerNameNext(store.get(), name, &length), 0);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(take_errors(), Errors{});
  length = 9;
  EXPECT_EQ(KVCP_StoreContainerNameNext(store.get(), name, &length), 1);
  EXPECT_EQ(std::string(name, length), "store key");
  length = sizeof name;
  EXPECT_EQ(KVCP_StoreContainerNameNext(store.get(), name, &length), 1);
  EXPECT_EQ(length, 0);

  // One byte less than the certificate needs. The name is given here with its explicit length, 9.
  std::string der(certificate.size() - 1, '\0');
  length = std::ssize(der);
  EXPECT_EQ(KVCP_StoreGetContainerCert(store.get(), "store key", 9, der.data(), &length), 0);
  EXPECT_EQ(length, std::ssize(certificate));
  EXPECT_EQ(take_errors(), Errors{});

  // Missing containers, and calls without a store or a length.
  EXPECT_EQ(KVCP_StoreGetContainerCert(store.get(), "store", 0, nullptr, &length), 0);
  EXPECT_EQ(last_error(), 53);
  EXPECT_EQ(take_errors(), (Errors{{79, 106, 12}}));
  EXPECT_EQ(KVCP_StoreGetContainerKey(store.get(), "store key ", 0, nullptr, &length), 0);
  EXPECT_EQ(last_error(), 52);
  EXPECT_EQ(take_errors(), (Errors{{79, 107, 12}}));
  EXPECT_EQ(KVCP_StoreGetContainerKey(store.get(), "store key", 0, nullptr, nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{79, 107, 12}}));
  EXPECT_EQ(KVCP_StoreRead(nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{79, 103, 12}}));
}

TEST_F(Store, MatchesNamesInTheCallersCharacterSet) {
  // "Ключ" in UTF-8; the names come and go in the set of the moment.
  const std::string utf8 = "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87";
  // Each letter takes two bytes in UTF-8 and one in KOI8, so a name left unconverted would differ
  // in length too.
  const std::string koi8 = "\xEB\xCC\xC0\xDE";
  export_store("-name " + utf8 + " -legacy -passout pass:secret");
  struct Case {
    Symset set;
    std::string name;
  };
  for (const Case& test : {Case{SYMSET_UTF8, utf8}, Case{SYMSET_KOI8, koi8}}) {
    // The set is chosen before a fresh store reads the file, and stays the same for the listing
    // and the lookup.
    X509_NAME_set_locale(test.set);
    const Owned<KVCP_STORE> store = store_at_home("secret");
    EXPECT_EQ(names_of(store.get()), std::vector<std::string>{test.name});
    EXPECT_EQ(get(KVCP_StoreGetContainerCert, store.get(), test.name.c_str()), certificate);
  }
  X509_NAME_set_locale(SYMSET_KOI8);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
