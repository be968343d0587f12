// Signing and verifying the four records, with the OpenSSL GOST engine as the peer both ways, and the
// signatures that verifying refuses.
#include <gtest/gtest.h>

#include <ctime>

#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "pki/x509/x509_samples.h"
#include "support/ecgost.h"
#include "support/key_records.h"
#include "support/names.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

// One row of the table: the type of key to take from the samples and the digest it signs with. The
// digest is kept as a function and called only when something is signed.
struct Signer {
  const char* name;
  int key_type;
  const EVP_MD* (*digest)();
};

const Signer signers[] = {
    {"GOST R 34.10-2012 256", 388, EVP_tc26_gost3410_2012_256},
    {"GOST R 34.10-2001", 271, EVP_cp_r3410_2001},
    {"RSA", 6, EVP_sha256},
};

/// A time `days` from now.
Owned<ASN1_TIME> days_from_now(long days) {
  // The offset is given in whole days with no extra seconds; negative values lie in the past.
  return Owned<ASN1_TIME>{::ASN1_TIME_adj(nullptr, time(nullptr), days, 0)};
}

Owned<ASN1_INTEGER> serial(long value) {
  Owned<ASN1_INTEGER> number{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(number.get(), value);
  return number;
}

/// A self-signed version 1 certificate, signed as the signer says.
Owned<X509> self_signed(EVP_PKEY* key, const Signer& signer) {
  // The builders check with EXPECT because ASSERT can only be used in functions that return void.
  Owned<X509> certificate{X509_new()};
  const Owned<X509_NAME> name = name_of("Tarnwell root");
  // WhatWeSignTheEngineVerifies puts this same serial, 0x1234, on a CRL to see the certificate
  // revoked, so the two must stay equal.
  EXPECT_EQ(X509_set_serialNumber(certificate.get(), serial(0x1234).get()), 1);
  // Issuer and subject are the same name, which lets the certificate serve as its own root.
  EXPECT_EQ(X509_set_issuer_name(certificate.get(), name.get()), 1);
  EXPECT_EQ(X509_set_subject_name(certificate.get(), name.get()), 1);
  // Starting a day ago keeps the certificate valid when the engine checks it against the current
  // time.
  EXPECT_EQ(X509_set1_notBefore(certificate.get(), days_from_now(-1).get()), 1);
  EXPECT_EQ(X509_set1_notAfter(certificate.get(), days_from_now(30).get()), 1);
  EXPECT_EQ(X509_set_pubkey(certificate.get(), key), 1);
  // Signing comes last because it covers every field set above. The length depends on the key
  // type, so only a positive result is asked for.
  EXPECT_GT(X509_sign(certificate.get(), key, signer.digest()), 0);
  return certificate;
}

/// A version 2 CRL of the certificate's subject that lists the serials.
Owned<X509_CRL> crl_of(const X509* issuer, EVP_PKEY* key, const Signer& signer,
                       std::initializer_list<long> serials) {
  Owned<X509_CRL> list{X509_CRL_new()};
  // The encoded version counts from zero, so 1 means version 2.
  EXPECT_EQ(X509_CRL_set_version(list.get(), 1), 1);
  EXPECT_EQ(X509_CRL_set_issuer_name(list.get(), X509_get_subject_name(issuer)), 1);
  EXPECT_EQ(X509_CRL_set1_lastUpdate(list.get(), days_from_now(-1).get()), 1);
  EXPECT_EQ(X509_CRL_set1_nextUpdate(list.get(), days_from_now(7).get()), 1);
  for (const long number : serials) {
    Owned<X509_REVOKED> entry{X509_REVOKED_new()};
    EXPECT_EQ(X509_REVOKED_set_serialNumber(entry.get(), serial(number).get()), 1);
    EXPECT_EQ(X509_REVOKED_set_revocationDate(entry.get(), days_from_now(-1).get()), 1);
    EXPECT_EQ(X509_CRL_add0_revoked(list.get(), std::move(entry)), 1);
  }
  // The order of the entries is part of what is signed, so sorting has to come before signing.
  EXPECT_EQ(X509_CRL_sort(list.get()), 1);
  EXPECT_GT(X509_CRL_sign(list.get(), key, signer.digest()), 0);
  return list;
}

Owned<X509_REQ> request_of(EVP_PKEY* key, const Signer& signer) {
  Owned<X509_REQ> request{X509_REQ_new()};
  EXPECT_EQ(X509_REQ_set_subject_name(request.get(), name_of("Tarnwell subject").get()), 1);
  EXPECT_EQ(X509_REQ_set_pubkey(request.get(), key), 1);
  EXPECT_GT(X509_REQ_sign(request.get(), key, signer.digest()), 0);
  return request;
}

Owned<NETSCAPE_SPKI> spkac_of(EVP_PKEY* key, const Signer& signer) {
  Owned<NETSCAPE_SPKI> spkac{NETSCAPE_SPKI_new()};
  EXPECT_EQ(NETSCAPE_SPKI_set_pubkey(spkac.get(), key), 1);
  EXPECT_EQ(NETSCAPE_SPKI_set_challenge(spkac.get(), "challenge", -1), 1);
  EXPECT_GT(NETSCAPE_SPKI_sign(spkac.get(), key, signer.digest()), 0);
  return spkac;
}

/// Standard output and error of `openssl <command> -engine gost <words>`, whether it succeeds or not.
std::string engine_says(const std::string& command, std::initializer_list<std::string_view> words) {
  std::string options;
  // The words are joined with spaces and not quoted, so one element may carry several options,
  // such as "-verify -noout -in".
  for (const std::string_view word : words) options.append(word).append(" ");
  // The added `|| true` makes the command end well even when openssl refuses, and 2>&1 brings its
  // messages into the output. Callers therefore judge by the text alone.
  const Bytes output = ask_gost_engine(command, options.append("2>&1 || true"), {});
  return std::string{text_of(output)};
}

bool says(const std::string& output, std::string_view text) { return output.find(text) != std::string::npos; }

TEST(X509Signing, WhatWeSignTheEngineVerifies) {
  const ScriptedRandom generator = ample_random();
  const ScratchDirectory directory;
  for (const Signer& signer : signers) {
    SCOPED_TRACE(signer.name);
    const Owned<EVP_PKEY> key = sample_record(signer.key_type);
    const Owned<X509> root = self_signed(key.get(), signer);
    const std::string root_file = directory.write("root.pem", written_pem(PEM_write_bio_X509, root.get()));
    const std::string crl_file = directory.write(
        "crl.pem", written_pem(PEM_write_bio_X509_CRL, crl_of(root.get(), key.get(), signer, {7, 3}).get()));
    // By default openssl does not check the signature of a self-signed root; -check_ss_sig makes
    // it do so. The CRL lists 7 and 3 but not 0x1234, so the certificate passes.
    EXPECT_TRUE(says(engine_says("verify", {"-check_ss_sig -crl_check -CAfile", root_file, "-CRLfile",
                                            crl_file, root_file}),
                     root_file + ": OK"));
    // Listed, the serial is revoked: the CRL's signature held.
    const std::string revoking = directory.write(
        "revoking.pem",
        written_pem(PEM_write_bio_X509_CRL, crl_of(root.get(), key.get(), signer, {0x1234}).get()));
    // This guards against a CRL that is silently ignored: the same command must now fail, because
    // the list names the certificate's own serial.
    EXPECT_TRUE(
        says(engine_says("verify", {"-crl_check -CAfile", root_file, "-CRLfile", revoking, root_file}),
             "certificate revoked"));

    const std::string request_file = directory.write(
        "request.pem", written_pem(PEM_write_bio_X509_REQ, request_of(key.get(), signer).get()));
    EXPECT_TRUE(says(engine_says("req", {"-verify -noout -in", request_file}), "self-signature verify OK"));

    const Owned<NETSCAPE_SPKI> spkac = spkac_of(key.get(), signer);
    // The spkac command reads a line of the form SPKAC=<base64>, so the encoding must not be
    // broken into lines; -A sees to that.
    std::string spkac_text = "SPKAC=";
    spkac_text += output_of("openssl base64 -A", text_of(from_hex(encoded(i2d_NETSCAPE_SPKI, spkac.get()))));
    const std::string spkac_file = directory.write("spkac.txt", spkac_text + '\n');
    EXPECT_TRUE(says(engine_says("spkac", {"-verify -noout -in", spkac_file}), "Signature OK"));
  }
}

/// The engine's key generation options of each type, and its digest option.
struct PeerKey {
  const char* options;
  const char* digest;
};

TEST(X509Signing, WhatTheEngineSignsVerifiesHere) {
  // The table covers different parameter sets and key sizes, each with the digest that belongs to
  // its key type, and RSA as a case without GOST.
  const PeerKey keys[] = {
      {"-newkey gost2012_256 -pkeyopt paramset:A", "md_gost12_256"},
      {"-newkey gost2012_256 -pkeyopt paramset:TCA", "md_gost12_256"},
      {"-newkey gost2012_512 -pkeyopt paramset:A", "md_gost12_512"},
      {"-newkey gost2001 -pkeyopt paramset:XA", "md_gost94"},
      {"-newkey rsa:2048", "sha256"},
  };
  const ScratchDirectory directory;
  // These are only paths; the openssl commands create the files. Each round writes the same names
  // again.
  const std::string key = directory / "key.pem";
  const std::string root = directory / "root.pem";
  const std::string crl = directory / "crl.pem";
  const std::string request_file = directory / "request.pem";
  const std::string spkac_file = directory / "spkac.txt";
  for (const auto& [options, digest] : keys) {
    SCOPED_TRACE(options);
    const std::string digest_option = std::string{"-"} + digest;
    // -nodes leaves the key file without a password, so the later commands can use it unattended.
    // The output is not looked at: a command that failed shows up below, where its file is read.
    engine_says("req", {"-x509", options, digest_option, "-subj /CN=Peer -days 30 -nodes -keyout", key,
                        "-out", root});
    // One entry revoked, serial 5.
    directory.write("index.txt", "R\t301231000000Z\t240101000000Z\t05\tunknown\t/CN=Other\n");
    // The ca command also looks for an attribute file beside its database; an empty one is enough.
    directory.write("index.txt.attr", "");
    // This is the least that -gencrl needs: the section to use, how long the CRL is valid, and
    // where the database is.
    std::string configuration = "[ca]\ndefault_ca=d\n[d]\ndefault_crl_days=30\ndatabase=";
    configuration += directory / "index.txt";
    const std::string configuration_file = directory.write("ca.cnf", configuration + '\n');
    engine_says("ca", {"-gencrl -md", digest, "-keyfile", key, "-cert", root, "-config", configuration_file,
                       "-out", crl});
    engine_says("req", {"-new", digest_option, "-key", key, "-subj /CN=Subject -out", request_file});
    engine_says("spkac", {"-challenge hello -digest", digest, "-key", key, "-out", spkac_file});
    const std::string spkac = content_of(spkac_file);

    const Owned<X509> certificate = read_pem(PEM_read_bio_X509, content_of(root));
    ASSERT_TRUE(certificate);
    // The key comes from the certificate itself, so this also tests that the engine's way of
    // writing parameters is understood.
    const Owned<EVP_PKEY> public_key{X509_get_pubkey(certificate.get())};
    ASSERT_TRUE(public_key);
    EXPECT_EQ(X509_verify(certificate.get(), public_key.get()), 1);

    const Owned<X509_CRL> list = read_pem(PEM_read_bio_X509_CRL, content_of(crl));
    ASSERT_TRUE(list);
    // The one entry is the line written to index.txt above.
    EXPECT_EQ(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(list.get())), 1);
    EXPECT_EQ(X509_CRL_verify(list.get(), public_key.get()), 1);

    const Owned<X509_REQ> request = read_pem(PEM_read_bio_X509_REQ, content_of(request_file));
    ASSERT_TRUE(request);
    // The request was made with the root's key, but its own copy of that key is used, so that
    // reading it from a request is tested too.
    const Owned<EVP_PKEY> requested{X509_REQ_get_pubkey(request.get())};
    EXPECT_EQ(X509_REQ_verify(request.get(), requested.get()), 1);

    ASSERT_TRUE(spkac.starts_with("SPKAC="));
    // The prefix SPKAC= is six characters long, so the base64 runs from index 6 up to the newline,
    // and its length is the newline's position less 6.
    const std::string der = output_of("openssl base64 -d -A", spkac.substr(6, spkac.find('\n') - 6));
    const Owned<NETSCAPE_SPKI> signed_key = decoded(d2i_NETSCAPE_SPKI, to_hex(bytes_of(der)));
    ASSERT_TRUE(signed_key);
    EXPECT_EQ(text_of(bytes_of(*signed_key->spkac->challenge)), "hello");
    const Owned<EVP_PKEY> spkac_key{NETSCAPE_SPKI_get_pubkey(signed_key.get())};
    EXPECT_EQ(NETSCAPE_SPKI_verify(signed_key.get(), spkac_key.get()), 1);
    // All four checks of this round must leave the queue empty, or a later round would be blamed
    // for it.
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(X509Signing, RefusesWhatDoesNotHold) {
  const std::string hex = sample_hex(rfc9215_d2, "certificate");
  const Owned<X509> root = decoded(d2i_X509, hex);
  const Owned<EVP_PKEY> key{X509_get_pubkey(root.get())};
  const Owned<EVP_PKEY> rsa = sample_record(6);
  const Owned<EVP_PKEY> gost_512 = sample_record(389);
  // The certificate is a temporary and is freed after this statement; the key is owned separately
  // and outlives it.
  const Owned<EVP_PKEY> gost_2001{
      X509_get_pubkey(decoded(d2i_X509, sample_hex(rfc4491_2001, "certificate")).get())};

  // The outer identifier 1.2.643.7.1.1.3.2 made ...3.3, the 512-bit one; then the BIT STRING with one bit
  // unused.
  const std::string outer = "300a06082a85030701010302";
  // The identifier occurs inside the signed part too, so rfind picks the last one, outside it. It
  // is 12 bytes long: found at byte p, the index is (2p + 24) / 2 - 1 = p + 11, its last byte, and
  // flipping bit 0 turns 02 into 03.
  const std::string other_outer = flipped(hex, (hex.rfind(outer) + outer.size()) / 2 - 1);
  // 03 41 00 opens a BIT STRING of 65 bytes: the count of unused bits, here 0, and the 64 bytes of
  // signature. The last match is the signature, and its count becomes 1.
  const std::string unused_bit =
      hex.substr(0, hex.rfind("034100")) + "034101" + hex.substr(hex.rfind("034100") + 6);
  // Each case gives a name, the DER, the key, the result and the exact errors. Identifiers that
  // disagree give 0, while a malformed signature, a key of the wrong kind or no key gives -1.
  const std::tuple<const char*, std::string, EVP_PKEY*, int, Errors> cases[] = {
      {"good", hex, key.get(), 1, {}},
      {"algorithms differ", other_outer, key.get(), 0, {{13, 290, 231}}},
      {"unused bits", unused_bit, key.get(), -1, {{13, 290, 220}}},
      {"RSA key", hex, rsa.get(), -1, {{13, 290, 200}}},
      {"512-bit key", hex, gost_512.get(), -1, {{13, 290, 200}}},
      {"2001 key", hex, gost_2001.get(), -1, {{13, 290, 200}}},
      {"no key", hex, nullptr, -1, {{13, 290, 35}}},
  };
  for (const auto& [name, der, verifier, result, errors] : cases) {
    SCOPED_TRACE(name);
    const Owned<X509> certificate = decoded(d2i_X509, der);
    // Every altered certificate must still be readable, so that the refusal comes from verifying
    // and not from the reader.
    ASSERT_TRUE(certificate);
    EXPECT_EQ(X509_verify(certificate.get(), verifier), result);
    EXPECT_EQ(take_errors(), errors);
  }
  EXPECT_EQ(X509_verify(nullptr, key.get()), -1);
  EXPECT_EQ(X509_CRL_verify(nullptr, key.get()), -1);
  EXPECT_EQ(X509_REQ_verify(nullptr, key.get()), -1);
  EXPECT_EQ(NETSCAPE_SPKI_verify(nullptr, key.get()), -1);
}

}  // namespace
}  // namespace tarnwell
