// Files, the PSE and the utilities on SoftHSM, with pkcs11-tool as the other party.
#include <gtest/gtest.h>

#include <regex>

#include "frame/file/content.h"
#include "frame/file/status.h"
#include "keystore/pse/wrap.h"
#include "keystore/random/pse_rand.h"
#include "keystore/token/files.h"
#include "keystore/token/listing.h"
#include "keystore/token/login.h"
#include "keystore/token/pse_copy.h"
#include "keystore/token/pse_parts.h"
#include "keystore/token/templates.h"
#include "keystore/token/utilities.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/random.h"
#include "support/softhsm.h"
#include "support/symset.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

// Lets the library and an independent tool work on one token: what one party writes, the other
// must find. A "file" is a key pair whose halves share an id, or a set of data objects making up a
// PSE. The tool speaks in raw ids, shown in hexadecimal, while the library speaks in paths.
class SoftHsmFiles : public testing::Test {
 protected:
  /// The tool cannot store GOST keys, and files are not told apart by their algorithm.
  void tool_makes_pair(std::string_view id) const {
    hsm.tool("--keypairgen --key-type EC:prime256v1 --id " + to_hex(bytes_of(id)));
  }

  static void library_makes_pair(std::string_view id, const TokenKeyPair& pair) {
    const auto token = log_in_to(SoftHsm::path);
    // Leaves this helper alone on failure, not the test; the missing pair then shows in
    // expect_pairs.
    ASSERT_TRUE(token);
    for (const auto& [make, value] : {std::pair{&PKCS11_ATTRIBUTES_private_key_template, pair.private_value},
                                      {&PKCS11_ATTRIBUTES_public_key_template, pair.public_value}}) {
      const Owned<PKCS11_ATTRIBUTES> list{make(Nid{271}, KeyTemplate::object)};
      // The setters return the list, which allows the chain and lets the last one supply the
      // address to create from.
      list->set_text(CKA_ID, id).set(CKA_VALUE, value).set(CKA_GOSTR3410_PARAMS, pair.curve);
      ASSERT_EQ(PKCS11_OBJECT_create(token.get(), &list->set(CKA_GOSTR3411_PARAMS, pair.digest_parameters)),
                1);
    }
  }

  /// What follows `field` in the tool's listing of the objects of a type.
  Names tool_lists(const std::string& type, const std::string& field) const {
    // Kept in a named string because the token iterators below point into it.
    const std::string text = hsm.tool("--list-objects --type " + type);
    const std::regex line{"  " + field + ": +(.*)"};
    // The 1 selects the captured group, so the field name and the padding are dropped. A match
    // ends with its line, since the dot does not match a line break.
    return {std::sregex_token_iterator{text.begin(), text.end(), line, 1}, {}};
  }

  // Compares both halves with the same ids, so a pair that was moved or deleted by half fails
  // here.
  void expect_pairs(const Names& ids) const {
    Names in_hex;
    for (const std::string& id : ids) in_hex.insert(to_hex(bytes_of(id)));
    EXPECT_EQ(tool_lists("privkey", "ID"), in_hex);
    EXPECT_EQ(tool_lists("pubkey", "ID"), in_hex);
  }

  Files tool_reads_pse() const {
    Files parts;
    for (const std::string& quoted : tool_lists("data", "label")) {
      // The tool prints labels in quotes. They are cut off for the key of the map but kept in the
      // command, where they quote the argument.
      parts[quoted.substr(1, quoted.size() - 2)] +=
          hsm.tool("--read-object --type data --application-label 'Korvel software' --label " + quoted);
    }
    return parts;
  }

  static int rename(const std::string& id, const char* name) {
    return pkcs11_file_rename(SoftHsm::path_of(id).c_str(), name);
  }
  static int erase(const std::string& id) { return CADB_erase_file(SoftHsm::path_of(id).c_str()); }

  SoftHsm hsm;
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  const ScratchDirectory scratch;
};

TEST_F(SoftHsmFiles, PairsOfEitherPartyAreListedRenamedAndDeleted) {
  const TokenKeyPair pair = key_pair_of(token_answers().front());
  // Two bytes that are no readable text; the library presents such an id in hexadecimal, as 01ab.
  tool_makes_pair("\x01\xAB");
  tool_makes_pair("ключи\\Ёж");
  library_makes_pair("наш", pair);
  expect_pairs({"\x01\xAB", "ключи\\Ёж", "наш"});
  EXPECT_EQ(tool_lists("pubkey", "PARAMS OID").count(to_hex(pair.curve)), 1U);

  // A backslash in an id separates directories and comes out as a slash, so the second pair lies
  // in a directory of its own.
  const Names names{"pkcs11:/softhsm2/01ab", "pkcs11:/softhsm2/ключи/Ёж", "pkcs11:/softhsm2/наш"};
  EXPECT_EQ(listing(SoftHsm::path, WalkFlag::private_keys | WalkFlag::recursive), names);
  EXPECT_EQ(listing(SoftHsm::path_of("ключи"), WalkFlag::public_keys), Names{"pkcs11:/softhsm2/ключи/Ёж"});
  for (const std::string& name : names) EXPECT_EQ(CADB_file_exists(name.c_str()), 1) << name;

  EXPECT_EQ(rename("01ab", "новый"), 1);
  // The target is taken by a pair of the tool, which is replaced. The curve checked at the end
  // shows that the survivor is the library's pair.
  EXPECT_EQ(rename("наш", "ключи/Ёж"), 1);
  tool_makes_pair("\xFF");
  expect_pairs({"новый", "ключи\\Ёж", "\xFF"});
  EXPECT_EQ(erase("ff"), 1);
  EXPECT_EQ(erase("новый"), 1);
  expect_pairs({"ключи\\Ёж"});
  EXPECT_EQ(tool_lists("pubkey", "PARAMS OID"), Names{to_hex(pair.curve)});
}

TEST_F(SoftHsmFiles, EntrySurvivesTheIdThatSpellsItInHexadecimal) {
  // The id "1" is the byte 0x31, so the name 31 could mean this pair or one whose id is the text
  // "31".
  tool_makes_pair("1");
  tool_makes_pair("ab");
  // No pair has the id "31" yet. The call succeeds and must leave "1" alone.
  EXPECT_EQ(erase("31"), 1);
  // The new name is the hexadecimal spelling of the old id, so a search for either could hit the
  // same pair.
  EXPECT_EQ(rename("ab", "6162"), 1);
  EXPECT_EQ(rename("6162", "31"), 1);
  expect_pairs({"1", "31"});
  EXPECT_EQ(erase("31"), 1);
  expect_pairs({"1"});
}

TEST_F(SoftHsmFiles, PseThatTheToolStoredIsOpenedAndErased) {
  const Owned<PSE> original = make_pse_at(scratch / "pse");
  for (const auto& [name, content] : files_in(scratch / "pse")) {
    // The content goes in through standard input. The file mk.db3 is stored as a private object,
    // the others as public ones.
    hsm.tool("--write-object /dev/stdin --type data --application-label 'Korvel software' --label " + name +
                 (name == "mk.db3" ? " --private" : ""),
             bytes_of(content));
  }
  EXPECT_EQ(pkcs11_pse_exists(SoftHsm::path), 1);
  const Owned<PSE_CTX> ctx = read_at(SoftHsm::path, PseFlag::always_read_parts);
  ASSERT_TRUE(ctx->pse);
  EXPECT_EQ(ctx->pse->fingerprint, original->fingerprint);
  EXPECT_EQ(PSE_CTX_erase(ctx.get()), 1);
  EXPECT_EQ(tool_reads_pse(), Files{});
}

TEST_F(SoftHsmFiles, PseIsCopiedThereAndBackRawAndChecked) {
  const Bytes key = TestRandom{}.bytes(32);
  Bytes protected_key(36);
  // A key wrapped under the original PSE: unwrapping it later proves that a copy has working key
  // material, not just readable parts.
  ASSERT_TRUE(PSE_write_opaque(make_pse_at(scratch / "pse").get(), key.data(), protected_key.data()));
  const auto opens_key = [&](PSE* pse) {
    Bytes clear(32);
    return pse != nullptr && PSE_read_opaque(pse, protected_key.data(), clear.data()) && clear == key;
  };
  const Files original = files_in(scratch / "pse");

  // The second round writes over the PSE that the first left on the token, so replacing is covered
  // as well as creating.
  for (const std::string round : {"first", "second"}) {
    // A raw copy passes the parts through untouched, so both directions must match the original
    // byte for byte.
    ASSERT_EQ(PSE_CTX_write(writer_of(original, SoftHsm::path, raw_copy).get()), 1);
    EXPECT_EQ(tool_reads_pse(), original);
    const std::string raw = scratch / ("raw " + round);
    ASSERT_EQ(PSE_CTX_write(writer_of(parts_of(*read_at(SoftHsm::path, raw_copy)), raw, raw_copy).get()), 1);
    EXPECT_EQ(files_in(raw), original);

    ASSERT_EQ(PSE_CTX_write(writer_of(original, SoftHsm::path, PseFlag::none).get()), 1);
    PSE_rand_close();
    const Owned<PSE_CTX> opened = read_at(SoftHsm::path, PseFlag::always_read_parts);
    // Success alone is not enough: a fault that was met and passed over would still be recorded
    // here.
    EXPECT_EQ(ERR_get_last_token_error(), 0U);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_TRUE(opens_key(opened->pse.get()));
    const std::string checked = scratch / ("checked " + round);
    ASSERT_EQ(PSE_CTX_write(writer_of(parts_of(*opened), checked, PseFlag::none).get()), 1);
    EXPECT_TRUE(opens_key(open_pse_at(checked).get()));

    // The write and the open have each made a new random state, and changed nothing else.
    Files renewed = tool_reads_pse();
    // Takes the new state out and puts the old one in its place, so the remaining parts can be
    // compared in a single step.
    const std::string state = std::exchange(renewed["rand.opq"], original.at("rand.opq"));
    EXPECT_EQ(renewed, original);
    EXPECT_EQ(state.size(), 36U);
    // Three different states: the original, the one the write left and `opened` has read, and the
    // one the open stored in turn.
    EXPECT_EQ((std::set{state, original.at("rand.opq"), parts_of(*opened).at("rand.opq")}).size(), 3U);
  }
}

TEST_F(SoftHsmFiles, TokenIsRelabelledAndThenPreparedAnewAfterALogin) {
  tool_makes_pair("key");
  EXPECT_EQ(pkcs11_change_objects_label(SoftHsm::path), 1);
  EXPECT_EQ(tool_lists("privkey", "label"), Names{"Private Key"});

  // The session is given up at the end of this statement, so preparing starts after a login
  // without a session held here.
  ASSERT_TRUE(log_in_to(SoftHsm::path));
  EXPECT_EQ(pkcs11_prepare_token(SoftHsm::path, "Prepared"), 1);
  // An empty answer shows two things: the token is found under its new label, and the old pair is
  // gone.
  EXPECT_EQ(hsm.tool("--token-label Prepared --list-objects"), "");
}

}  // namespace
}  // namespace tarnwell
