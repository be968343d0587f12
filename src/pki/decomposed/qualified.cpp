/*
 * Decomposes biometric data, issuer signing tools and directory attributes into owned records and
 * lists. The two fill overloads convert one value each and stop at the first part that fails; the
 * list functions run the matching parser over every item and give up the whole list when one
 * fails.
 */
#include "pki/decomposed/qualified.h"

#include "frame/object/registry.h"
#include "pki/decomposed/values.h"

namespace tarnwell {
namespace {

using decomposed::complete;
using decomposed::Fault;
using decomposed::take;
using decomposed::take_required;

// For a type given as an object identifier predefinedType stays 0, which is also the code for a
// picture, so readers must look at dataOid first.
Fault fill(CADB_BIOMETRIC_DATA& record, const BIOMETRIC_DATA& data) {
  switch (data.type) {
    case BiometricType::predefined:
      // int_of would read a null as 0, turning a missing type into a picture.
      if (data.typeValue.predefined == nullptr) return Cause{Reason::internal_error};
      record.predefinedType = int_of(data.typeValue.predefined);
      break;
    case BiometricType::object_id:
      if (!take_required(record.dataOid, data.typeValue.oid, ASN1_OBJECT_parse)) return Cause{Lib::cadb};
      break;
    default: return Cause{Reason::internal_error};
  }
  if (data.hashAlgorithm != nullptr) record.hashAlgorithm = OBJ_obj2nid(data.hashAlgorithm->algorithm);
  // One test catches both a missing algorithm, which leaves the initial undef, and one whose
  // identifier is not registered.
  if (record.hashAlgorithm == Nid::undef) return Cause{Reason::internal_error};
  // The URI goes through the octet parser too, so it is kept as raw bytes, without the character
  // conversion that ASN1_STRING_parse applies.
  if (!take_required(record.hash, data.hash, OCTET_STRING_parse) ||
      !take(record.sourceDataUri, data.sourceDataUri, OCTET_STRING_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

Fault fill(CADB_ISSUER_SIGN_TOOL& record, const ISSUER_SIGN_TOOL& tools) {
  // Whichever of the four does not convert, the entry gives lack of memory as the reason.
  if (!take_required(record.signTool, tools.signTool, ASN1_STRING_parse) ||
      !take_required(record.cATool, tools.cATool, ASN1_STRING_parse) ||
      !take_required(record.signToolCert, tools.signToolCert, ASN1_STRING_parse) ||
      !take_required(record.cAToolCert, tools.cAToolCert, ASN1_STRING_parse)) {
    return Cause{Reason::out_of_memory};
  }
  return complete;
}

}  // namespace

TARNWELL_DECOMPOSED_FUNCTIONS(CADB_BIOMETRIC_DATA, BIOMETRIC_DATA, fill, CADB_BIOMETRIC_DATA_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL, fill, CADB_ISSUER_SIGN_TOOL_parse)

Stack<CADB_BIOMETRIC_DATA>* CADB_BIOMETRIC_INFO_parse(const BIOMETRIC_INFO* info) {
  return decomposed::parse_list(
      info, CADB_BIOMETRIC_DATA_parse,
      {CadbFunction::CADB_BIOMETRIC_INFO_parse, CadbFunction::CADB_BIOMETRIC_INFO_parse});
}

// X509_ATTRIBUTE_parse refuses an attribute with two values, for example, by a plain null;
// parse_list turns that into entries and a failed list.
Stack<ATTRIBUTE>* CADB_ATTRIBUTES_parse(const STACK_OF(X509_ATTRIBUTE) * attributes) {
  return decomposed::parse_list(
      attributes, X509_ATTRIBUTE_parse,
      {CadbFunction::CADB_CERT_POLICIES_parse, CadbFunction::CADB_ATTRIBUTES_parse});
}

}  // namespace tarnwell
