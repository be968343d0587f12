/*
 * Tests lookups in a directory whose files are named by hashes, so that a search opens the one
 * file it needs. A scratch directory is filled, HashedStore puts a lookup over it and searches
 * through a store, and hear adds each notice to the global `heard`. That list grows with every
 * search, so a test clears it before the searches it wants to judge. The last test covers the
 * other directory method, which accepts directories but finds nothing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pki/store/hashed_names.h"
#include "pki/store/methods.h"
#include "pki/store/store.h"
#include "pki/x509/comparison.h"
#include "support/errors.h"
#include "support/openssl_authority.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// Throws instead of returning null, so the tests can dereference the result at once; a throw fails
// the test.
Owned<X509> read(ByteView der) {
  Owned<X509> certificate = certificate_in(der);
  if (!certificate) throw std::runtime_error{"unreadable certificate"};
  return certificate;
}

/// The notices as "event:file".
std::vector<std::string> heard;

// The notice function gets no pointer of its own to write to, hence the global list. A notice
// without a file is noted with an empty name, as in "0:".
void hear(const X509_LOOKUP_NOTICE* notice) {
  heard.push_back(std::to_string(static_cast<int>(notice->event)) + ":" +
                  (notice->file == nullptr ? "" : notice->file));
}

/// A store with one hashed-directory lookup over `directory`, trusted as asked.
struct HashedStore {
  // Has to stand before `lookup`, whose initializer uses the store.
  Owned<X509_STORE> store{X509_STORE_new()};
  // Belongs to the store and is not freed here.
  X509_LOOKUP* lookup;
  X509_STORE_CTX context;

  HashedStore(const std::string& directory, int trusted)
      : lookup{X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash(), "directory", trusted)} {
    // Throws before the context is set up. The destructor does not run for an object whose
    // constructor threw, so nothing is cleaned up that was not begun.
    if (lookup == nullptr || X509_LOOKUP_ctrl(lookup, 9, directory.c_str(), 0, nullptr) != 1) {
      throw std::runtime_error{"no lookup"};
    }
    lookup->notice = hear;
    X509_STORE_CTX_init(&context, store.get(), nullptr, nullptr);
  }
  // Runs before the members are destroyed, so the context is released while its store is alive.
  ~HashedStore() { X509_STORE_CTX_cleanup(&context); }

  // The issuer is searched for by the name the child gives for it and by the child's extensions,
  // where an authority key identifier may narrow the search.
  Owned<Stack<X509>> issuers_of(const X509& child) {
    return Owned<Stack<X509>>{X509_STORE_cert_by_subject_keyid(&context, X509_get_issuer_name(&child),
                                                               X509_get0_extensions(&child), nullptr)};
  }
  Owned<Stack<X509_CRL>> crls_of(const X509& certificate) {
    return Owned<Stack<X509_CRL>>{X509_STORE_crl_by_issuer_keyid(&context, &certificate, nullptr, nullptr)};
  }
  // Finds the certificate itself, through its own issuer and serial.
  Owned<Stack<X509>> by_serial(const X509& certificate) {
    return Owned<Stack<X509>>{X509_STORE_cert_by_issuer_serial(&context, X509_get_issuer_name(&certificate),
                                                               X509_get_serialNumber(&certificate), nullptr)};
  }
};

// Gives text and not a bool, so a failed comparison says whether the count or the certificate was
// wrong.
std::string only(const Stack<X509>* found, const X509& expected) {
  if (sk_X509_num(found) != 1) return "found " + std::to_string(sk_X509_num(found));
  return X509_compare(sk_X509_value(found, 0), &expected) == 0 ? "it" : "another";
}

TEST(HashedDirectory, LaidOutWithSha1sumServesIssuersSerialsAndCrls) {
  const IssuedPath path = issue_path();
  const ScratchDirectory directory;
  lay_out_hashed_directory(directory / "", {path.root, path.authority, path.end, path.revoked},
                           {path.root_crl, path.authority_crl});
  // Decoys of every letter, which no search may read.
  for (int index = 0; index < 100; ++index) {
    // The names are a letter and a small number, such as "s0" or "i99", where the real ones have a
    // hash. A search that went through the directory would read them and show them in `heard`.
    for (const char* letter : {"i", "s", "r"}) directory.write(letter + std::to_string(index), "decoy");
  }
  const Owned<X509> root = read(path.root);
  const Owned<X509> authority = read(path.authority);
  const Owned<X509> end = read(path.end);
  HashedStore hashed{directory / "", 1};

  heard.clear();
  EXPECT_EQ(only(hashed.issuers_of(*end).get(), *authority), "it");
  EXPECT_EQ(only(hashed.issuers_of(*authority).get(), *root), "it");
  EXPECT_EQ(only(hashed.by_serial(*end).get(), *end), "it");
  EXPECT_EQ(only(hashed.by_serial(*authority).get(), *authority), "it");
  // One file read a search, named by the hash.
  const std::string s_authority = subject_file_name(path.authority);
  const std::string s_root = subject_file_name(path.root);
  // The whole list is compared, so an extra file opened by any of the four searches would fail
  // here. Each search gives two notices, 4 and then 1, for the same file.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "4:" + s_authority, "1:" + s_authority, "4:" + s_root, "1:" + s_root,
                       "4:" + serial_file_name(path.end), "1:" + serial_file_name(path.end),
                       "4:" + serial_file_name(path.authority), "1:" + serial_file_name(path.authority)}));

  // Clears the notices first, so the last one belongs to this search. It is returned only if
  // exactly one CRL was found; otherwise the count is.
  const auto crl_file_of = [&](const X509& certificate) {
    heard.clear();
    const Owned<Stack<X509_CRL>> found = hashed.crls_of(certificate);
    return sk_X509_CRL_num(found.get()) == 1 ? heard.back()
                                             : "found " + std::to_string(sk_X509_CRL_num(found.get()));
  };
  EXPECT_EQ(crl_file_of(*end), "2:" + crl_file_name(path.authority_crl));
  EXPECT_EQ(crl_file_of(*authority), "2:" + crl_file_name(path.root_crl));
  // The root issued both itself and the authority, so both lead to the same CRL.
  EXPECT_EQ(crl_file_of(*root), "2:" + crl_file_name(path.root_crl));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(HashedDirectory, MarksTheSelfIssuedCertificatesOfATrustedDirectoryAndHoldsThem) {
  const IssuedPath path = issue_path();
  const ScratchDirectory directory;
  lay_out_hashed_directory(directory / "", {path.root, path.authority}, {});
  const Owned<X509> authority = read(path.authority);
  const Owned<X509> root = read(path.root);

  // The same directory is searched under a trusted and an untrusted lookup; only the root's mark
  // may differ.
  for (const int trusted : {1, 0}) {
    SCOPED_TRACE(trusted);
    HashedStore hashed{directory / "", trusted};
    const Owned<Stack<X509>> roots = hashed.issuers_of(*authority);
    ASSERT_EQ(sk_X509_num(roots.get()), 1);
    EXPECT_EQ(X509_get_trusted(sk_X509_value(roots.get(), 0)), trusted);
    // This root was parsed separately from the one that the search found, so it has to be
    // recognised by its content and not by its address.
    EXPECT_EQ(X509_STORE_holds_trusted(hashed.store.get(), root.get()), trusted);
    // The authority is in the directory too, but it is no anchor.
    const Owned<Stack<X509>> authorities = hashed.by_serial(*authority);
    ASSERT_EQ(sk_X509_num(authorities.get()), 1);
    // Trust in the directory does not reach a certificate that another one issued, so the mark is
    // 0 in both rounds.
    EXPECT_EQ(X509_get_trusted(sk_X509_value(authorities.get(), 0)), 0);
    // The look-alike was not put into the directory, and its likeness to the root must not be
    // enough.
    EXPECT_EQ(X509_STORE_holds_trusted(hashed.store.get(), read(path.root_look_alike).get()), 0);
  }
}

TEST(HashedDirectory, ReadsTheFileOfANameAloneForAChildWithoutAnAuthorityKeyIdentifier) {
  const ScratchDirectory scratch;
  // A root without key identifiers, and a child that names none.
  scratch.write("x.cnf", "[req]\ndistinguished_name=dn\n[dn]\n"
                         "[x]\nbasicConstraints=critical,CA:true\nsubjectKeyIdentifier=none\n"
                         "authorityKeyIdentifier=none\n"
                         "[y]\nsubjectKeyIdentifier=none\nauthorityKeyIdentifier=none\n");
  // Each command runs in a shell of its own, so each has to change the directory again. The /
  // binds before the +, so the path is formed first.
  const std::string in = "cd " + scratch / "" + " && ";
  // Three steps: a self-signed root with section x, a request for the child, and the child issued
  // by the root with section y. What openssl complains of is dropped, so a step that fails shows
  // only when the results are read.
  output_of(in +
            "openssl req -x509 -engine gost -newkey gost2012_256 -pkeyopt paramset:A -nodes -keyout r.key "
            "-subj /CN=Plain -config x.cnf -extensions x -out r.pem 2>/dev/null");
  output_of(in + "openssl req -engine gost -newkey gost2012_256 -pkeyopt paramset:A -nodes -keyout c.key "
                 "-subj /CN=Child -config x.cnf -out c.csr 2>/dev/null");
  output_of(in +
            "openssl x509 -req -engine gost -in c.csr -CA r.pem -CAkey r.key -set_serial 5 -extfile x.cnf "
            "-extensions y -outform DER -out c.der 2>/dev/null");
  const std::string root_der = output_of(in + "openssl x509 -in r.pem -outform DER");
  const Owned<X509> child = read(bytes_of(content_of(scratch / "c.der")));

  // 30 10 31 0e 30 0c 06 03 55 04 03 0c 05 "Plain"
  const std::string digest =
      output_of("printf '\\060\\020\\061\\016\\060\\014\\006\\003\\125\\004\\003\\014\\005Plain' | sha1sum");
  // The hashed bytes are the DER of the name alone: a SEQUENCE of 16 bytes around a SET of 14
  // around a SEQUENCE of 12, which holds 5 bytes for commonName and 7 for the UTF8String "Plain".
  // sha1sum writes the file name after the digest, so only its 40 digits are kept.
  const std::string name_alone = "s" + digest.substr(0, 40);
  const ScratchDirectory directory;
  directory.write(name_alone, root_der);

  HashedStore hashed{directory / "", 1};
  heard.clear();
  EXPECT_EQ(only(hashed.issuers_of(*child).get(), *read(bytes_of(root_der))), "it");
  // The file of the name is the first and only one tried; no other name is built before it.
  EXPECT_EQ(heard, (std::vector<std::string>{"4:" + name_alone, "1:" + name_alone}));
}

TEST(HashedDirectory, AnswersNothingWithoutADirectoryOrAMatch) {
  const IssuedPath path = issue_path();
  const Owned<X509> end = read(path.end);
  const Owned<X509> revoked = read(path.revoked);

  // No directory: every search hears 0 and finds nothing.
  const Owned<X509_LOOKUP> bare{X509_LOOKUP_new(X509_LOOKUP_hash(), nullptr, 1)};
  bare->notice = hear;
  heard.clear();
  const Owned<Stack<X509>> certificates{sk_X509_new_null()};
  const Owned<Stack<X509_CRL>> crls{sk_X509_CRL_new_null()};
  EXPECT_EQ(X509_LOOKUP_cert_by_subject_keyid(bare.get(), X509_get_issuer_name(end.get()),
                                              X509_get0_extensions(end.get()), certificates.get(), 0),
            0);
  EXPECT_EQ(X509_LOOKUP_cert_by_issuer_serial(bare.get(), X509_get_issuer_name(end.get()),
                                              X509_get_serialNumber(end.get()), certificates.get(), 0),
            0);
  EXPECT_EQ(X509_LOOKUP_crl_by_issuer_keyid(bare.get(), end.get(), crls.get(), 0, nullptr), 0);
  // Without a name there is nothing to hash, so this search gives one notice instead of two.
  EXPECT_EQ(X509_LOOKUP_cert_by_subject_keyid(bare.get(), nullptr, nullptr, certificates.get(), 0), 0);
  // Three searches with two notices each and the one without a name: 3 * 2 + 1 = 7.
  ASSERT_EQ(heard.size(), 7U);
  for (size_t index = 0; index < 6; index += 2) {
    // Every event here is a single digit, so the first character is the whole event; the file name
    // after it is left unchecked.
    EXPECT_EQ(heard[index][0], '4');
    EXPECT_EQ(heard[index + 1][0], '0');
  }
  EXPECT_EQ(heard[6], "0:");
  EXPECT_EQ(sk_X509_num(certificates.get()), 0);

  // The end certificate's serial file holds the revoked one: read, but no match. A disabled lookup reads
  // nothing.
  const ScratchDirectory directory;
  // The name fits the search but the content does not, so the file is opened and its certificate
  // has to be turned down.
  directory.write(serial_file_name(path.end), std::string{text_of(path.revoked)});
  const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_hash(), nullptr, 0)};
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 9, (directory / "").c_str(), 0, nullptr), 1);
  // The result is 1 although no certificate was added, so only the stack tells whether there was a
  // match.
  EXPECT_EQ(X509_LOOKUP_cert_by_issuer_serial(lookup.get(), X509_get_issuer_name(end.get()),
                                              X509_get_serialNumber(end.get()), certificates.get(), 0),
            1);
  EXPECT_EQ(sk_X509_num(certificates.get()), 0);
  X509_LOOKUP_disable(lookup.get());
  // The same search as above, which now gives 0 because the lookup is disabled.
  EXPECT_EQ(X509_LOOKUP_cert_by_issuer_serial(lookup.get(), X509_get_issuer_name(end.get()),
                                              X509_get_serialNumber(end.get()), certificates.get(), 0),
            0);

  // The controls: 9 the directory, 10 a number, nothing else.
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 9, nullptr, 0, nullptr), 0);
  // The number goes in the numeric argument, and the text may be null.
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 10, nullptr, 42, nullptr), 1);
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 11, "x", 0, nullptr), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(DirectoryMethod, KeepsItsDirectoriesAndFindsNothing) {
  const IssuedPath path = issue_path();
  const Owned<X509> end = read(path.end);
  const ScratchDirectory directory;
  // The directory holds the issuer and the CRL that the searches below ask for, so finding nothing
  // is the method's own answer and not for want of a match.
  lay_out_hashed_directory(directory / "", {path.authority}, {path.authority_crl});
  const Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(X509_LOOKUP_hash_dir(), nullptr, 1)};
  EXPECT_STREQ(lookup->method->name, "Load certs from files in a directory");
  // Control 2 takes several directories at once, separated by colons; an empty list is refused.
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 2, (directory / "" + ":/tmp").c_str(), X509_FILETYPE_PEM, nullptr),
            1);
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 2, "", X509_FILETYPE_PEM, nullptr), 0);
  // Control 9 belongs to the hashed method and is refused here.
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup.get(), 9, "/tmp", 0, nullptr), 0);

  const Owned<Stack<X509>> certificates{sk_X509_new_null()};
  const Owned<Stack<X509_CRL>> crls{sk_X509_CRL_new_null()};
  EXPECT_EQ(X509_LOOKUP_cert_by_subject_keyid(lookup.get(), X509_get_issuer_name(end.get()),
                                              X509_get0_extensions(end.get()), certificates.get(), 1),
            0);
  EXPECT_EQ(X509_LOOKUP_crl_by_issuer_keyid(lookup.get(), end.get(), crls.get(), 1, nullptr), 0);
  EXPECT_EQ(sk_X509_num(certificates.get()) + sk_X509_CRL_num(crls.get()), 0);
}

}  // namespace
}  // namespace tarnwell
