/*
 * Checks the attribute lists that describe keys to a token module: first the list functions on
 * their own, then the key templates built with them. Most lists pass through `entries_of`, which
 * frees them and leaves plain pairs, so a single comparison covers types, values and order.
 * Expected failures are matched against the exact error records they leave.
 */
#include "keystore/token/templates.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/hex.h"
#include "support/token/control.h"

namespace tarnwell {
namespace {

using Entries = std::vector<std::pair<CK_ATTRIBUTE_TYPE, Bytes>>;

/// What a module would see. It frees the list.
Entries entries_of(PKCS11_ATTRIBUTES* made) {
  // The list dies with this scope, so the values are copied out and the caller's pointer is dead
  // after the call.
  const Owned<PKCS11_ATTRIBUTES> list{made};
  Entries entries;
  for (const CK_ATTRIBUTE& entry : std::span{list->data(), list->size()}) {
    entries.emplace_back(entry.type, Bytes{value_of(entry).begin(), value_of(entry).end()});
  }
  return entries;
}

const Bytes yes = {1};
const Bytes no = {0};

TEST(TokenAttributes, AreReplacedInPlaceAndCopiedWhole) {
  Owned<PKCS11_ATTRIBUTES> list{PKCS11_ATTRIBUTES_new()};
  EXPECT_TRUE(PKCS11_ATTRIBUTES_add(list.get(), CKA_ID, "first", 5));
  // A null source still reserves its length, here eight zero bytes, while a length of 0 stores a
  // null value even when a source is given.
  EXPECT_TRUE(PKCS11_ATTRIBUTES_add(list.get(), CKA_VALUE, nullptr, 8));
  EXPECT_TRUE(PKCS11_ATTRIBUTES_add(list.get(), CKA_LABEL, "unused", 0));
  EXPECT_TRUE(PKCS11_ATTRIBUTES_set(list.get(), CKA_ID, "the second", 10));
  EXPECT_EQ(PKCS11_ATTRIBUTES_get(list.get(), CKA_LABEL)->pValue, nullptr);
  EXPECT_EQ(PKCS11_ATTRIBUTES_get(list.get(), CKA_CLASS), nullptr);

  PKCS11_ATTRIBUTES* copy = PKCS11_ATTRIBUTES_copy(list.get());
  // The original goes first: a copy that shared its value buffers would now read freed memory.
  list.reset();
  EXPECT_EQ(entries_of(copy),
            (Entries{{CKA_ID, text_value("the second")}, {CKA_VALUE, Bytes(8)}, {CKA_LABEL, {}}}));

  EXPECT_FALSE(PKCS11_ATTRIBUTES_add(nullptr, CKA_ID, "a", 1));
  EXPECT_EQ(PKCS11_ATTRIBUTES_get(nullptr, CKA_ID), nullptr);
  EXPECT_EQ(PKCS11_ATTRIBUTES_copy(nullptr), nullptr);
  // Four calls above found nothing or failed, yet only two records remain, so a null result alone
  // does not promise an error.
  EXPECT_EQ(take_errors(), (Errors{{81, 107, 35}, {81, 109, 35}}));
}

TEST(TokenTemplates, AskForEachAlgorithmsOwnParameters) {
  const auto generated = [](int nid) {
    return entries_of(PKCS11_ATTRIBUTES_public_key_template(Nid{nid}, KeyTemplate::generation));
  };
  const auto expected = [](Entries parameters) {
    // Lists compare by position: the flags come first, the algorithm's parameters next and the
    // label last.
    parameters.insert(parameters.begin(), {{CKA_TOKEN, yes}, {CKA_VERIFY, yes}});
    parameters.emplace_back(CKA_LABEL, text_value("Temporary public key object"));
    return parameters;
  };
  // Values are whole DER object identifiers: in 06072a850302022301, 06 is the tag and 07 counts
  // the seven bytes after it. Nid 271 takes three parameters, the two below take two.
  EXPECT_EQ(generated(271), expected({{0x250, from_hex("06072a850302022301")},
                                      {0x251, from_hex("06072a850302021e01")},
                                      {0x252, from_hex("06072a850302021f01")}}));
  EXPECT_EQ(generated(388),
            expected({{0x250, from_hex("06072a850302022301")}, {0x251, from_hex("06082a85030701010202")}}));
  EXPECT_EQ(generated(389), expected({{0x250, from_hex("06092a8503070102010201")},
                                      {0x251, from_hex("06082a85030701010203")}}));

  EXPECT_EQ(PKCS11_ATTRIBUTES_public_key_template(Nid::gost3410_94, KeyTemplate::object), nullptr);
  EXPECT_EQ(PKCS11_ATTRIBUTES_private_key_template(Nid::gost3410_94, KeyTemplate::object), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{81, 119, 12}, {81, 120, 12}}));
}

TEST(TokenTemplates, NeverLetAPrivateKeyOut) {
  Entries expected = {{CKA_TOKEN, yes},     {CKA_PRIVATE, yes},
                      {CKA_SENSITIVE, yes}, {CKA_EXTRACTABLE, no},
                      {CKA_SIGN, yes},      {CKA_LABEL, text_value("Temporary private key object")}};
  EXPECT_EQ(entries_of(PKCS11_ATTRIBUTES_private_key_template(Nid{389}, KeyTemplate::generation)), expected);

  // The object form is the generation list with two entries in front; the label is still last, so
  // `back()` reaches it.
  expected.insert(expected.begin(), {{CKA_CLASS, number_value(3)}, {CKA_KEY_TYPE, number_value(0xD4321003)}});
  expected.back().second = text_value("Private Key");
  EXPECT_EQ(entries_of(PKCS11_ATTRIBUTES_private_key_template(Nid{389}, KeyTemplate::object)), expected);
}

TEST(TokenTemplates, TakeNineCurves) {
  const std::map<int, std::string> curves = {
      {283, "06072a850302022301"},     {284, "06072a850302022302"},     {285, "06072a850302022303"},
      {286, "06072a850302022400"},     {287, "06072a850302022401"},     {407, "06092a8503070102010201"},
      {408, "06092a8503070102010202"}, {419, "06092a8503070102010101"}, {420, "06092a8503070102010203"}};
  std::map<int, std::string> taken;
  for (int nid = 0; nid <= 424; ++nid) {
    PKCS11_ATTRIBUTES list;
    const int result = PKCS11_ATTRIBUTES_set_ecgost_3410_params(&list, Nid{nid});
    // The result doubles as the entry count, 0 for a refused nid. Checking it first makes sure
    // that a non-zero result has an entry behind it.
    ASSERT_EQ(list.size(), static_cast<CK_ULONG>(result));
    if (result) taken[nid] = to_hex(value_of(*list.find(CKA_GOSTR3410_PARAMS)));
  }
  EXPECT_EQ(taken, curves);
  // Refusal is silent: 425 nids less nine curves make 416 refusals and no error.
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
