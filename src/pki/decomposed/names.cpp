#include "pki/decomposed/names.h"

#include "pki/decomposed/values.h"

namespace tarnwell {
namespace {

using decomposed::complete;
using decomposed::Fault;

/// Stores a converted part into a record's value; false for a part that did not convert.
template <class Part>
bool store(auto& value, Part* part) {
  if (part == nullptr) return false;
  value = Owned<Part>{part};
  return true;
}

/// A name without entries splits into nothing, which is no failure.
bool store_directory_name(auto& value, const X509_NAME* name) {
  if (::X509_NAME_entry_count(name) == 0) {
    value = Owned<ATTRIBUTE>{};
    return true;
  }
  return store(value, X509_NAME_split(name));
}

// A name whose text does not convert fails, rather than reading as an empty name, which a reader of a name
// constraint or a distribution point would take for none at all.
Fault fill(CADB_GENERAL_NAME& record, const GENERAL_NAME& name) {
  record.type = GeneralNameTag{number_of(GeneralNameTag::other_name) + name.type};
  bool converted = true;
  switch (name.type) {
    case GEN_EMAIL:
    case GEN_DNS:
    case GEN_URI: converted = store(record.value, ASN1_STRING_parse(name.d.ia5)); break;
    case GEN_DIRNAME:
      converted = name.d.directoryName != nullptr && store_directory_name(record.value, name.d.directoryName);
      break;
    case GEN_IPADD:
      // An IPv6 address has no text in this record; it keeps its tag alone.
      if (BUFFER* text = IP_ADDRESS_parse(name.d.iPAddress)) record.value = Owned<BUFFER>{text};
      break;
    case GEN_RID: converted = store(record.value, ASN1_OBJECT_parse(name.d.registeredID)); break;
    default: break;
  }
  if (!converted) return Cause{Lib::cadb};
  return complete;
}

Fault fill(CADB_ACCESS_DESCRIPTION& record, const ACCESS_DESCRIPTION& description) {
  if (!decomposed::take_required(record.accessMethod, description.method, ASN1_OBJECT_parse) ||
      !decomposed::take_required(record.accessLocation, description.location, CADB_GENERAL_NAME_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

Fault fill(CADB_AUTHORITY_KEYID& record, const AUTHORITY_KEYID& identifier) {
  if (!decomposed::take(record.keyid, identifier.keyid, OCTET_STRING_parse) ||
      !decomposed::take(record.issuer, identifier.issuer, CADB_GENERAL_NAMES_parse) ||
      !decomposed::take(record.serial, identifier.serial, ASN1_INTEGER_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

}  // namespace

CADB_OTHER_NAME* CADB_OTHER_NAME_new() { return new CADB_OTHER_NAME; }

void CADB_OTHER_NAME_free(CADB_OTHER_NAME* name) { delete name; }

CADB_OTHER_NAME* CADB_OTHER_NAME_parse(int flag) { return flag != 0 ? CADB_OTHER_NAME_new() : nullptr; }

TARNWELL_DECOMPOSED_FUNCTIONS(CADB_GENERAL_NAME, GENERAL_NAME, fill, CADB_GENERAL_NAME_parse)

Stack<CADB_GENERAL_NAME>* CADB_GENERAL_NAMES_parse(const GENERAL_NAMES* names) {
  return decomposed::parse_list(
      names, CADB_GENERAL_NAME_parse,
      {CadbFunction::CADB_GENERAL_NAME_parse, CadbFunction::CADB_GENERAL_NAME_parse});
}

// Its entries bear 279, under which the table names CADB_GENERAL_NAME_new.
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_AUTHORITY_KEYID, AUTHORITY_KEYID, fill, CADB_GENERAL_NAME_new)

TARNWELL_DECOMPOSED_FUNCTIONS(CADB_ACCESS_DESCRIPTION, ACCESS_DESCRIPTION, fill,
                              CADB_ACCESS_DESCRIPTION_parse)

Stack<CADB_ACCESS_DESCRIPTION>* CADB_ACCESS_DESCRIPTIONS_parse(const INFO_ACCESS* descriptions) {
  return decomposed::parse_list(
      descriptions, CADB_ACCESS_DESCRIPTION_parse,
      {CadbFunction::CADB_CERT_POLICIES_parse, CadbFunction::CADB_ACCESS_DESCRIPTION_parse});
}

}  // namespace tarnwell
