// Every family refuses a null handle, a handle of another kind and a call out of order, with the entries it
// promises and without touching the memory behind the handle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "api/tarn.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

/// A live object of some other kind, handed to every family: a SecretKey for all but SecretKey calls.
struct Objects {
  // A constructor cannot use ASSERT, so a failed creation just leaves a null pointer here, and the
  // test checks both pointers before it uses them. The key is given 32 bytes, and the test reads
  // that length back at its end.
  Objects() {
    const uint8_t bytes[32] = {1};
    key = TARN_SECRET_KEY_init(bytes, sizeof bytes);
    digest = TARN_DigestNew(TARN_DIGEST_STREEBOG_256);
  }
  // This runs after every row has been tried on these two objects. If a Free row released its
  // foreign handle instead of refusing it, the same object would be released a second time here.
  ~Objects() {
    TARN_SecretKeyFree(key);
    TARN_DigestFree(digest);
  }
  // The struct owns two raw handles, so a copy would free both of them twice.
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  TARN_SECRET_KEY* key;
  TARN_DIGEST* digest;
};

/// A call with the handle under test; true when the call reports success.
using Call = std::function<bool(void* handle, Objects& others)>;

// One function with its refusal. The function number is the middle value of the last entry
// expected, as in {89, 243, 13}. It does not identify a row, since TARN_HMACFinal and
// TARN_HMACFree both report 243; the name does that in the trace.
struct Row {
  std::string name;
  int function;
  Call call;
  bool foreign_is_a_key = false;  ///< The foreign handle is the digest, for SecretKey calls.
};

// Changes the static type and nothing else: the address stays the same and no check is made. The
// refusal of a foreign handle therefore has to come from the called function itself.
template <class T>
T* as(void* handle) {
  return static_cast<T*>(handle);
}

// Each lambda turns its function's own failure value into false: anything but 1 for status calls,
// -1 for getters, a null pointer for calls that make an object, and 0 for TARN_SecretKeyGetLength.
// A new row has to do the same, or a refusal would read as success. Each call runs twice, with a
// null and with a foreign handle, so it must not rely on state left by the first run.
const std::vector<Row> rows = {
    {"TARN_CipherInit", 100,
     [](void* h, Objects& o) { return TARN_CipherInit(as<TARN_CIPHER>(h), o.key, nullptr, 1) == 1; }},
    {"TARN_CipherUpdate", 101,
     [](void* h, Objects&) {
       // The null output pointer adds no entry to those expected. With a bad handle, the list
       // holds just the entry of the handle check and the one of the function.
       uint8_t data[8] = {};
       int length = 0;
       return TARN_CipherUpdate(as<TARN_CIPHER>(h), nullptr, &length, data, 8) == 1;
     }},
    {"TARN_CipherFinal", 102,
     [](void* h, Objects&) {
       uint8_t mac[4];
       int length = 0;
       return TARN_CipherFinal(as<TARN_CIPHER>(h), mac, &length) == 1;
     }},
    {"TARN_CipherCtrl", 109,
     [](void* h, Objects&) { return TARN_CipherCtrl(as<TARN_CIPHER>(h), 1, 0) != -1; }},
    {"TARN_CipherGetMode", 110,
     [](void* h, Objects&) { return TARN_CipherGetMode(as<TARN_CIPHER>(h)) != -1; }},
    {"TARN_CipherCloneMAC", 115,
     [](void* h, Objects&) { return TARN_CipherCloneMAC(as<TARN_CIPHER>(h)) != nullptr; }},
    {"TARN_CipherFree", 107, [](void* h, Objects&) { return TARN_CipherFree(as<TARN_CIPHER>(h)) == 1; }},
    {"TARN_DigestInit", 121, [](void* h, Objects&) { return TARN_DigestInit(as<TARN_DIGEST>(h)) == 1; }},
    {"TARN_DigestUpdate", 123,
     [](void* h, Objects&) { return TARN_DigestUpdate(as<TARN_DIGEST>(h), "abc", 3) == 1; }},
    {"TARN_DigestFinal", 125,
     [](void* h, Objects&) {
       // 64 bytes hold the longest hash used in these tests, that of Streebog-512, so the handle
       // is the one thing wrong with the call.
       uint8_t hash[64];
       int length = 0;
       return TARN_DigestFinal(as<TARN_DIGEST>(h), hash, &length) == 1;
     }},
    {"TARN_DigestGetDigestLength", 128,
     [](void* h, Objects&) { return TARN_DigestGetDigestLength(as<TARN_DIGEST>(h)) != -1; }},
    {"TARN_DigestClone", 129,
     [](void* h, Objects&) { return TARN_DigestClone(as<TARN_DIGEST>(h)) != nullptr; }},
    {"TARN_DigestFree", 126, [](void* h, Objects&) { return TARN_DigestFree(as<TARN_DIGEST>(h)) == 1; }},
    {"TARN_HMACInit", 241, [](void* h, Objects& o) { return TARN_HMACInit(as<TARN_HMAC>(h), o.key) == 1; }},
    {"TARN_HMACUpdate", 242,
     [](void* h, Objects&) { return TARN_HMACUpdate(as<TARN_HMAC>(h), "abc", 3) == 1; }},
    {"TARN_HMACFinal", 243,
     [](void* h, Objects&) {
       uint8_t value[64];
       // The length goes in as the room in the buffer, so it starts at 64 and not at 0 as it does
       // for the digest call.
       int length = sizeof value;
       return TARN_HMACFinal(as<TARN_HMAC>(h), value, &length) == 1;
     }},
    {"TARN_HMACFree", 243, [](void* h, Objects&) { return TARN_HMACFree(as<TARN_HMAC>(h)) == 1; }},
    {"TARN_SignNew", 183, [](void* h, Objects&) { return TARN_SignNew(as<PKEY_CTX>(h)) != nullptr; }},
    {"TARN_VerifyNew", 197, [](void* h, Objects&) { return TARN_VerifyNew(as<PKEY_CTX>(h)) != nullptr; }},
    {"TARN_SignInit", 186, [](void* h, Objects&) { return TARN_SignInit(as<TARN_SIGN_CTX>(h)) == 1; }},
    {"TARN_SignUpdate", 187,
     [](void* h, Objects&) { return TARN_SignUpdate(as<TARN_SIGN_CTX>(h), "abc", 3) == 1; }},
    {"TARN_SignFinal", 188,
     [](void* h, Objects&) {
       uint8_t signature[128];
       int length = sizeof signature;
       return TARN_SignFinal(as<TARN_SIGN_CTX>(h), signature, &length) == 1;
     }},
    {"TARN_VerifyFinal", 191,
     [](void* h, Objects&) {
       const uint8_t signature[64] = {};
       return TARN_VerifyFinal(as<TARN_SIGN_CTX>(h), signature, sizeof signature) == 1;
     }},
    {"TARN_SignFree", 193, [](void* h, Objects&) { return TARN_SignFree(as<TARN_SIGN_CTX>(h)) == 1; }},
    {"TARN_KeyPairGenerate", 160,
     [](void* h, Objects&) {
       // Real algorithm and parameter identifiers are passed, which leaves the handle as the only
       // reason to refuse.
       return TARN_KeyPairGenerate(as<PKEY_CTX>(h), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A) ==
              1;
     }},
    {"TARN_KeyPairGetEncoded", 161,
     [](void* h, Objects&) {
       int length = 0;
       return TARN_KeyPairGetEncoded(as<PKEY_CTX>(h), nullptr, &length, 2) == 1;
     }},
    {"TARN_KeyPairGetAlgorithm", 165,
     [](void* h, Objects&) { return TARN_KeyPairGetAlgorithm(as<PKEY_CTX>(h)) != -1; }},
    {"TARN_KeyPairFree", 169, [](void* h, Objects&) { return TARN_KeyPairFree(as<PKEY_CTX>(h)) == 1; }},
    {"TARN_PrivateKeyRead", 283, [](void* h, Objects&) { return TARN_PrivateKeyRead(as<PKEY_CTX>(h)) == 1; }},
    {"TARN_PublicKeyRead", 305, [](void* h, Objects&) { return TARN_PublicKeyRead(as<PKEY_CTX>(h)) == 1; }},
    {"TARN_KeyAgreeSetPrivateKey", 202,
     [](void* h, Objects&) { return TARN_KeyAgreeSetPrivateKey(as<TARN_KEY_AGREE>(h), nullptr) == 1; }},
    {"TARN_KeyAgreeComputeSharedSecret", 205,
     [](void* h, Objects&) {
       return TARN_KeyAgreeComputeSharedSecret(as<TARN_KEY_AGREE>(h), TARN_AGREE_VKO_2001, nullptr) !=
              nullptr;
     }},
    {"TARN_KeyAgreeFree", 207,
     [](void* h, Objects&) { return TARN_KeyAgreeFree(as<TARN_KEY_AGREE>(h)) == 1; }},
    {"TARN_KeyDerive", 251,
     [](void* h, Objects& o) { return TARN_KeyDerive(as<TARN_KEY_DERIVE>(h), o.key, 32, nullptr, 0) == 1; }},
    {"TARN_KeyDeriveGetSecretKey", 252,
     [](void* h, Objects&) { return TARN_KeyDeriveGetSecretKey(as<TARN_KEY_DERIVE>(h), 8) != nullptr; }},
    {"TARN_KeyDeriveFree", 256,
     [](void* h, Objects&) { return TARN_KeyDeriveFree(as<TARN_KEY_DERIVE>(h)) == 1; }},
    {"TARN_KeyWrapInit", 222,
     [](void* h, Objects& o) { return TARN_KeyWrapInit(as<TARN_KEY_WRAP>(h), o.key) == 1; }},
    {"TARN_KeyWrap", 223,
     [](void* h, Objects& o) {
       // The key to be wrapped is the live one from the shared objects and the buffer is real;
       // only the handle under test is bad. In the foreign pass both arguments are the same key
       // object, once under the wrong type.
       uint8_t wrapped[48];
       int length = sizeof wrapped;
       return TARN_KeyWrap(as<TARN_KEY_WRAP>(h), o.key, nullptr, wrapped, &length) == 1;
     }},
    {"TARN_KeyUnwrap", 224,
     [](void* h, Objects&) {
       const uint8_t wrapped[48] = {};
       return TARN_KeyUnwrap(as<TARN_KEY_WRAP>(h), wrapped, sizeof wrapped) != nullptr;
     }},
    {"TARN_KeyWrapFree", 221, [](void* h, Objects&) { return TARN_KeyWrapFree(as<TARN_KEY_WRAP>(h)) == 1; }},
    {"TARN_PSEFree", 271, [](void* h, Objects&) { return TARN_PSEFree(as<PSE_CTX>(h)) == 1; }},
    {"TARN_SecretKeyGetLength", 145,
     [](void* h, Objects&) { return TARN_SecretKeyGetLength(as<TARN_SECRET_KEY>(h)) != 0; }, true},
    {"TARN_SecretKeyFree", 143,
     [](void* h, Objects&) { return TARN_SecretKeyFree(as<TARN_SECRET_KEY>(h)) == 1; }, true},
};

// Both passes expect two entries, first from the handle check, 270, and then from the function
// called. Only the reason of the first differs: 35 for null and 17 for another kind.
// TARN_DigestInit, for example, gives {89, 270, 35}, {89, 121, 13} and then {89, 270, 17}, {89,
// 121, 13}.
TEST(Handles, EveryFamilyRefusesNullAndForeignHandles) {
  Objects objects;
  // Without both objects the foreign pass would hand over null and be compared with the wrong
  // reason, so the test stops here.
  ASSERT_TRUE(objects.key && objects.digest);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(row.call(nullptr, objects));
    EXPECT_EQ(last_error(), 1);
    // The whole list is compared, so one entry too many fails the row as well. Taking the entries
    // must also empty the list, or the check of the foreign handle below would find these two in
    // front of its own.
    EXPECT_EQ(take_errors(), (Errors{{89, 270, 35}, {89, row.function, 13}}));

    // The two pointer types have no common type, so each branch is cast to void* for the
    // conditional to compile. The SecretKey rows need the digest because the key would be a valid
    // handle for them, and TARN_SecretKeyFree would really release it.
    void* foreign =
        row.foreign_is_a_key ? static_cast<void*>(objects.digest) : static_cast<void*>(objects.key);
    // The same two objects serve every row, so each refusal has to leave them alive for the rows
    // that follow.
    EXPECT_FALSE(row.call(foreign, objects));
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, row.function, 13}}));
  }
  // Nothing was written through the foreign handles.
  EXPECT_EQ(TARN_SecretKeyGetLength(objects.key), 32);
  // Both lengths are 32 for different reasons: the key was made from 32 bytes, and Streebog-256
  // gives a 32-byte hash. Reading them also needs both objects to be alive still, after all the
  // Free rows.
  EXPECT_EQ(TARN_DigestGetDigestLength(objects.digest), 32);
}

/// A call made before the step that it needs, or after one that ended the object's use.
struct OutOfOrder {
  std::string name;
  std::function<bool()> call;  ///< True when the call reports success.
  Errors errors;
  int last_error;  ///< -1 where none is promised.
};

// The release function is a template argument and becomes the deleter. A shared_ptr runs its
// deleter even on a null pointer, so a failed creation would still call the release function, with
// null, and the entries of that refusal would join those of the row.
template <class T, int (*release)(T*)>
std::shared_ptr<T> hold(T* handle) {
  return {handle, release};
}

// Each call builds the objects it needs and releases them before it returns, so the test reads the
// errors after the release. A successful release must therefore add no entry and, in the rows that
// promise one, leave the last error as it was. The last row has no object at all and depends on
// the state of the library's random numbers, which must not be running yet.
const std::vector<OutOfOrder> out_of_order = {
    {"cipher update before Init",
     [] {
       const auto cipher =
           hold<TARN_CIPHER, TARN_CipherFree>(TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB));
       uint8_t data[8] = {};
       int length = 0;
       return TARN_CipherUpdate(cipher.get(), nullptr, &length, data, 8) == 1;
     },
     {{89, 101, 12}},
     -1},
    {"cipher update after a failed Init",
     [] {
       const uint8_t bytes[32] = {7};
       const auto key = hold<TARN_SECRET_KEY, TARN_SecretKeyFree>(TARN_SECRET_KEY_init(bytes, 32));
       const auto short_key = hold<TARN_SECRET_KEY, TARN_SecretKeyFree>(TARN_SECRET_KEY_init(bytes, 16));
       const auto cipher =
           hold<TARN_CIPHER, TARN_CipherFree>(TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_ECB));
       uint8_t data[8] = {};
       int length = 0;
       // A setup step that goes wrong returns true, which the test takes for a success that should
       // not have happened. The row then fails instead of passing without having reached the call
       // it is about.
       if (TARN_CipherInitEncrypt(cipher.get(), key.get(), nullptr) != 1) return true;
       // The first Init succeeded, so the cipher was ready for use. The 16-byte key must be
       // refused here, and the Update below then shows that this failure also ended the state left
       // by the good Init.
       if (TARN_CipherInitEncrypt(cipher.get(), short_key.get(), nullptr) != 0) return true;
       // Drops the entries of the refused Init, so that the list compared holds only the one from
       // Update.
       take_errors();
       return TARN_CipherUpdate(cipher.get(), nullptr, &length, data, 8) == 1;
     },
     {{89, 101, 12}},
     -1},
    {"MAC final before Init",
     [] {
       const auto cipher =
           hold<TARN_CIPHER, TARN_CipherFree>(TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_MAC));
       uint8_t mac[4];
       int length = 0;
       return TARN_CipherFinal(cipher.get(), mac, &length) == 1;
     },
     {{89, 102, 12}},
     -1},
    {"digest update before Init",
     [] {
       const auto digest = hold<TARN_DIGEST, TARN_DigestFree>(TARN_DigestNew(TARN_DIGEST_STREEBOG_256));
       return TARN_DigestUpdate(digest.get(), "abc", 3) == 1;
     },
     {{89, 123, 12}},
     -1},
    {"GOST R 34.11-94 update after Final",
     [] {
       const auto digest = hold<TARN_DIGEST, TARN_DigestFree>(TARN_DigestNew(TARN_DIGEST_GOSTR3411_94));
       uint8_t hash[32];
       int length = 0;
       // Init has to succeed before Final is tried, and no Update comes between them, so the
       // message finished here is empty. Either failure is reported as true to fail the row.
       if (TARN_DigestInit(digest.get()) != 1 || TARN_DigestFinal(digest.get(), hash, &length) != 1)
         return true;
       return TARN_DigestUpdate(digest.get(), "abc", 3) == 1;
     },
     {{89, 123, 12}},
     -1},
    {"HMAC update before Init",
     [] {
       const auto hmac = hold<TARN_HMAC, TARN_HMACFree>(TARN_HMACNew(TARN_DIGEST_STREEBOG_256));
       return TARN_HMACUpdate(hmac.get(), "abc", 3) == 1;
     },
     {{89, 242, 14}},
     91},
    {"HMAC reset before Init",
     [] {
       const auto hmac = hold<TARN_HMAC, TARN_HMACFree>(TARN_HMACNew(TARN_DIGEST_STREEBOG_256));
       // Reset is expected to report under 241, the number that TARN_HMACInit has in the first
       // table.
       return TARN_HMACReset(hmac.get()) == 1;
     },
     {{89, 241, 14}},
     91},
    {"signing a key object without a key",
     [] {
       // The new object is a valid handle that holds no key yet. The refusal is expected to leave
       // two entries, 182 first and then 183, the number of TARN_SignNew itself.
       const auto key = hold<PKEY_CTX, TARN_KeyPairFree>(TARN_KeyPairNew());
       return TARN_SignNew(key.get()) != nullptr;
     },
     {{89, 182, 14}, {89, 183, 12}},
     -1},
    {"key wrap before Init",
     [] {
       const uint8_t bytes[32] = {7};
       const auto key = hold<TARN_SECRET_KEY, TARN_SecretKeyFree>(TARN_SECRET_KEY_init(bytes, 32));
       const auto wrap = hold<TARN_KEY_WRAP, TARN_KeyWrapFree>(TARN_KeyWrapNew(TARN_WRAP_TC26));
       // The key, the third argument and the buffer are all real, so that the absent Init is all
       // that the wrap can refuse.
       uint8_t wrapped[44];
       int length = sizeof wrapped;
       return TARN_KeyWrap(wrap.get(), key.get(), bytes, wrapped, &length) == 1;
     },
     {{89, 223, 14}},
     91},
    {"key unwrap before Init",
     [] {
       const auto wrap = hold<TARN_KEY_WRAP, TARN_KeyWrapFree>(TARN_KeyWrapNew(TARN_WRAP_TC26));
       const uint8_t wrapped[44] = {};
       return TARN_KeyUnwrap(wrap.get(), wrapped, sizeof wrapped) != nullptr;
     },
     {{89, 224, 14}},
     91},
    {"derived key before Derive",
     [] {
       const auto derive = hold<TARN_KEY_DERIVE, TARN_KeyDeriveFree>(TARN_KeyDeriveNew(TARN_KDF_TREE));
       return TARN_KeyDeriveGetSecretKey(derive.get(), 8) != nullptr;
     },
     {{89, 252, 14}},
     91},
    {"agreement before the keys",
     [] {
       // Neither key has been set. Both entries carry 205, the number of the call itself, with
       // reason 14 before reason 12.
       const auto agree = hold<TARN_KEY_AGREE, TARN_KeyAgreeFree>(TARN_KeyAgreeNew());
       return TARN_KeyAgreeComputeSharedSecret(agree.get(), TARN_AGREE_VKO_2012_256, nullptr) != nullptr;
     },
     {{89, 205, 14}, {89, 205, 12}},
     91},
    {"own public key before there is one",
     [] {
       const auto agree = hold<TARN_KEY_AGREE, TARN_KeyAgreeFree>(TARN_KeyAgreeNew());
       return TARN_KeyAgreeGetPublicKey(agree.get()) != nullptr;
     },
     {{89, 204, 14}},
     91},
    {"public key written without a path",
     [] {
       // This is a PKEY_CTX like the one from TARN_KeyPairNew, but it is released by
       // TARN_PublicKeyFree. The release function follows the call that made the handle, not its
       // type.
       const auto key = hold<PKEY_CTX, TARN_PublicKeyFree>(TARN_PublicKeyNew());
       return TARN_PublicKeyWrite(key.get()) == 1;
     },
     {{89, 308, 14}},
     91},
    {"random numbers closed before they run", [] { return TARN_RandomClose() == 1; }, {{89, 273, 14}}, 91},
};

TEST(Handles, EveryFamilyRefusesCallsOutOfOrder) {
  for (const OutOfOrder& row : out_of_order) {
    SCOPED_TRACE(row.name);
    // Drops whatever earlier rows or tests left behind, since the row is compared with the
    // complete list.
    take_errors();
    EXPECT_FALSE(row.call());
    // Rows with -1 make no promise about the last error, so its value is not looked at for them.
    if (row.last_error >= 0) {
      EXPECT_EQ(last_error(), row.last_error);
    }
    EXPECT_EQ(take_errors(), row.errors);
  }
}

}  // namespace
}  // namespace tarnwell
