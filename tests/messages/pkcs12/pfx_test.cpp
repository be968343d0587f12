/*
 * Checks reading and writing of PKCS #12 files, mostly against the openssl command. Files made by
 * openssl are read here, files written here are opened by openssl, and hand-made DER covers bag
 * order and nesting that an ordinary export does not show. Damaged files and wrong passwords must
 * yield no object. The remaining tests cover GOST MACs, which are read back by the same library,
 * the reference that a context holds on a PSE, and the state of a caller's key after a push. The
 * error queue is shared between steps, so a step that expects failure empties it before the next
 * one looks.
 */
#include "messages/pkcs12/pfx.h"

#include <gtest/gtest.h>

#include "frame/asn1/item.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "gost/evp/standard_digests.h"
#include "keystore/pse/key_record.h"
#include "keystore/random/congruential.h"
#include "messages/pkcs12/pfx_files.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/key_records.h"
#include "support/pse.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

/// Salts, in files that are written, come from the library's generator.
class Pfx : public testing::Test {
 protected:
  // Runs before each test of both suites, since P12Context is only another name for this fixture.
  Pfx() { RAND_set_rand_method(RAND_crand()); }
};
using P12Context = Pfx;

TEST_F(Pfx, ReadsWhatOpensslExports) {
  const ScratchDirectory scratch;
  const PeerPair pair = openssl_pair(scratch, "Tarnwell");
  const std::string export_command =
      "openssl pkcs12 -export -legacy -name 'store key' -passout pass:secret -inkey " + pair.directory_key +
      " -in " + pair.directory_certificate;
  // RFC 7292 with SHA-1 and Triple-DES keys, RC2-40 certificates; and the same without MacData.
  for (const std::string& options : {std::string{}, std::string{" -nomac"}}) {
    const std::string file = output_of(export_command + options);
    // The same password is given in both rounds; without MacData it still serves to decrypt the
    // certificate and the key.
    const Owned<PFX> pfx = read_pfx(file, "secret");
    ASSERT_TRUE(pfx) << options << testing::PrintToString(take_errors());
    ASSERT_EQ(sk_PFX_OBJ_num(pfx->items.get()), 2);

    const PFX_OBJ* certificate = sk_PFX_OBJ_value(pfx->items.get(), 0);
    const PFX_OBJ* key = sk_PFX_OBJ_value(pfx->items.get(), 1);
    // An ASSERT inside the helper returns only from the helper. This wrapper stops the test as
    // well, before the std::get below could throw on an item of another kind.
    ASSERT_NO_FATAL_FAILURE(expect_pair(*certificate, *key, pair.certificate, pair.key));
    EXPECT_EQ(std::get<Owned<PKEY>>(key->object)->type, Nid::rsa);
    EXPECT_EQ(text_of_buffer(certificate->friendly_name), "store key");
    EXPECT_EQ(text_of_buffer(key->friendly_name), "store key");
    ASSERT_TRUE(certificate->local_key_id && key->local_key_id);
    // Equal local key ids are what ties a certificate to its key in the file, so both must survive
    // the read unchanged.
    EXPECT_EQ(certificate->local_key_id->text(), key->local_key_id->text());
    // A read that succeeds must leave nothing in the error queue, not even from attempts made on
    // the way.
    EXPECT_EQ(::ERR_peek_error(), 0U);
  }
}

TEST_F(Pfx, RefusesAWrongPasswordAndAlteredBytes) {
  const ScratchDirectory scratch;
  const PeerPair pair = openssl_pair(scratch, "Tarnwell");
  const std::string file = output_of("openssl pkcs12 -export -legacy -passout pass:secret -inkey " +
                                     pair.directory_key + " -in " + pair.directory_certificate);

  EXPECT_FALSE(read_pfx(file, "Secret"));
  // Errors stand in the order in which they were recorded, the failed MAC first and the read that
  // gave up after it. A null password ends the same way as a wrong one.
  EXPECT_EQ(take_errors(), (Errors{{35, 140, 113}, {66, 270, 12}, {66, 270, 66}}));
  EXPECT_FALSE(read_pfx(file, nullptr));
  EXPECT_EQ(take_errors(), (Errors{{35, 140, 113}, {66, 270, 12}, {66, 270, 66}}));

  // Every byte of the authSafe is under the MAC, and one altered anywhere else breaks the structure.
  for (size_t offset = 0; offset < file.size(); offset += 97) {
    // Offsets 0, 97, 194 and so on sample the file, and 0x10 flips a single bit at each.
    std::string altered = file;
    altered[offset] = static_cast<char>(altered[offset] ^ 0x10);
    EXPECT_FALSE(read_pfx(altered, "secret")) << offset;
    // Which errors arise depends on the byte that was hit, so they are dropped without a
    // comparison.
    take_errors();
    // At offset 0 the first cut is an empty file, which must be refused like every other truncated
    // one.
    for (size_t cut : {offset, file.size() / 2}) {
      EXPECT_FALSE(read_pfx(file.substr(0, cut), "secret")) << cut;
      take_errors();
    }
  }
}

TEST_F(Pfx, IsReadByOpenssl) {
  const ScratchDirectory scratch;
  const PeerPair pair = openssl_pair(scratch, "Tarnwell");
  const std::string path = write_ours(scratch, "ours.pfx", pair, "Tarnwell key");
  ASSERT_FALSE(path.empty());

  // openssl prints this information on its error stream, hence 2>&1. The three lines pin the
  // defaults of a new PFX: SHA-1 for the MAC, RC2-40 for certificates, Triple-DES for the key,
  // with 2048 iterations each.
  const std::string info =
      output_of("openssl pkcs12 -legacy -info -noout -passin pass:secret -in " + path + " 2>&1");
  for (const char* line :
       {"MAC: sha1, Iteration 2048", "PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC, Iteration 2048",
        "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << '\n' << info;
  }
  const std::string opened = "openssl pkcs12 -legacy -passin pass:secret -nodes -in " + path;
  // The attributes that openssl prints before the PEM block do no harm, because the second command
  // skips to the block. Comparing DER avoids any difference in PEM layout.
  EXPECT_EQ(output_of(opened + " -nokeys | openssl x509 -outform DER"), pair.certificate);
  EXPECT_EQ(output_of(opened + " -nocerts | openssl pkcs8 -topk8 -nocrypt -outform DER"), pair.key);
  EXPECT_NE(output_of(opened + " -nokeys").find("friendlyName: Tarnwell key"), std::string::npos);
  EXPECT_NE(output_of(opened + " -nocerts").find("friendlyName: Tarnwell key"), std::string::npos);
}

TEST_F(Pfx, WritesWhatItIsSetTo) {
  const ScratchDirectory scratch;
  const PeerPair pair = openssl_pair(scratch, "Tarnwell");
  const Owned<CERT> cert = cert_of(pair.certificate);
  const Owned<PKEY> key = pkey_of(pair.key);

  // Without a password: a plain keyBag, certificates under the empty password, which openssl reads as "".
  // With certificate scheme 0 and no MAC: all clear.
  const struct {
    const char* password;
    Nid certificate_scheme;
    Nid mac;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr,
       Nid::pbe_sha1_rc2_40,
       Nid::sha1,
       {"MAC: sha1", "PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC", "Key bag"}},
      {"secret",
       Nid::undef,
       Nid::undef,
       {"PKCS7 Data\nCertificate bag", "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC"}},
  };
  for (const auto& [password, scheme, mac, lines] : cases) {
    const Owned<PFX> pfx{PFX_new()};
    // In the null case no password is set at all, which is why the key comes out as a plain key
    // bag although the scheme below is the same in both rounds.
    if (password != nullptr) PFX_set_password(pfx.get(), password, 0);
    PFX_set_pbe_algs(pfx.get(), scheme, Nid::pbe_sha1_des_ede3);
    // Nid::undef counts as success and turns the MAC off, unlike the unknown digest tried at the
    // end of this test.
    ASSERT_TRUE(PFX_set_mac_alg(pfx.get(), mac));
    // The final 0 leaves the certificate without a local key id, so the only one in the listing
    // belongs to the key.
    ASSERT_TRUE(PFX_add_CERT(pfx.get(), cert.get(), nullptr, 0));
    ASSERT_TRUE(PFX_add_PKEY(pfx.get(), key.get(), nullptr, nullptr));
    const Owned<BUFFER> file{PFX_get(pfx.get())};
    const std::string path = scratch.write("ours.pfx", file->text());
    const std::string info =
        output_of("openssl pkcs12 -legacy -info -nodes -passin pass:" +
                  std::string{password == nullptr ? "" : password} + " -in " + path + " 2>&1");
    for (const std::string& line : lines)
      EXPECT_NE(info.find(line), std::string::npos) << line << '\n' << info;
    // The MAC line must be present exactly when a digest was set; comparing the two conditions
    // covers both rounds.
    EXPECT_EQ(mac == Nid::undef, info.find("MAC:") == std::string::npos) << info;
    const size_t key_id = info.find("localKeyID");
    EXPECT_NE(key_id, std::string::npos) << "the key has one";
    // Searching from one past the first hit shows that the attribute occurs only once.
    EXPECT_EQ(info.find("localKeyID", key_id + 1), std::string::npos) << "the certificate has none";

    // Reads with the password as it was set, null included, whereas openssl was given "" for null.
    const Owned<PFX> read = read_pfx(std::string{file->text()}, password);
    ASSERT_TRUE(read);
    EXPECT_EQ(sk_PFX_OBJ_num(read->items.get()), 2);
  }
  // A digest that is not found leaves the MAC as it was.
  const Owned<PFX> pfx{PFX_new()};
  // Nid::friendly_name names an attribute and not a digest, so the call returns 0 and the SHA-1
  // that a new PFX starts with stays in place.
  EXPECT_EQ(PFX_set_mac_alg(pfx.get(), Nid::friendly_name), 0);
  EXPECT_EQ(pfx->context->mac_digest, EVP_sha1());
}

TEST_F(Pfx, ReadFlagsChooseTheFormOfKeys) {
  const ScratchDirectory scratch;
  const PeerPair pair = openssl_pair(scratch, "Tarnwell");
  // With -nocerts the file holds the key alone, so item 0 can be taken without looking for its
  // kind.
  const std::string file =
      output_of("openssl pkcs12 -export -legacy -nocerts -passout pass:secret -inkey " + pair.directory_key);

  // Flags 0x1 and 0x8: no password at all is needed, and the key stays as it was encrypted.
  const Owned<PFX> kept = read_pfx(file, nullptr, PfxReadFlag::no_mac_check | PfxReadFlag::encrypted_keys);
  ASSERT_TRUE(kept);
  ASSERT_EQ(sk_PFX_OBJ_num(kept->items.get()), 1);
  const PFX_OBJ* item = sk_PFX_OBJ_value(kept->items.get(), 0);
  ASSERT_EQ(item->kind, PfxObjKind::encrypted_key);
  // The bytes are an encrypted PKCS #8 key that stands on its own: openssl reads them from its
  // input, decrypts them with the file's password, and the result must equal the original key.
  const std::string encrypted{std::get<Owned<BUFFER>>(item->object)->text()};
  EXPECT_EQ(
      output_of("openssl pkcs8 -inform DER -passin pass:secret | openssl pkcs8 -topk8 -nocrypt -outform DER",
                encrypted),
      pair.key);

  // Here the password is needed again. The item is a PKEY as in a plain read, and its type and
  // size are known.
  const Owned<PFX> raw = read_pfx(file, "secret", PfxReadFlag::raw_keys);
  ASSERT_TRUE(raw);
  const auto& key = std::get<Owned<PKEY>>(sk_PFX_OBJ_value(raw->items.get(), 0)->object);
  EXPECT_EQ(key->type, Nid::rsa);
  EXPECT_EQ(key->bits, 2048);
}

// Hand-made files: a PFX without MAC around one SafeContents.
const std::string data_oid = tlv("06", "2a864886f70d010701");
// Works on hex text, like the helpers below. The content is wrapped in an OCTET STRING, then in
// the explicit [0] of a ContentInfo of type data.
std::string data_content_info(const std::string& content) {
  return sequence(data_oid + tlv("a0", tlv("04", content)));
}
// Two layers of data: the outer one holds the list of safes, the inner one is the single safe in
// it. Version 3 comes first, and no MacData follows.
std::string pfx_of(const std::string& safe_contents) {
  return sequence(integer("03") + data_content_info(sequence(data_content_info(safe_contents))));
}
// RFC 7292, 4.2: certBag, safeContentsBag and secretBag, with friendlyName as a BMPString.
std::string named_cert_bag(const std::string& certificate, char name) {
  // A BMPString takes two bytes for each character, so 'A' becomes 0041. The prefix "00" is enough
  // because the names used here are single ASCII letters.
  const std::string attributes =
      tlv("31", sequence(tlv("06", "2a864886f70d010914") +
                         tlv("31", tlv("1e", "00" + to_hex(bytes_of(std::string{name}))))));
  return sequence(tlv("06", "2a864886f70d010c0a0103") +
                  tlv("a0", sequence(tlv("06", "2a864886f70d01091601") + tlv("a0", tlv("04", certificate)))) +
                  attributes);
}
// The bags are wrapped in a sequence of their own, since the value of this bag type is again a
// SafeContents. That is what lets the nesting test apply the function to its own result.
std::string safe_contents_bag(const std::string& bags) {
  return sequence(tlv("06", "2a864886f70d010c0a0106") + tlv("a0", sequence(bags)));
}
std::string secret_bag() {
  return sequence(tlv("06", "2a864886f70d010c0a0105") +
                  tlv("a0", sequence(tlv("06", "2a03") + tlv("a0", "0400"))));
}

// Joins the friendly names in the order in which the read gives the items. "(null)" stands for a
// refused file and "" for one that was read but held no item, so the two cannot be confused.
std::string names_read(const std::string& hex) {
  const std::string der{text_of(from_hex(hex))};
  const Owned<PFX> pfx = read_pfx(der, nullptr);
  if (!pfx) return "(null)";
  std::string names;
  for (const PFX_OBJ* item : *pfx->items) names += text_of_buffer(item->friendly_name);
  return names;
}

TEST_F(Pfx, GivesBagsLastFirstAndOpensNestedOnes) {
  const ScratchDirectory scratch;
  const std::string a = to_hex(bytes_of(openssl_pair(scratch, "A").certificate));
  const std::string b = to_hex(bytes_of(openssl_pair(scratch, "B").certificate));
  const std::string c = to_hex(bytes_of(openssl_pair(scratch, "C").certificate));

  std::string nested = named_cert_bag(b, 'B');
  // The loop wraps B's bag 31 times. The fourth case below adds one wrapper, making 32, and is
  // still read; the fifth adds two, making 33, and the whole file is refused, including A, which
  // lies outside the nesting.
  for (int depth = 1; depth < 32; ++depth) nested = safe_contents_bag(nested);
  const std::pair<std::string, std::string> cases[] = {
      {named_cert_bag(a, 'A') + named_cert_bag(b, 'B') + named_cert_bag(c, 'C'), "CBA"},
      {named_cert_bag(a, 'A') + safe_contents_bag(named_cert_bag(b, 'B') + secret_bag()) +
           named_cert_bag(c, 'C'),
       "CBA"},
      {named_cert_bag(a, 'A') + safe_contents_bag(nested), "BA"},
      {named_cert_bag(a, 'A') + safe_contents_bag(safe_contents_bag(nested)), "(null)"},
      {secret_bag(), ""},
  };
  // A nested bag's items take the place of that bag in the reversed order, so A, [B, secret], C
  // reads as "CBA". The secret bag is passed over without failing the read and leaves no item.
  for (const auto& [bags, names] : cases) {
    EXPECT_EQ(names_read(pfx_of(sequence(bags))), names);
    take_errors();
  }
}

TEST_F(P12Context, WritesCertificatesThatItReadsBackInReverse) {
  const ScratchDirectory scratch;
  const Owned<P12_CTX> context{P12_CTX_new()};
  P12_CTX_set_nid_cert(context.get(), Nid::undef);
  P12_CTX_set_mac_md(context.get(), nullptr);
  std::string expected;
  for (const char* name : {"A", "B", "C"}) {
    const Owned<CERT> cert = cert_of(openssl_pair(scratch, name).certificate);
    // The certificate's owner ends with each round, before the file is written, so the context
    // must keep whatever it needs from the push.
    ASSERT_TRUE(P12_CTX_push_X509_ca(context.get(), cert->certificate.get(), name));
    // Inserting at the front builds the reversed order: "A", "BA", then "CBA".
    expected.insert(0, name);
  }
  const Owned<BIO> memory = memory_stream();
  ASSERT_TRUE(P12_CTX_write_bio(memory.get(), context.get()));
  const Owned<BUFFER> file = buffer_of(*memory);
  // No MAC and clear certificates: openssl needs no password at all.
  EXPECT_NE(output_of("openssl pkcs12 -legacy -info -noout -passin pass:x -in " +
                      scratch.write("f", file->text()) + " 2>&1")
                .find("PKCS7 Data"),
            std::string::npos);
  EXPECT_EQ(names_read(to_hex(file->bytes())), expected);
}

TEST_F(P12Context, KeepsOnePseReference) {
  const Owned<PSE> first{PSE_new()};
  const Owned<PSE> second{PSE_new()};
  const Owned<P12_CTX> context{P12_CTX_new()};
  P12_CTX_set_pse(context.get(), first.get());
  // One reference belongs to the owner and one to the context. Setting another PSE must give the
  // first one back, or it would never be freed.
  EXPECT_EQ(first->references.value(), 2);
  P12_CTX_set_pse(context.get(), second.get());
  EXPECT_EQ(first->references.value(), 1);
  EXPECT_EQ(second->references.value(), 2);
}

TEST_F(Pfx, AGostMacOpensAndOneChangedByteOfItDoesNot) {
  // No peer writes these MACs (RFC 7292, appendix B over GOST R 34.11-94 and Streebog); the derivation and
  // the HMAC beneath have their own published answers.
  const Owned<EVP_PKEY> record = gost_record(388);
  const Owned<PKEY> key{PKEY_split_light(record.get())};
  for (const Nid mac : {Nid::rus_hash, Nid::gost3411_94, Nid::gost3411_2012_256}) {
    SCOPED_TRACE(OBJ_nid2sn(mac));
    const Owned<PFX> pfx{PFX_new()};
    ASSERT_TRUE(PFX_set_password(pfx.get(), "secret", 0));
    ASSERT_TRUE(PFX_set_mac_alg(pfx.get(), mac));
    ASSERT_TRUE(PFX_add_PKEY(pfx.get(), key.get(), nullptr, "Tarnwell key"));
    const Owned<BUFFER> file{PFX_get(pfx.get())};
    ASSERT_TRUE(file);
    const std::string der{file->text()};
    const Owned<PFX> read = read_pfx(der, "secret");
    ASSERT_TRUE(read) << testing::PrintToString(take_errors());
    ASSERT_EQ(sk_PFX_OBJ_num(read->items.get()), 1);
    // get_if turns an item of another kind into a failed check, where std::get would throw.
    const auto* opened = std::get_if<Owned<PKEY>>(&sk_PFX_OBJ_value(read->items.get(), 0)->object);
    ASSERT_TRUE(opened != nullptr && *opened);
    EXPECT_EQ(der_of_key(**opened), der_of_key(*key));

    // MacData closes the file: DigestInfo { the digest's identifier, the 32-byte MAC }, salt, iterations.
    const std::string hex = to_hex(bytes_of(der));
    // The last occurrence is taken because the same identifier could also stand earlier, within
    // the key's own parameters.
    const size_t identifier = hex.rfind(oid(number_of(mac)));
    ASSERT_NE(identifier, std::string::npos);
    // 04 is the tag of an OCTET STRING and 20 is its length, 32 in hex.
    const size_t value = hex.find("0420", identifier);
    ASSERT_NE(value, std::string::npos);
    for (const size_t offset : {size_t{0}, size_t{31}}) {
      std::string altered = der;
      // Positions in the hex text count two digits to a byte, and the 4 skips tag and length. With
      // value at 1000 the MAC starts at byte 502; offsets 0 and 31 change its first and last byte,
      // so a comparison that stops short would show.
      altered[(value + 4) / 2 + offset] ^= 0x01;
      EXPECT_FALSE(read_pfx(altered, "secret")) << offset;
      // Only the first error is compared, the one that a wrong password also records first.
      EXPECT_EQ(take_errors().front(), (std::array<int, 3>{35, 140, 113})) << offset;
    }
    EXPECT_FALSE(read_pfx(der, "Secret"));
    take_errors();
  }
}

TEST_F(Pfx, AddingAKeyLeavesTheCallersKeyClearWhetherThePushFailsOrNot) {
  // The key is made PSE-opaque for the push and made clear again on every path.
  const Owned<PSE> pse =
      pse_with_key(from_hex("0123456789abcdeffedcba98765432100123456789abcdeffedcba9876543210"));
  const Owned<EVP_PKEY> record = gost_record(388);
  const Owned<PKEY> key{PKEY_split_light(record.get())};
  // The reference encoding has to be taken before the key is first made opaque, since each later
  // comparison rests on it.
  const std::string clear = der_of_key(*key);
  ASSERT_FALSE(clear.empty());
  // Opaque, the key is no longer what it was: the check below can see a key left so.
  ASSERT_EQ(EVP_PKEY_encrypt_opaque(key->key.get(), pse.get()), 1);
  EXPECT_NE(der_of_key(*key), clear);
  // Undoes the trial, so that the loop starts from a clear key.
  ASSERT_EQ(EVP_PKEY_decrypt_opaque(key->key.get(), pse.get()), 1);
  ASSERT_EQ(der_of_key(*key), clear);
  // The loop reads an empty queue as success, so anything left by the trial has to go first.
  take_errors();

  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "a scheme that is no PBE" : "a good push");
    const Owned<PFX> pfx{PFX_new()};
    // A digest in the place of an encryption scheme makes the push fail after the context was set
    // up normally. It is written to the field directly, past the setter.
    if (fails) pfx->context->key_pbe = Nid::sha256;
    EXPECT_EQ(PFX_add_PKEY_ex(pfx.get(), key.get(), pse.get(), "Tarnwell key", "secret", 0), fails ? 0 : 1);
    EXPECT_EQ(take_errors().empty(), !fails);
    // Compared in both rounds, because the failing path has to restore the key just as the good
    // one does. The same key object is used for both pushes.
    EXPECT_EQ(der_of_key(*key), clear);
  }
}

}  // namespace
}  // namespace tarnwell
