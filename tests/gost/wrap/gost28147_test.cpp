/*
 * Runs three wrap and unwrap pairs through one table, so both tests put every pair through the
 * same steps. The first test wraps a key from the known answers, compares ciphertext and MAC, then
 * unwraps its own output, damaged first and intact last. The second test covers null pointers for
 * the S-box and the key encryption key.
 */
#include "gost/wrap/gost28147.h"

#include <gtest/gtest.h>

#include "frame/object/registry.h"
#include "gost/cipher/sbox.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

struct Form {
  const char* section;
  decltype(&CP_GOST_wrap) wrap;
  decltype(&CP_GOST_unwrap) unwrap;
  // True where the file lists the key in the opposite byte order to the one the functions take.
  bool reverses_kek;
};

constexpr Form forms[] = {
    {"rfc4357-gost28147-wrap", CP_GOST_wrap_simple, CP_GOST_unwrap_simple, true},
    {"rfc4357-cryptopro-wrap", CP_GOST_wrap, CP_GOST_unwrap, true},
    {"rfc7836-wrap", TC26_GOST_wrap, TC26_GOST_unwrap, false},
};

TEST(Gost28147Wrap, GivesTheKnownAnswersAndNoticesEveryDamagedByte) {
  for (const Form& form : forms) {
    for (const KnownAnswer& answer : known_answers("key-wrap.txt", form.section)) {
      SCOPED_TRACE(answer.where);
      const uint8_t* sbox = CP_GOSTE_nid2sbox(nid_of(answer.bytes("sbox_oid")));
      Bytes kek = form.reverses_kek ? reversed(answer.bytes("kek")) : answer.bytes("kek");
      Bytes ukm = answer.bytes(answer.has("ukm") ? "ukm" : "seed");
      Bytes encrypted(32);
      Bytes mac(4);
      ASSERT_TRUE(
          form.wrap(answer.bytes("cek").data(), kek.data(), ukm.data(), encrypted.data(), mac.data(), sbox));
      EXPECT_EQ(encrypted, answer.bytes("cek_enc"));
      EXPECT_EQ(mac, answer.bytes("cek_mac"));

      Bytes cek(32);
      const auto unwrap = [&] {
        return form.unwrap(kek.data(), encrypted.data(), mac.data(), ukm.data(), cek.data(), sbox);
      };
      for (Bytes* part : {&kek, &encrypted, &mac, &ukm}) {
        // The second XOR restores the byte, so each unwrapping sees exactly one damaged byte.
        for (uint8_t& byte : *part) {
          byte ^= 0x10;
          EXPECT_FALSE(unwrap());
          EXPECT_EQ(take_errors(), (Errors{{33, 115, 128}}));
          byte ^= 0x10;
        }
      }
      // No refused unwrapping may have written to the output.
      EXPECT_EQ(cek, Bytes(32));
      EXPECT_TRUE(unwrap());
      EXPECT_EQ(cek, answer.bytes("cek"));
    }
  }
}

TEST(Gost28147Wrap, ANullSboxIsTheDefaultAndANullKekFails) {
  const Bytes key(32, 9);
  for (const Form& form : forms) {
    Bytes encrypted(32);
    Bytes mac(4);
    Bytes cek(32);
    // Wrapping with null and unwrapping with GOSTE_get_sbox() succeed together only if null
    // selects that S-box.
    ASSERT_TRUE(form.wrap(key.data(), key.data(), key.data(), encrypted.data(), mac.data(), nullptr));
    EXPECT_TRUE(
        form.unwrap(key.data(), encrypted.data(), mac.data(), key.data(), cek.data(), GOSTE_get_sbox()));

    EXPECT_FALSE(form.wrap(key.data(), nullptr, key.data(), encrypted.data(), mac.data(), nullptr));
    EXPECT_FALSE(form.unwrap(nullptr, encrypted.data(), mac.data(), key.data(), cek.data(), nullptr));
    EXPECT_EQ(take_errors(), (Errors{{33, 114, 12}, {33, 115, 12}}));
  }
}

}  // namespace
}  // namespace tarnwell
