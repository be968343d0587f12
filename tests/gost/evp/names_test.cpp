/*
 * Checks that numbers, names and object identifiers lead to the right digest and cipher records,
 * and that they do so only after a start that registers them. The later tests look algorithms up
 * by name and run them, to see that libcrypto's global tables stay as they were and that threads
 * may begin at the same moment. They share use_algorithms, whose output is the same on every run
 * and can therefore be compared.
 */
#include "gost/evp/names.h"

#include <gtest/gtest.h>
#include <openssl/provider.h>

#include <latch>
#include <set>
#include <thread>

#include "frame/object/registry.h"
#include "frame/start/start.h"
#include "gost/evp/digests.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"

namespace tarnwell {
namespace {

TEST(AlgorithmNames, LeadToTheirRecords) {
  // Several numbers may share a record, as 176 and 178 do. A null pointer marks a number that must
  // not lead to a digest.
  const std::pair<int, const EVP_MD*> digests[] = {{176, EVP_rus_hash()},
                                                   {178, EVP_rus_hash()},
                                                   {182, EVP_ecgost()},
                                                   {288, EVP_cp_r3411_94()},
                                                   {274, EVP_cp_r3410_94()},
                                                   {273, EVP_cp_r3410_2001()},
                                                   {290, EVP_cp_gost28147_mac()},
                                                   {391, EVP_tc26_gost3410_2012_256()},
                                                   {394, EVP_tc26_gost3410_2012_256()},
                                                   {392, EVP_tc26_gost3410_2012_512()},
                                                   {395, EVP_tc26_gost3410_2012_512()},
                                                   {4, EVP_md5()},
                                                   {64, EVP_sha1()},
                                                   {65, EVP_sha1()},
                                                   {116, EVP_dss1()},
                                                   {113, EVP_dss1()},
                                                   {364, EVP_sha256()},
                                                   {369, EVP_sha256()},
                                                   {367, EVP_sha224()},
                                                   {0, nullptr},
                                                   {3, nullptr},
                                                   {95, nullptr},
                                                   {181, nullptr},
                                                   {9999, nullptr}};
  for (const auto& [nid, digest] : digests) {
    EXPECT_EQ(EVP_get_digestbynid(Nid{nid}), digest) << nid;
    // The long name registered for a number must give the same answer as the number itself.
    EXPECT_EQ(EVP_get_digestbyname(OBJ_nid2ln(Nid{nid})), digest) << nid;
  }
  for (const char* alias : {"rush", "r3411"}) EXPECT_EQ(EVP_get_digestbyname(alias), EVP_rus_hash());
  EXPECT_EQ(EVP_get_digestbyname("DSA"), EVP_dss1());
  EXPECT_EQ(EVP_get_digestbyobj(OBJ_txt2obj("1.2.643.2.2.9").get()), EVP_cp_r3411_94());
  // An identifier that belongs to no algorithm gives null.
  EXPECT_EQ(EVP_get_digestbyobj(OBJ_txt2obj("1.2.3.4").get()), nullptr);

  // Several spellings lead to one record, for example three to the CryptoPro CFB cipher. The last
  // two names must find no cipher.
  const std::pair<const char*, const EVP_CIPHER*> ciphers[] = {{"RUS-CHANGE", EVP_rus_ecb()},
                                                               {"rus-simple", EVP_rus_ecb()},
                                                               {"rus-gamma", EVP_rus_gamma()},
                                                               {"RUS-GAMMAR", EVP_rus_gfb()},
                                                               {"rus-gamma-fb", EVP_rus_gfb()},
                                                               {"rus-cfb", EVP_cp_gost28147_89_cfb()},
                                                               {"RUS-GAMMAR-CP", EVP_cp_gost28147_89_cfb()},
                                                               {"3DES-WRAP", EVP_des_ede3_cbc()},
                                                               {"RC2-40-CBC", EVP_rc2_40_cbc()},
                                                               {"UNDEF", nullptr},
                                                               {"IDEA-CBC", nullptr}};
  for (const auto& [name, cipher] : ciphers) EXPECT_EQ(EVP_get_cipherbyname(name), cipher) << name;
  EXPECT_EQ(EVP_get_cipherbyobj(OBJ_txt2obj("1.2.643.2.2.21").get()), EVP_tc26_gost28147_89_cfb());
}

TEST(AlgorithmNames, AreKnownOnlyAfterAStartThatAsksForThem) {
  // Closing the library takes the names away, so the lookup after it finds nothing.
  CADB_close();
  EXPECT_EQ(EVP_get_digestbyname("rush"), nullptr);
  // A start that asks only for the locks must not bring the names back.
  _CADB_init(StartFlag::CADB_INIT_LOCKS);
  EXPECT_EQ(EVP_get_cipherbyname("rus-cfb"), nullptr);
  // Ends the partial start, so that CADB_init begins from a closed library. That last start also
  // leaves the names in place for the tests that follow.
  CADB_close();
  CADB_init();
  EXPECT_EQ(EVP_get_digestbyname("rush"), EVP_rus_hash());
}

/// Uses each kind of algorithm, among them one of the legacy provider.
std::string use_algorithms() {
  // Fixed bytes serve as key and as message, so repeated calls can be compared with each other.
  const Bytes key(32, 1);
  std::string results;
  for (const char* name : {"RUS-HASH-CP", "GOST3411-12-256", "SHA256"}) {
    results += hex_hmac(EVP_get_digestbyname(name), key, key);
  }
  for (const char* name : {"RUS-GAMMAR-CP", "RC2-CBC"}) {
    EVP_CIPHER_CTX context;
    // The 32 bytes are whole blocks, so the update alone fills the output and no final is needed.
    Bytes output(key.size());
    int length = 0;
    EXPECT_TRUE(
        EVP_CipherInit(&context, EVP_get_cipherbyname(name), key.data(), nullptr, CipherDirection::encrypt) &&
        EVP_CipherUpdate(&context, output.data(), &length, key.data(), key.size()));
    results += to_hex(output);
  }
  return results;
}

/// The names in libcrypto's global table, and the providers of its default context.
std::set<std::string> libcrypto_globals() {
  using Names = std::set<std::string>;
  // The first parameter is left generic because libcrypto passes digests to one callback and
  // ciphers to the other; without captures the lambda converts to both function pointer types.
  const auto note = [](const auto*, const char* name, const char*, void* names) {
    static_cast<Names*>(names)->insert(name);
  };
  Names names;
  ::EVP_MD_do_all(note, &names);
  ::EVP_CIPHER_do_all(note, &names);
  ::OSSL_PROVIDER_do_all(
      nullptr,
      [](OSSL_PROVIDER* provider, void* all) {
        static_cast<Names*>(all)->insert(::OSSL_PROVIDER_get0_name(provider));
        // Returning 1 tells libcrypto to go on to the next provider.
        return 1;
      },
      &names);
  return names;
}

TEST(Algorithms, LeaveLibcryptoAsTheyFoundIt) {
  // The snapshot must come before the first use, or providers and names added by it would count as
  // already present.
  const auto before = libcrypto_globals();
  use_algorithms();
  EXPECT_EQ(::ERR_peek_error(), 0U);
  EXPECT_EQ(libcrypto_globals(), before);

  // The library was started before the first look.
  for (const char* name : {"legacy", "RUS-HASH", "RUS-GAMMAR"}) EXPECT_FALSE(before.contains(name)) << name;
}

TEST(Algorithms, MayBeFirstUsedByEightThreadsAtOnce) {
  std::array<std::string, 8> results;
  // Holds each thread until all eight have arrived, so that their first calls overlap as closely
  // as possible.
  std::latch ready{results.size()};
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    // Each thread writes only to its own element of results. The captured reference names that
    // element and not the loop variable, so it stays valid after the iteration ends.
    threads.emplace_back([&] {
      ready.arrive_and_wait();
      result = use_algorithms();
    });
  }
  // The results may be read only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  // The values from the threads are checked against a run made by this thread alone.
  for (const std::string& result : results) EXPECT_EQ(result, use_algorithms());
}

}  // namespace
}  // namespace tarnwell
