/*
 * Tests the wrapping of a key under an encryption key and a MAC key, with known answers, damaged
 * exports, spent contexts and null arguments. Init loads both keys and the iv, and a wrap uses
 * them up, so the tests call init again before the next operation.
 */
#include "gost/modes/gostr3413_wrap.h"

#include <gtest/gtest.h>

#include "gost/cipher/methods.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

int init(const Owned<GOSTR3413_WRAP>& wrap, const KnownAnswer& answer) {
  return GOSTR3413_WRAP_init(wrap.get(), answer.bytes("encryption_key").data(),
                             answer.bytes("mac_key").data(), answer.bytes("iv").data());
}

TEST(Gostr3413Wrap, ExportsAndImportsThePublishedKeysAndNoticesAnyFlippedBit) {
  for (const KnownAnswer& answer : known_answers("block-ciphers.txt", "kexp15")) {
    SCOPED_TRACE(answer.where);
    const Owned<GOSTR3413_WRAP> wrap{GOSTR3413_WRAP_new(method_named(answer.text("cipher")))};
    Bytes exported(answer.bytes("exported").size());
    ASSERT_EQ(init(wrap, answer), 1);
    EXPECT_EQ(GOSTR3413_WRAP_wrap(wrap.get(), answer.bytes("key").data(), exported.data()),
              std::ssize(exported));
    EXPECT_EQ(to_hex(exported), answer.text("exported"));

    Bytes key(32, 0xEE);
    // Flips each bit of the export in turn: bit 13 is mask 32 in byte 1. The buffer has to keep
    // its 0xEE filling, so unwrap may release no output before the MAC has been checked.
    for (size_t bit = 0; bit < 8 * exported.size(); ++bit) {
      Bytes damaged = exported;
      damaged[bit / 8] ^= 1 << bit % 8;
      ASSERT_EQ(init(wrap, answer), 1);
      ASSERT_EQ(GOSTR3413_WRAP_unwrap(wrap.get(), damaged.data(), key.data()), 0);
      ASSERT_EQ(take_errors(), (Errors{{91, 119, 18}}));
      ASSERT_EQ(key, Bytes(32, 0xEE));
    }

    ASSERT_EQ(init(wrap, answer), 1);
    EXPECT_EQ(GOSTR3413_WRAP_unwrap(wrap.get(), exported.data(), key.data()), 32);
    EXPECT_EQ(to_hex(key), answer.text("key"));
  }
}

TEST(Gostr3413Wrap, WritesNothingWhenNewSpentOrAfterAFailedInit) {
  const Owned<GOSTR3413_WRAP> wrap{GOSTR3413_WRAP_new(GOSTR3413_magma())};
  const Bytes in(40, 0x5A);
  // Only the last error is compared, because the failed init below leaves entries of its own in
  // the queue first.
  const auto expect_refusal = [&] {
    Bytes out(40);
    EXPECT_EQ(GOSTR3413_WRAP_wrap(wrap.get(), in.data(), out.data()), 0);
    EXPECT_EQ(take_errors().back(), (std::array{91, 118, 12}));
    EXPECT_EQ(GOSTR3413_WRAP_unwrap(wrap.get(), in.data(), out.data()), 0);
    EXPECT_EQ(take_errors().back(), (std::array{91, 119, 12}));
    EXPECT_EQ(out, Bytes(40));
  };

  expect_refusal();
  ASSERT_EQ(GOSTR3413_WRAP_init(wrap.get(), in.data(), in.data(), in.data()), 1);
  ASSERT_EQ(GOSTR3413_WRAP_wrap(wrap.get(), in.data(), Bytes(40).data()), 40);
  expect_refusal();
  ASSERT_EQ(GOSTR3413_WRAP_init(wrap.get(), in.data(), in.data(), in.data()), 1);
  // A null iv makes init fail after a good one, and the keys loaded before must not stay ready for
  // use.
  ASSERT_EQ(GOSTR3413_WRAP_init(wrap.get(), in.data(), in.data(), nullptr), 0);
  expect_refusal();
}

TEST(Gostr3413Wrap, RefusesNullArguments) {
  const Owned<GOSTR3413_WRAP> wrap{GOSTR3413_WRAP_new(GOSTR3413_magma())};
  uint8_t bytes[40] = {};
  EXPECT_EQ(GOSTR3413_WRAP_new(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{91, 116, 35}}));

  EXPECT_EQ(GOSTR3413_WRAP_init(nullptr, bytes, bytes, bytes), 0);
  EXPECT_EQ(GOSTR3413_WRAP_init(wrap.get(), nullptr, bytes, bytes), 0);
  EXPECT_EQ(GOSTR3413_WRAP_init(wrap.get(), bytes, nullptr, bytes), 0);
  EXPECT_EQ(take_errors(), Errors(3, {91, 117, 35}));

  for (const auto& [operation, function] :
       {std::pair{&GOSTR3413_WRAP_wrap, 118}, {&GOSTR3413_WRAP_unwrap, 119}}) {
    EXPECT_EQ(operation(nullptr, bytes, bytes), 0);
    // The context has had no init, yet the reason is 35 and not 12: null arguments are checked
    // before the state.
    EXPECT_EQ(operation(wrap.get(), nullptr, bytes), 0);
    EXPECT_EQ(operation(wrap.get(), bytes, nullptr), 0);
    EXPECT_EQ(take_errors(), Errors(3, {91, function, 35}));
  }
}

}  // namespace
}  // namespace tarnwell
