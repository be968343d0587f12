// tarn_tour DIR: hashes, enciphers, signs and agrees on a key through the TARN interface, with the random
// numbers of the PSE in DIR (make one with make_pse DIR).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "api/tarn.h"

using namespace tarnwell;

namespace {

// Each handle goes back to its family's Free.
template <class T, int (*release)(T*)>
struct Release {
  void operator()(T* handle) const { release(handle); }
};
template <class T, int (*release)(T*)>
using Handle = std::unique_ptr<T, Release<T, release>>;

using Key = Handle<TARN_SECRET_KEY, TARN_SecretKeyFree>;
using KeyObject = Handle<PKEY_CTX, TARN_KeyPairFree>;

bool check(bool succeeded, const char* step) {
  if (succeeded) return true;
  char* errors = TARN_ErrorGetString();
  std::fprintf(stderr, "tarn_tour: %s failed\n%s", step, errors != nullptr ? errors : "");
  TARN_Free(errors);
  return false;
}

void print(const char* title, const uint8_t* bytes, int length) {
  std::printf("%s:", title);
  for (int i = 0; i < length; ++i) std::printf(" %02x", bytes[i]);
  std::printf("\n");
}

constexpr std::string_view message = "The quick brown fox jumps over the lazy dog";
const auto* const message_bytes = reinterpret_cast<const uint8_t*>(message.data());
constexpr int message_length = static_cast<int>(message.size());

bool hash() {
  const Handle<TARN_DIGEST, TARN_DigestFree> digest{TARN_DigestNew(TARN_DIGEST_STREEBOG_256)};
  uint8_t value[32];
  int length = 0;
  if (!check(digest && TARN_DigestInit(digest.get()) &&
                 TARN_DigestUpdate(digest.get(), message_bytes, message_length) &&
                 TARN_DigestFinal(digest.get(), value, &length),
             "hashing")) {
    return false;
  }
  print("Streebog-256", value, length);
  return true;
}

/// GOST 28147-89 in CFB mode with CryptoPro key meshing, there and back.
bool encipher() {
  const Key key{TARN_SecretKeyGenerate(TARN_CIPHER_GOST28147_89)};
  const Handle<TARN_CIPHER, TARN_CipherFree> cipher{TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB)};
  uint8_t iv[8];
  uint8_t text[message.size()];
  int length = 0;
  if (!check(key && cipher && TARN_RandomBytes(iv, sizeof iv) &&
                 TARN_CipherInitEncrypt(cipher.get(), key.get(), iv) &&
                 TARN_CipherUpdate(cipher.get(), text, &length, message_bytes, message_length) &&
                 TARN_CipherInitDecrypt(cipher.get(), key.get(), iv) &&
                 TARN_CipherUpdate(cipher.get(), nullptr, &length, text, length),  // in place
             "enciphering")) {
    return false;
  }
  std::printf("deciphered: %.*s\n", length, reinterpret_cast<const char*>(text));
  return std::string_view{reinterpret_cast<const char*>(text), message.size()} == message;
}

/// A GOST R 34.10-2012 key pair under the PSE, and a signature in the standard's order.
bool sign(PSE_CTX* pse) {
  const KeyObject pair{TARN_KeyPairNew()};
  if (!check(pair && TARN_KeyPairSetPSE(pair.get(), pse) &&
                 TARN_KeyPairGenerate(pair.get(), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A),
             "generating a key pair")) {
    return false;
  }
  const Handle<TARN_SIGN_CTX, TARN_SignFree> signer{TARN_SignNew(pair.get())};
  uint8_t signature[64];
  int length = sizeof signature;
  if (!check(signer && TARN_SignCtrl(signer.get(), TARN_SIGN_TOGGLE_REVERSAL) == 1 &&
                 TARN_SignInit(signer.get()) &&
                 TARN_SignUpdate(signer.get(), message_bytes, message_length) &&
                 TARN_SignFinal(signer.get(), signature, &length),
             "signing")) {
    return false;
  }
  print("signature (r, s)", signature, length);

  const KeyObject public_key{TARN_KeyPairGetPublicKey(pair.get())};
  const Handle<TARN_SIGN_CTX, TARN_SignFree> verifier{TARN_VerifyNew(public_key.get())};
  return check(verifier && TARN_VerifyCtrl(verifier.get(), TARN_SIGN_TOGGLE_REVERSAL) == 1 &&
                   TARN_VerifyInit(verifier.get()) &&
                   TARN_VerifyUpdate(verifier.get(), message_bytes, message_length) &&
                   TARN_VerifyFinal(verifier.get(), signature, length),
               "verifying");
}

/// Alice and Bob each make an ephemeral key, send its public half as a SubjectPublicKeyInfo and agree with
/// VKO on a key, which wraps a content key for Bob.
bool agree() {
  using Agreement = Handle<TARN_KEY_AGREE, TARN_KeyAgreeFree>;
  const Agreement alice{TARN_KeyAgreeNew()};
  const Agreement bob{TARN_KeyAgreeNew()};
  if (!check(alice && bob &&
                 TARN_KeyAgreeGenerateKeyPair(alice.get(), TARN_AGREE_VKO_2012_256, TARN_PARAMS_TC26_256_A) &&
                 TARN_KeyAgreeGenerateKeyPair(bob.get(), TARN_AGREE_VKO_2012_256, TARN_PARAMS_TC26_256_A),
             "making ephemeral keys")) {
    return false;
  }
  // What each sends the other: the DER of its public key.
  const auto received = [](TARN_KEY_AGREE* sender) -> KeyObject {
    const KeyObject own{TARN_KeyAgreeGetPublicKey(sender)};
    uint8_t der[256];
    int length = sizeof der;
    KeyObject peer{TARN_PublicKeyNew()};
    if (!own || !TARN_KeyPairGetEncoded(own.get(), der, &length, TARN_ENCODING_PUBLIC_KEY_INFO) ||
        !TARN_PublicKeySetEncoded(peer.get(), der, length) || !TARN_PublicKeyRead(peer.get())) {
      return nullptr;
    }
    return peer;
  };
  const KeyObject from_alice = received(alice.get());
  const KeyObject from_bob = received(bob.get());
  const uint8_t ukm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  if (!check(from_alice && from_bob && TARN_KeyAgreeSetPeerPublicKey(alice.get(), from_bob.get()) &&
                 TARN_KeyAgreeSetPeerPublicKey(bob.get(), from_alice.get()),
             "exchanging public keys")) {
    return false;
  }
  const Key alices{TARN_KeyAgreeComputeSharedSecret(alice.get(), TARN_AGREE_VKO_2012_256, ukm)};
  const Key bobs{TARN_KeyAgreeComputeSharedSecret(bob.get(), TARN_AGREE_VKO_2012_256, ukm)};
  if (!check(alices && bobs && TARN_SECRET_KEY_comp(alices.get(), bobs.get()) == 0, "agreeing")) return false;

  // The wrap of RFC 4357 takes the KEK in the order in which VKO gives it.
  const Key content_key{TARN_SecretKeyGenerate(TARN_CIPHER_GOST28147_89)};
  using Wrap = Handle<TARN_KEY_WRAP, TARN_KeyWrapFree>;
  const Wrap sender{TARN_KeyWrapNew(TARN_WRAP_RFC4357)};
  const Wrap receiver{TARN_KeyWrapNew(TARN_WRAP_RFC4357)};
  uint8_t wrapped[44];
  int length = sizeof wrapped;
  if (!check(content_key && sender && receiver && TARN_KeyWrapInit(sender.get(), alices.get()) &&
                 TARN_KeyWrapInit(receiver.get(), bobs.get()) &&
                 TARN_KeyWrap(sender.get(), content_key.get(), ukm, wrapped, &length),
             "wrapping")) {
    return false;
  }
  const Key unwrapped{TARN_KeyUnwrap(receiver.get(), wrapped, length)};
  print("wrapped content key", wrapped, length);
  return check(unwrapped && TARN_SECRET_KEY_comp(unwrapped.get(), content_key.get()) == 0, "unwrapping");
}

/// Every handle is released before the library stops.
bool tour(const char* pse_directory) {
  // Reading the PSE starts the random-number generator from its random state.
  const Handle<PSE_CTX, TARN_PSEFree> pse{TARN_PSENew()};
  return check(pse && TARN_PSESetPath(pse.get(), pse_directory) && TARN_RandomInit(pse.get()),
               "reading the PSE") &&
         hash() && encipher() && sign(pse.get()) && agree();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tarn_tour DIR\n", stderr);
    return 2;
  }
  TARN_Init();
  const bool done = tour(argv[1]);
  TARN_Close();
  return done ? EXIT_SUCCESS : EXIT_FAILURE;
}
