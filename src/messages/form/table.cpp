/*
 * Keeps form fields as an ordered list of name and value strings, and converts '&'-joined text to
 * that list and back. `parsed_form` and `merged_form` do the string work, also for signing and
 * verification; `FORM_data_parse` and `FORM_data_merge` wrap them with null checks and error
 * entries. Equal names may stand in one table, and lookups take the first.
 */
#include "messages/form/table.h"

#include <algorithm>
#include <iterator>

#include "frame/base/bytes.h"
#include "frame/base/memory.h"
#include "frame/error/codes/form.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

constexpr int failed = -1;

// `auto&` serves both callers: a const table gives a const iterator, and `modify_item` gets one it
// can write through.
auto find_named(auto& items, std::string_view name) {
  return std::ranges::find(items, name, &FORM_ITEM::name);
}

}  // namespace

FORM_TABLE* alloc_table() { return new FORM_TABLE; }

void free_table(FORM_TABLE* table) { delete table; }

void free_items(FORM_TABLE* table) {
  if (table != nullptr) table->items.clear();
}

int add_item(FORM_TABLE* table, const char* name, int name_length, const char* value, int value_length) {
  const Failure fail{Lib::form, FormFunction::add_item};
  if (name_length < 0 || value_length < 0) return fail(Reason::invalid_parameter).returning(failed);
  if (table == nullptr || (name == nullptr && name_length > 0) || (value == nullptr && value_length > 0)) {
    return fail(Reason::null_parameter).returning(failed);
  }
  table->items.push_back({std::string{text_of(bytes_at(name, name_length))},
                          std::string{text_of(bytes_at(value, value_length))}});
  return 0;
}

const FORM_ITEM* find_key(const FORM_TABLE* table, const char* name) {
  if (table == nullptr || name == nullptr) return nullptr;
  const auto found = find_named(table->items, name);
  return found == table->items.end() ? nullptr : &*found;
}

int modify_item(FORM_TABLE* table, const char* name, const char* value) {
  const Failure fail{Lib::form, FormFunction::modify_item};
  if (table == nullptr || name == nullptr || value == nullptr)
    return fail(Reason::null_parameter).returning(failed);

  // Only the first of several equal names is changed; a new name goes to the end.
  const auto found = find_named(table->items, name);
  if (found == table->items.end()) {
    table->items.push_back({name, value});
  } else {
    found->value = value;
  }
  return 0;
}

std::optional<std::vector<FORM_ITEM>> parsed_form(std::string_view text) {
  std::vector<FORM_ITEM> items;
  // `<=` together with `end + 1` ends the loop: in 'a=1&b=2' the pieces start at 0 and 4, then
  // `start` is 8, past the size of 7.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    start = end + 1;

    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    // One such piece refuses the whole text, so an '=' inside a value must arrive escaped.
    if (piece.find('=', equals + 1) != std::string_view::npos) return std::nullopt;
    items.push_back({std::string{piece.substr(0, equals + 1)}, std::string{piece.substr(equals + 1)}});
  }
  return items;
}

std::string merged_form(std::span<const FORM_ITEM> items, bool values_only) {
  std::string text;
  for (const FORM_ITEM& item : items) {
    // The address tells the first item from the rest, which works only while `item` is a reference
    // into the span, not a copy.
    if (&item != items.data()) text += '&';
    if (!values_only) text += item.name;
    text += item.value;
  }
  return text;
}

int FORM_data_parse(const char* text, FORM_TABLE* table) {
  const Failure fail{Lib::form, FormFunction::FORM_alloc_table_buf};
  if (text == nullptr || table == nullptr) return fail(Reason::null_parameter).returning(failed);

  // Parsed into a vector of its own, so that an error halfway cannot leave some of the items in
  // the table.
  auto items = parsed_form(text);
  if (!items) return fail(FormReason::data_parsing_error).returning(failed);
  std::ranges::move(*items, std::back_inserter(table->items));
  return 0;
}

char* FORM_data_merge(const FORM_TABLE* table, int version) {
  const Failure fail{Lib::form, FormFunction::FORM_alloc_table_buf};
  if (table == nullptr) return fail(Reason::null_parameter);
  return allocate_text(merged_form(table->items, version == values_only_version));
}

}  // namespace tarnwell
