// What every decomposed extension record shares: its four operations, its list, and the one way in which a
// record and a list of records are made from the ASN.1 value that they stand for.
//
// A record owns all it points to, so freeing it is a `delete`. Lack of memory is `std::bad_alloc`.
#pragma once

#include <optional>
#include <vector>

#include "frame/base/stack.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "ossl/libcrypto.h"

/// Declares, for the record `Record` made from values of the type `Source`:
/// - `Record_new`: a record with every field at its initial value;
/// - `Record_free`: frees the record and all it holds; null is ignored;
/// - `Record_parse`: a new record from `source`; null for null, and null after entries of `Lib::cadb` for a
///   source that cannot be decomposed in full;
/// - `Owned<Record>` and the `sk_Record_` operations on a `Stack<Record>`.
#define TARNWELL_DECOMPOSED(Record, Source) \
  Record* Record##_new();                   \
  void Record##_free(Record* record);       \
  TARNWELL_OWNED(Record, Record##_free);    \
  TARNWELL_STACK(Record);                   \
  Record* Record##_parse(const Source* source)

/// Defines the first three: `Record_parse` is `decomposed::parse_record` with `fill`, and its entry bears the
/// function code `CadbFunction::function`.
#define TARNWELL_DECOMPOSED_FUNCTIONS(Record, Source, fill, function)                      \
  Record* Record##_new() { return new Record; }                                            \
  void Record##_free(Record* record) { delete record; }                                    \
  Record* Record##_parse(const Source* source) {                                           \
    return decomposed::parse_record<Record, Source>(source, fill, CadbFunction::function); \
  }

namespace tarnwell::decomposed {

/// What the `fill` of a record gives: nothing when every field could be filled, else the reason of the one
/// entry that its `_parse` then pushes. That is `Lib::cadb` where a part of the value could not be
/// decomposed, which has pushed entries of its own.
using Fault = std::optional<Cause>;
inline constexpr std::nullopt_t complete = std::nullopt;

/// The pattern of every `_parse`: the record's fields are filled in their order, and at the first that fails
/// the partial record goes.
template <class Record, class Source>
Record* parse_record(const Source* source, Fault (*fill)(Record& record, const Source& source),
                     CadbFunction function) {
  if (source == nullptr) return nullptr;
  Owned<Record> record{new Record};
  if (const Fault fault = fill(*record, *source)) return Failure{Lib::cadb, function}(*fault);
  return record.release();
}

/// A part that the source may lack: an absent one leaves `field` empty, a present one must decompose.
template <class Field, class Part>
bool take(Owned<Field>& field, const Part* part, Field* (*parse)(const Part*)) {
  if (part == nullptr) return true;
  field.reset(parse(part));
  return field != nullptr;
}

/// A part that the source must have.
template <class Field, class Part>
bool take_required(Owned<Field>& field, const Part* part, Field* (*parse)(const Part*)) {
  return part != nullptr && take(field, part, parse);
}

/// The items of a list, which is ours or one of libcrypto's typed stacks.
template <class Item, class List>
std::vector<const Item*> items_of(const List& list) {
  if constexpr (std::is_same_v<List, Stack<Item>>) {
    return {list.begin(), list.end()};
  } else {
    const auto* stack = reinterpret_cast<const OPENSSL_STACK*>(&list);
    std::vector<const Item*> items(::OPENSSL_sk_num(stack));
    for (size_t index = 0; index < items.size(); ++index) {
      items[index] = static_cast<const Item*>(::OPENSSL_sk_value(stack, static_cast<int>(index)));
    }
    return items;
  }
}

/// The function codes of a list's `_parse`: that of the entry for the item that failed, and that of the
/// entry that closes the call.
struct ListFunctions {
  CadbFunction item;
  CadbFunction list;
};

/// The pattern of every list's `_parse`: the items are decomposed in their order, and at the first that
/// fails the partial list goes. An empty list gives an empty one, null gives null.
template <class Record, class Source, class List>
Stack<Record>* parse_list(const List* sources, Record* (*parse)(const Source*), ListFunctions functions) {
  if (sources == nullptr) return nullptr;
  Owned<Stack<Record>> records{new Stack<Record>};
  for (const Source* source : items_of<Source>(*sources)) {
    Owned<Record> record{parse(source)};
    if (!record) {
      Failure{Lib::cadb, functions.item}(Reason::internal_error);
      return Failure{Lib::cadb, functions.list}(Lib::cadb);
    }
    records->adopt(std::move(record));
  }
  return records.release();
}

}  // namespace tarnwell::decomposed
