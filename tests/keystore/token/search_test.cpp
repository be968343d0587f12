/*
 * Checks how objects on a token are found, destroyed and read by id. An id has three forms here:
 * the bytes stored, the text that presented_id makes of them, and the bytes that a caller's text
 * spells in hexadecimal. A search leaves its match in object->current, and the reading calls work
 * on that object, so a find comes before a read. A failing call has to differ from an empty
 * result: Found::error is not Found::no.
 */
#include "keystore/token/search.h"

#include "keystore/token/login.h"
#include "keystore/token/values.h"
#include "support/errors.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

using Ids = std::vector<std::string>;

class TokenObjects : public TokenTest {
 protected:
  // object is already open here, as members are built before this body; without the login the
  // token hides its private keys.
  TokenObjects() { PKCS11_OBJECT_login(object.get(), 0); }

  void store_pairs(const Ids& ids) const {
    for (const std::string& id : ids) import_key_pair(id, token_answers().front());
  }

  Ids stored_ids(CK_OBJECT_CLASS object_class) const {
    Ids ids;
    for (const TokenObject& key : token->objects({{CKA_CLASS, number_value(object_class)}})) {
      ids.emplace_back(text_of(key.at(CKA_ID)));
    }
    return ids;
  }

  Found find_public_key(const char* id) const {
    return PKCS11_OBJECT_public_key_find(object.get(), id, nullptr);
  }

  const Owned<PKCS11_OBJECT> object = open_token(token.path().c_str());
};

TEST(TokenId, IsPresentedAsTextOrInHexadecimal) {
  // An id is shown wholly as text or wholly in hexadecimal: the one byte 7F after the letter a
  // gives 617f. Russian letters and № pass as text; é, ї and the bytes C1 81, an overlong form of
  // A, do not.
  const std::pair<std::string, std::string> cases[] = {{R"(keys\a ~)", R"(keys\a ~)"},
                                                       {"Ёж и ёлка Ая №1", "Ёж и ёлка Ая №1"},
                                                       {"\x01\xAB", "01ab"},
                                                       {"a\x7F", "617f"},
                                                       {{"a\0", 2}, "6100"},
                                                       {"é", "c3a9"},
                                                       {"ї", "d197"},
                                                       {"\xC1\x81", "c181"},
                                                       {"\xF0\x9F\x94\x91", "f09f9491"}};
  PKCS11_OBJECT_destroy(nullptr);  // An earlier failure, to which nothing may be added.
  for (const auto& [stored, presented] : cases) EXPECT_EQ(presented_id(bytes_of(stored)), presented);
  EXPECT_EQ(take_errors(), (Errors{{81, 136, 35}}));
}

TEST_F(TokenObjects, AreFoundByTheBytesThatAnIdSpells) {
  store_pairs({"\x0A\x1B", "1", "b", "62"});
  // 31 is no stored text, so it is read as the byte 31, the character 1. 62 fits both the text 62
  // and the letter b, and the text wins.
  for (const auto& [id, presented] :
       std::map<std::string, std::string>{{"0a1b", "0a1b"}, {"31", "1"}, {"62", "62"}}) {
    ASSERT_EQ(find_public_key(id.c_str()), Found::yes);
    EXPECT_EQ(read_attribute(*object, CKA_ID)->text(), presented);
  }
  const CK_OBJECT_HANDLE last = object->current;
  // Hexadecimal counts only in lower case, in whole pairs and without separators.
  for (const char* id : {"0A1B", "0a1", "0a:1b", ""}) EXPECT_EQ(find_public_key(id), Found::no) << id;
  EXPECT_EQ(PKCS11_OBJECT_private_key_find(object.get(), "1", "Public Key"), Found::no);
  EXPECT_EQ(object->current, last);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(TokenObjects, AreDestroyedByTheirOwnIdAlone) {
  store_pairs({"1", "31", "31", "\x0A\x1B", "0a1b", "é", "ab"});
  // Destroying does not take hexadecimal for text: 31 removes both pairs of that name but spares
  // 1, and 6162 spares ab. 0a1b removes the pair so spelled and the one whose two bytes are
  // presented that way. An unknown id is a success.
  for (const char* id : {"31", "0a1b", "é", "6162", "nobody's"})
    EXPECT_TRUE(PKCS11_OBJECT_key_pair_destroy(object.get(), id));
  EXPECT_EQ(stored_ids(CKO_PRIVATE_KEY), (Ids{"1", "ab"}));
  EXPECT_EQ(stored_ids(CKO_PUBLIC_KEY), (Ids{"1", "ab"}));

  ASSERT_EQ(find_public_key("ab"), Found::yes);
  // The handle given is spared, so the public key stays and the private one goes.
  EXPECT_TRUE(PKCS11_OBJECT_key_pair_destroy(object.get(), "ab", std::array{object->current}));
  EXPECT_EQ(stored_ids(CKO_PRIVATE_KEY), (Ids{"1"}));
  EXPECT_EQ(stored_ids(CKO_PUBLIC_KEY), (Ids{"1", "ab"}));
}

TEST_F(TokenObjects, AreNotTakenForGoneWhenACallFails) {
  for (int nth = 1;; ++nth) {
    store_pairs({"\x0A\x1B"});
    token->fail_call(nth);
    const int destroyed = PKCS11_OBJECT_key_pair_destroy(object.get(), "0a1b");
    if (!token->stop_failing()) break;
    EXPECT_FALSE(destroyed) << nth;
    EXPECT_EQ(ERR_get_last_token_error(), 0x30U);
    EXPECT_EQ(take_errors().back(), (std::array{81, 137, 12}));
    // Clears what the failed attempt left, so the next round starts with a single pair.
    EXPECT_TRUE(PKCS11_OBJECT_key_pair_destroy(object.get(), "0a1b"));
  }
  EXPECT_TRUE(token->objects().empty());

  token->remove();
  EXPECT_EQ(find_public_key("1"), Found::error);
  EXPECT_FALSE(PKCS11_OBJECT_certificate_destroy(object.get(), "1"));
  EXPECT_EQ(take_errors(),
            (Errors{{81, 127, 12}, {81, 130, 12}, {81, 127, 12}, {81, 130, 12}, {81, 165, 12}}));
}

TEST_F(TokenObjects, CopyAnIdOutAsItIsPresented) {
  store_pairs({"\x01\x02"});
  char id[5] = {};
  int size = 0;
  EXPECT_FALSE(PKCS11_OBJECT_get_attribute(object.get(), CKA_ID, nullptr, &size));
  EXPECT_EQ(take_errors(), (Errors{{81, 133, 12}}));

  ASSERT_EQ(find_public_key(nullptr), Found::yes);
  // The two bytes are presented as four digits, so 3 is too little; 1 does not hold even the
  // stored bytes and gives another reason.
  for (const auto& [room, reason] : std::map<int, int>{{-1, 105}, {0, 105}, {1, 12}, {3, 105}}) {
    size = room;
    EXPECT_FALSE(PKCS11_OBJECT_get_attribute(object.get(), CKA_ID, id, &size));
    EXPECT_EQ(take_errors(), (Errors{{81, 133, reason}})) << room;
  }
  EXPECT_TRUE(PKCS11_OBJECT_get_attribute(object.get(), CKA_ID, nullptr, &size));
  EXPECT_EQ(size, 4);
  EXPECT_TRUE(PKCS11_OBJECT_get_attribute(object.get(), CKA_ID, id, &size));
  EXPECT_STREQ(id, "0102");
}

TEST_F(TokenObjects, TellAnAbsentAttributeFromAFailure) {
  store_pairs({"key"});
  ASSERT_EQ(PKCS11_OBJECT_private_key_find(object.get(), "key", nullptr), Found::yes);
  EXPECT_EQ(number_in(read_optional_attribute(*object, CKA_KEY_TYPE).get()), 0x30U);
  EXPECT_EQ(number_in(read_attribute(*object, CKA_ID).get()), std::nullopt);
  EXPECT_EQ(read_optional_attribute(*object, CKA_MODULUS)->length, 0);
  EXPECT_EQ(read_optional_attribute(*object, CKA_VALUE)->length, 0);
  EXPECT_EQ(ERR_get_last_token_error(), 0U);

  EXPECT_FALSE(read_attribute(*object, CKA_MODULUS));
  token->fail_call(1);
  EXPECT_FALSE(read_optional_attribute(*object, CKA_MODULUS));
  // The code of the missing modulus: the device error that came after has not replaced it.
  EXPECT_EQ(ERR_get_last_token_error(), 0x12U);
  EXPECT_EQ(take_errors(), (Errors{{81, 133, 12}, {81, 133, 12}}));
}

TEST_F(TokenObjects, SurviveAModuleThatLiesAboutLengths) {
  CK_FUNCTION_LIST liar = token.functions();
  liar.C_GetAttributeValue = [](CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE* entry, CK_ULONG) {
    // For attributes other than the id the length grows by one with each call, so the size told
    // first is exceeded when the value is fetched.
    entry->ulValueLen = entry->type == CKA_ID ? CK_UNAVAILABLE_INFORMATION : entry->ulValueLen + 1;
    return CKR_OK;
  };
  liar.C_GetMechanismList = [](CK_SLOT_ID, CK_MECHANISM_TYPE*, CK_ULONG* count) {
    ++*count;
    return CKR_OK;
  };
  liar.C_FindObjects = [](CK_SESSION_HANDLE, CK_OBJECT_HANDLE* match, CK_ULONG, CK_ULONG* count) {
    *match = *count = 2;
    return CKR_OK;
  };
  const CK_FUNCTION_LIST* honest = std::exchange(object->module->functions, &liar);

  EXPECT_EQ(find_public_key("any"), Found::yes);
  EXPECT_FALSE(read_attribute(*object, CKA_ID));
  EXPECT_FALSE(read_attribute(*object, CKA_VALUE));
  EXPECT_EQ(PKCS11_OBJECT_find_mechanism(object.get(), CKM_GOSTR3410), Found::error);
  EXPECT_FALSE(find_all(*object, {}));
  EXPECT_EQ(take_errors(), (Errors{{81, 133, 12}, {81, 133, 105}, {81, 135, 12}, {81, 130, 12}}));
  // liar ends with this body, while object lives on in the fixture, so the module must have its
  // own functions back.
  object->module->functions = honest;
}

}  // namespace
}  // namespace tarnwell
