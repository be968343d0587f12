// PKCS #12 files exchanged with the JDK's keytool: its key stores read here, ours listed and exported there.
// The keys are compared through the openssl command, which opens both files independently of us.
#include <gtest/gtest.h>

#include "keystore/random/congruential.h"
#include "messages/pkcs12/pfx.h"
#include "messages/pkcs12/pfx_files.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

/// Salts, in files that are written, come from the library's generator.
class Keytool : public testing::Test {
 protected:
  Keytool() { RAND_set_rand_method(RAND_crand()); }
};

/// The private key of a PKCS #12 file as the openssl command takes it out: PKCS #8 PrivateKeyInfo, DER.
std::string key_by_openssl(const std::string& path, const std::string& password) {
  return output_of("openssl pkcs12 -legacy -nocerts -nodes -passin pass:" + password + " -in " + path +
                   " 2>/dev/null | openssl pkcs8 -topk8 -nocrypt -outform DER");
}

/// The certificate that keytool exports from the entry `alias` of a PKCS #12 key store, DER.
std::string certificate_by_keytool(const std::string& path, const std::string& password,
                                   const std::string& alias) {
  return output_of("keytool -exportcert -storetype PKCS12 -keystore " + path + " -storepass " + password +
                   " -alias '" + alias + "' 2>/dev/null");
}

TEST_F(Keytool, ItsKeyStoresAreRead) {
  const ScratchDirectory scratch;
  // The JDK's older protection (Triple-DES keys, RC2-40 certificates, a SHA-1 MAC), and PBES2 with AES-256
  // under an HMAC-SHA-256 MAC (RFC 8018, RFC 7292). The PBKDF2 of our PBES2 takes HMAC-SHA-1 and the GOST
  // HMAC as its PRF, so the PRF is named here in place of the JDK's default, hmacWithSHA256.
  const std::string protections[] = {
      " -J-Dkeystore.pkcs12.legacy",
      " -J-Dkeystore.pkcs12.keyProtectionAlgorithm=PBEWithHmacSHA1AndAES_256"
      " -J-Dkeystore.pkcs12.certProtectionAlgorithm=PBEWithHmacSHA1AndAES_256"
      " -J-Dkeystore.pkcs12.macAlgorithm=HmacPBESHA256",
  };
  for (const std::string& protection : protections) {
    SCOPED_TRACE(protection);
    const std::string path = scratch / ("keytool" + std::to_string(protection.size()) + ".p12");
    std::string command = "keytool -genkeypair" + protection;
    command += " -storetype PKCS12 -keyalg RSA -keysize 2048 -alias tarnwell -dname CN=Tarnwell -validity 2";
    command += " -storepass secret -keypass secret -keystore " + path + " 2>/dev/null";
    output_of(command);
    const std::string file = content_of(path);
    const Owned<PFX> pfx = read_pfx(file, "secret");
    ASSERT_TRUE(pfx) << testing::PrintToString(take_errors());
    ASSERT_EQ(sk_PFX_OBJ_num(pfx->items.get()), 2);

    const PFX_OBJ* certificate = nullptr;
    const PFX_OBJ* key = nullptr;
    for (const PFX_OBJ* item : *pfx->items) {
      (item->kind == PfxObjKind::certificate ? certificate : key) = item;
    }
    ASSERT_TRUE(certificate && key);
    ASSERT_NO_FATAL_FAILURE(expect_pair(*certificate, *key,
                                        certificate_by_keytool(path, "secret", "tarnwell"),
                                        key_by_openssl(path, "secret")));
    EXPECT_EQ(text_of_buffer(key->friendly_name), "tarnwell");
    EXPECT_EQ(::ERR_peek_error(), 0U);

    EXPECT_FALSE(read_pfx(file, "Secret"));
    EXPECT_NE(take_errors(), Errors{});
    std::string altered = file;
    altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 0x10);
    EXPECT_FALSE(read_pfx(altered, "secret"));
    EXPECT_NE(take_errors(), Errors{});
  }
}

TEST_F(Keytool, ListsAndExportsOurs) {
  const ScratchDirectory scratch;
  const PeerPair pair = openssl_pair(scratch, "Tarnwell");
  const std::string path = write_ours(scratch, "ours.p12", pair, "tarnwell key");
  ASSERT_FALSE(path.empty());

  const std::string listed =
      output_of("keytool -list -storetype PKCS12 -keystore " + path + " -storepass secret 2>/dev/null");
  EXPECT_NE(listed.find("Your keystore contains 1 entry"), std::string::npos) << listed;
  EXPECT_NE(listed.find("tarnwell key, "), std::string::npos) << listed;
  EXPECT_NE(listed.find("PrivateKeyEntry"), std::string::npos) << listed;
  EXPECT_EQ(certificate_by_keytool(path, "secret", "tarnwell key"), pair.certificate);

  // keytool opens the shrouded key to copy it into a store of its own, from which openssl takes it.
  const std::string copy = scratch / "copy.p12";
  output_of("keytool -importkeystore -noprompt -srcstoretype PKCS12 -srckeystore " + path +
            " -srcstorepass secret -deststoretype PKCS12 -destkeystore " + copy +
            " -deststorepass copied 2>/dev/null");
  EXPECT_EQ(key_by_openssl(copy, "copied"), pair.key);
  EXPECT_EQ(certificate_by_keytool(copy, "copied", "tarnwell key"), pair.certificate);

  EXPECT_THROW(
      output_of("keytool -list -storetype PKCS12 -keystore " + path + " -storepass Secret 2>/dev/null"),
      std::exception);
  std::string altered = content_of(path);
  altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 0x10);
  EXPECT_THROW(output_of("keytool -list -storetype PKCS12 -keystore " +
                         scratch.write("altered.p12", altered) + " -storepass secret 2>/dev/null"),
               std::exception);
}

}  // namespace
}  // namespace tarnwell
