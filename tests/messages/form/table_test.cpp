/*
 * Checks form tables, the ordered lists of name and value that stand for texts such as "a=1&b=2".
 * Texts are parsed into tables, tables are merged back into texts, and single items are added,
 * found, modified and freed. A name carries its own "=" throughout, which is why merging has only
 * "&" to add. Failures are checked twice, by the returned value and by the errors that take_errors
 * hands over and clears.
 */
#include "messages/form/table.h"

#include <gtest/gtest.h>

#include "frame/base/memory.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

using namespace std::string_literals;
using Items = std::vector<std::pair<std::string, std::string>>;

Items items_of(const FORM_TABLE& table) {
  Items items;
  for (const FORM_ITEM& item : table.items) items.emplace_back(item.name, item.value);
  return items;
}

// Goes through add_item with explicit lengths. The checks are EXPECT because gtest's ASSERT cannot
// be used in a function that returns a value.
Owned<FORM_TABLE> table_of(const Items& items) {
  Owned<FORM_TABLE> table{alloc_table()};
  for (const auto& [name, value] : items) {
    EXPECT_EQ(add_item(table.get(), name.data(), std::ssize(name), value.data(), std::ssize(value)), 0);
  }
  return table;
}

// Gives "(null)" for a failed merge, so that it differs from the empty text of an empty table.
std::string merged(const FORM_TABLE* table, int version) {
  const Owned<char> text{FORM_data_merge(table, version)};
  return text ? text.get() : "(null)";
}

TEST(FormTable, IsParsedPieceByPieceWithNamesAndValuesAsTheyStand) {
  const std::pair<std::string, Items> cases[] = {
      {"a=1&b=2", {{"a=", "1"}, {"b=", "2"}}},
      {"a=1&junk&b=2", {{"a=", "1"}, {"b=", "2"}}},
      {"&&a=&=x&", {{"a=", ""}, {"=", "x"}}},
      {"a%3D=b+c%26&d", {{"a%3D=", "b+c%26"}}},
      {"SignVersion=2&SignDate=250101000000Z&Signature=MA%3D%3D%0A",
       {{"SignVersion=", "2"}, {"SignDate=", "250101000000Z"}, {"Signature=", "MA%3D%3D%0A"}}},
      {"", {}},
  };
  // Text is cut at "&" and each piece after its "=". Pieces without "=" are dropped: "&&a=&=x&"
  // leaves only "a=" with an empty value and "=" with "x". Percent signs and "+" are not decoded.
  for (const auto& [text, items] : cases) {
    const Owned<FORM_TABLE> table{alloc_table()};
    ASSERT_EQ(FORM_data_parse(text.c_str(), table.get()), 0) << text;
    EXPECT_EQ(items_of(*table), items) << text;
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// A refusal is all or nothing: in "a=1&b=2=3" the first piece is good, yet it is not added either.
// Each error is library, function and reason, here 71, 115 and 100.
TEST(FormTable, RefusesAPieceWithASecondEqualsAndStaysAsItWas) {
  for (const char* text : {"a=1=2", "a=1&b=2=3", "==", "a=1&=="}) {
    const Owned<FORM_TABLE> table = table_of({{"kept=", "1"}});
    EXPECT_EQ(FORM_data_parse(text, table.get()), -1) << text;
    EXPECT_EQ(items_of(*table), (Items{{"kept=", "1"}})) << text;
    EXPECT_EQ(take_errors(), (Errors{{71, 115, 100}})) << text;
  }
  const Owned<FORM_TABLE> table{alloc_table()};
  EXPECT_EQ(FORM_data_parse(nullptr, table.get()), -1);
  EXPECT_EQ(FORM_data_parse("a=1", nullptr), -1);
  EXPECT_EQ(take_errors(), (Errors{{71, 115, 35}, {71, 115, 35}}));
}

TEST(FormTable, IsMergedWithNamesOrForVersion4ValuesAlone) {
  const Owned<FORM_TABLE> table = table_of({{"a=", "1"}, {"b=", ""}, {"c=", "3"}});
  const std::pair<int, std::string> cases[] = {{1, "a=1&b=&c=3"}, {2, "a=1&b=&c=3"}, {3, "a=1&b=&c=3"},
                                               {4, "1&&3"},       {5, "a=1&b=&c=3"}, {0, "a=1&b=&c=3"}};
  // Only version 4 drops the names. Separators stay even around an empty value, so 1, nothing and
  // 3 become "1&&3".
  for (const auto& [version, text] : cases) EXPECT_EQ(merged(table.get(), version), text) << version;

  const Owned<FORM_TABLE> empty{alloc_table()};
  EXPECT_EQ(merged(empty.get(), 2), "");
  EXPECT_EQ(merged(nullptr, 2), "(null)");
  EXPECT_EQ(take_errors(), (Errors{{71, 115, 35}}));
}

TEST(FormTable, ParsingWhatMergingWroteGivesTheItemsBack) {
  // The round trip holds because "=" inside the value is written %3D; a bare one would be a second
  // "=" in its piece, which the parser refuses.
  const Items items = {{"SignVersion=", "1"}, {"SignDate=", "250101000000Z"}, {"Signature=", "MA%3D%3D%0A"}};
  const Owned<FORM_TABLE> table = table_of(items);
  const Owned<char> text{FORM_data_merge(table.get(), 1)};
  const Owned<FORM_TABLE> again{alloc_table()};
  ASSERT_EQ(FORM_data_parse(text.get(), again.get()), 0);
  EXPECT_EQ(items_of(*again), items);
}

TEST(FormTable, KeepsTheGivenLengthsZerosAndAll) {
  const Owned<FORM_TABLE> table{alloc_table()};
  // The length decides, not a terminator: 2 bytes of "n=xyz" give "n=", and 3 bytes keep the zero
  // inside the value. A null pointer is accepted only with length 0.
  EXPECT_EQ(add_item(table.get(), "n=xyz", 2, "v\0w", 3), 0);
  EXPECT_EQ(add_item(table.get(), nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(items_of(*table), (Items{{"n=", "v\0w"s}, {"", ""}}));
  EXPECT_EQ(table->items[0].value.c_str()[3], '\0');
  EXPECT_EQ(merged_form(table->items, true), "v\0w&"s);  // The interface's text ends at the zero.

  // A negative length gives reason 13, a null table or a null pointer with a positive length gives
  // 35. None of the five calls adds an item.
  EXPECT_EQ(add_item(table.get(), "n=", -1, "v", 1), -1);
  EXPECT_EQ(add_item(table.get(), "n=", 2, "v", -1), -1);
  EXPECT_EQ(add_item(table.get(), nullptr, 2, "v", 1), -1);
  EXPECT_EQ(add_item(table.get(), "n=", 2, nullptr, 1), -1);
  EXPECT_EQ(add_item(nullptr, "n=", 2, "v", 1), -1);
  EXPECT_EQ(take_errors(),
            (Errors{{71, 103, 13}, {71, 103, 13}, {71, 103, 35}, {71, 103, 35}, {71, 103, 35}}));
  EXPECT_EQ(table->items.size(), 2U);
}

TEST(FormTable, FindsAndModifiesTheFirstItemOfTheWholeName) {
  const Owned<FORM_TABLE> table = table_of({{"a=", "1"}, {"ab=", "2"}, {"a=", "3"}});
  ASSERT_NE(find_key(table.get(), "a="), nullptr);
  EXPECT_EQ(find_key(table.get(), "a="), &table->items[0]);
  EXPECT_EQ(find_key(table.get(), "ab="), &table->items[1]);
  // Names are compared whole, with their "=", so "a" does not find "a=". Null arguments yield null
  // and record no error, as the list taken further down shows.
  EXPECT_EQ(find_key(table.get(), "a"), nullptr);
  EXPECT_EQ(find_key(table.get(), "b="), nullptr);
  EXPECT_EQ(find_key(nullptr, "a="), nullptr);
  EXPECT_EQ(find_key(table.get(), nullptr), nullptr);

  // Only the first "a=" changes and the later duplicate keeps "3". A name that is not found is
  // appended as a new item.
  EXPECT_EQ(modify_item(table.get(), "a=", "x"), 0);
  EXPECT_EQ(modify_item(table.get(), "c=", "y"), 0);
  EXPECT_EQ(items_of(*table), (Items{{"a=", "x"}, {"ab=", "2"}, {"a=", "3"}, {"c=", "y"}}));

  EXPECT_EQ(modify_item(nullptr, "a=", "x"), -1);
  EXPECT_EQ(modify_item(table.get(), nullptr, "x"), -1);
  EXPECT_EQ(modify_item(table.get(), "a=", nullptr), -1);
  EXPECT_EQ(take_errors(), (Errors{{71, 104, 35}, {71, 104, 35}, {71, 104, 35}}));

  // Freeing the items leaves an empty table that its owner still has to release.
  free_items(table.get());
  EXPECT_TRUE(table->items.empty());
  free_items(nullptr);
  free_table(nullptr);
}

}  // namespace
}  // namespace tarnwell
