// The item table of a web form: the pieces 'name=value' of its URL-encoded text (HTML 4.01, 17.13.4) in
// the order of the text, and the text merged back from them.
//
// Names and values are kept as they stand: parsing unescapes nothing and merging escapes nothing. Text that
// these functions hand out is the caller's, to be freed with `CADB_free`. A table may be read by several
// threads at once; changing it needs the only hold on it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ossl/owned.h"

namespace tarnwell {

/// One piece of a form. The name keeps its final '=' ("SignVersion="), so that names are compared whole.
/// Either may hold zero bytes when it was added with its length; `c_str()` ends both with one.
struct FORM_ITEM {
  std::string name;
  std::string value;
};

struct FORM_TABLE {
  std::vector<FORM_ITEM> items;
};

/// The signature version whose text is the signature value alone: merging for it writes only the values.
inline constexpr int values_only_version = 4;

/// An empty table; `std::bad_alloc` when memory runs out.
FORM_TABLE* alloc_table();

/// Frees the table and its items; null is ignored.
void free_table(FORM_TABLE* table);
TARNWELL_OWNED(FORM_TABLE, free_table);

/// Removes every item and keeps the table; null is ignored.
void free_items(FORM_TABLE* table);

/// Appends an item with copies of `name_length` bytes of the name and `value_length` of the value: 0, or
/// -1 for a null table, a null pointer with a length, or a negative length.
int add_item(FORM_TABLE* table, const char* name, int name_length, const char* value, int value_length);

/// The first item whose name is `name` exactly, '=' and all, or null. Adding an item may move the items.
const FORM_ITEM* find_key(const FORM_TABLE* table, const char* name);

/// Gives the item that `find_key` finds the value, or appends an item when there is none: 0, or -1 when
/// an argument is null.
int modify_item(FORM_TABLE* table, const char* name, const char* value);

/// Appends the items of `text`, cut at each '&': each piece's name runs up to its first '=' inclusive and
/// its value on to the end of the piece. Pieces without '=', the empty ones among them, are passed over. 0,
/// or -1 when a piece has a second '=' or an argument is null; the table then stays as it was.
int FORM_data_parse(const char* text, FORM_TABLE* table);

/// The items joined by '&', each as its name followed by its value, or for `values_only_version` as its
/// value alone; null when the table is null.
char* FORM_data_merge(const FORM_TABLE* table, int version);

/// The items of `text`, as `FORM_data_parse` makes them, over all of its bytes.
std::optional<std::vector<FORM_ITEM>> parsed_form(std::string_view text);

/// The text of the items, as `FORM_data_merge` makes it.
std::string merged_form(std::span<const FORM_ITEM> items, bool values_only);

}  // namespace tarnwell
