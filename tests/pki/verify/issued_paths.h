// Paths issued by the openssl command with its gost engine, made on purpose so that some must not verify,
// and a store to verify each against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/openssl_authority.h"
#include "verification.h"

namespace tarnwell {

inline const std::string authority_extensions =
    "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n";
inline const std::string end_extensions =
    "basicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\n"
    "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n";
inline const std::string crl_extensions = "authorityKeyIdentifier = keyid:always\n";

/// A root, an authority below it and an end certificate below that, with the CRLs of both, and the
/// certificates of the attacks and of the checks.
struct Issued {
  Issued() {
    root = openssl.issue("root", "/CN=Tarnwell Verify Root", "", authority_extensions, "0A");
    authority = openssl.issue("authority", "/CN=Tarnwell Verify CA", "root", authority_extensions, "0B");
    end = openssl.issue("end", "/CN=Tarnwell Verify End", "authority", end_extensions, "0C");
    root_crl = openssl.crl("root", "root_revocations", crl_extensions);
    authority_crl = openssl.crl("authority", "authority_revocations", crl_extensions);
    openssl.revoke("listing_end", "authority", "end");
    revoking_crl = openssl.crl("authority", "listing_end", crl_extensions);
    fresher_delta = openssl.crl("authority", "authority_revocations",
                                crl_extensions + "2.5.29.27 = critical,DER:020102\n", "20240601000000Z");

    below_end = openssl.issue("below_end", "/CN=Tarnwell Verify Below End", "end", end_extensions, "0D");
    plain_end = openssl.issue("plain_end", "/CN=Tarnwell Verify Plain End", "authority",
                              "keyUsage = digitalSignature\nauthorityKeyIdentifier = keyid:always\n", "0E");
    below_plain_end = openssl.issue("below_plain_end", "/CN=Tarnwell Verify Below Plain", "plain_end",
                                    end_extensions, "0F");
    end_crl = openssl.crl("end", "end_revocations", crl_extensions);
    plain_end_crl = openssl.crl("plain_end", "plain_end_revocations", crl_extensions);

    look_alike = openssl.issue("look_alike", "/CN=Tarnwell Verify Root", "", authority_extensions, "0A");

    // The authority's name with a key of its own, issued by the root as before a key rollover, and a CRL of
    // that key for the name, fresher than the authority's and without a key identifier to tell it apart.
    other_key_authority =
        openssl.issue("other_key_authority", "/CN=Tarnwell Verify CA", "root", authority_extensions, "16");
    other_key_crl = openssl.crl("other_key_authority", "other_key_revocations", "", "20240601000000Z");

    // Each of the two authorities is issued by the other: B first by a stand-in of its own name and key.
    openssl.issue("b_stand_in", "/CN=Tarnwell Verify B", "", authority_extensions, "10");
    first = openssl.issue("first", "/CN=Tarnwell Verify A", "b_stand_in", authority_extensions, "11");
    second =
        openssl.issue("second", "/CN=Tarnwell Verify B", "first", authority_extensions, "12", "b_stand_in");
    below_first = openssl.issue("below_first", "/CN=Tarnwell Verify Below A", "first", end_extensions, "13");
    first_crl = openssl.crl("first", "first_revocations", crl_extensions);
    second_crl = openssl.crl("second", "second_revocations", crl_extensions);

    // A subjectDirectoryAttributes whose dateOfBirth is a GeneralizedTime (RFC 3739, 3.2.2), which the
    // decomposition cannot take: a certificate that carries it cannot be split.
    unsplittable = openssl.issue(
        "unsplittable", "/CN=Tarnwell Verify Odd CA", "root",
        authority_extensions +
            "2.5.29.9 = DER:301F301D06082B060105050709013111180F31393730303130313030303030305A\n",
        "14");
    below_unsplittable = openssl.issue("below_unsplittable", "/CN=Tarnwell Verify Below Odd", "unsplittable",
                                       end_extensions, "15");
    unsplittable_crl = openssl.crl("unsplittable", "unsplittable_revocations", crl_extensions);
    below_unsplittable_crl =
        openssl.crl("below_unsplittable", "below_unsplittable_revocations", crl_extensions);

    // Without an extensions section the openssl command issues version 1 (RFC 5280, 4.1.2.1), and without
    // a subjectKeyIdentifier above them the children are found by name.
    const std::string by_name =
        "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n";
    v1_root = openssl.issue("v1_root", "/CN=Tarnwell Verify Version 1 Root", "", "", "20");
    v1_authority = openssl.issue("v1_authority", "/CN=Tarnwell Verify Version 1 CA", "v1_root",
                                 by_name + "subjectKeyIdentifier = hash\n", "21");
    v1_end =
        openssl.issue("v1_end", "/CN=Tarnwell Verify Version 1 End", "v1_authority", end_extensions, "22");
    v1_root_crl = openssl.crl("v1_root", "v1_root_revocations", "");
    v1_authority_crl = openssl.crl("v1_authority", "v1_authority_revocations", crl_extensions);
    v1_intermediate =
        openssl.issue("v1_intermediate", "/CN=Tarnwell Verify Version 1 Intermediate", "root", "", "23");
    below_v1_intermediate =
        openssl.issue("below_v1_intermediate", "/CN=Tarnwell Verify Below Version 1", "v1_intermediate",
                      "basicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\n", "24");
    v1_intermediate_crl = openssl.crl("v1_intermediate", "v1_intermediate_revocations", "");

    // An unknown critical extension, a keyUsage without keyCertSign and no cA, none of them critical but
    // the first.
    odd_usage = openssl.issue(
        "odd_usage", "/CN=Tarnwell Verify Odd Usage", "root",
        "1.2.3.4 = critical,DER:0500\nkeyUsage = digitalSignature\nbasicConstraints = CA:false\n"
        "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n",
        "25");
    below_odd_usage = openssl.issue("below_odd_usage", "/CN=Tarnwell Verify Below Odd Usage", "odd_usage",
                                    end_extensions, "26");
    odd_usage_crl = openssl.crl("odd_usage", "odd_usage_revocations", crl_extensions);
  }

  OpensslAuthority openssl;
  Bytes root, authority, end, root_crl, authority_crl, revoking_crl, fresher_delta;
  Bytes below_end, plain_end, below_plain_end, end_crl, plain_end_crl;
  Bytes look_alike;
  Bytes other_key_authority, other_key_crl;
  Bytes first, second, below_first, first_crl, second_crl;
  Bytes unsplittable, below_unsplittable, unsplittable_crl, below_unsplittable_crl;
  Bytes v1_root, v1_authority, v1_end, v1_root_crl, v1_authority_crl;
  Bytes v1_intermediate, below_v1_intermediate, v1_intermediate_crl;
  Bytes odd_usage, below_odd_usage, odd_usage_crl;
};

/// Issued once for all the tests of the program.
inline const Issued& issued() {
  static const Issued* const all = new Issued;
  return *all;
}

/// Inside every period of `Issued`.
inline const tm issued_at = utc(2025, 6, 1);

/// What a case verifies: the target against `store`, with `untrusted` certificates, all owned here.
struct Setting {
  TwoListStore store;
  std::vector<Owned<CERT>> untrusted;
  std::vector<Owned<CRL>> kept;
  Owned<CERT> target;
  int ignore_mask = 0;

  const CERT& trust(const Bytes& der) { return kept_cert(der, &TwoListStore::trust); }
  const CERT& hold(const Bytes& der) { return kept_cert(der, &TwoListStore::hold); }
  void trust_crl(const Bytes& der) { store.trust(*kept.emplace_back(crl_of(der))); }
  void hold_crl(const Bytes& der) { store.hold(*kept.emplace_back(crl_of(der))); }

  /// A certificate that the untrusted lookup holds although no CERT can be made of it.
  void hold_unsplit(const Bytes& der) {
    const uint8_t* in = der.data();
    X509* certificate = unsplit.emplace_back(d2i_X509(nullptr, &in, std::ssize(der))).get();
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(X509_LOOKUP_add_cert(store.untrusted, certificate), 1);
  }

  /// The genuine root, trusted with its CRL, and the authority with a CRL of its own in the untrusted lookup.
  void genuine_path(const Bytes& authority_crl = issued().authority_crl) {
    trust(issued().root);
    trust_crl(issued().root_crl);
    hold(issued().authority);
    hold_crl(authority_crl);
  }

  /// `_CERT_verify` of the target with the untrusted certificates, at `issued_at`.
  int verify() {
    const Owned<Stack<CERT>> list = list_of(std::move(untrusted));
    return _CERT_verify(target.get(), store.store.get(), list.get(), nullptr, ignore_mask, &issued_at);
  }

  std::optional<TwoListStore> elsewhere;

 private:
  const CERT& kept_cert(const Bytes& der, void (TwoListStore::*add)(const CERT&) const) {
    const CERT& cert = *held.emplace_back(cert_of(der));
    (store.*add)(cert);
    return cert;
  }
  std::vector<Owned<CERT>> held;
  std::vector<Owned<X509>> unsplit;
};

}  // namespace tarnwell
