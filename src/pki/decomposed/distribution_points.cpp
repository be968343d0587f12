#include "pki/decomposed/distribution_points.h"

#include "frame/asn1/numbers.h"
#include "pki/decomposed/values.h"

namespace tarnwell {
namespace {

using decomposed::complete;
using decomposed::Fault;
using decomposed::take;

/// The entries of one relative distinguished name, split as a name of that one RDN would be.
bool store_relative_name(CADB_DIST_POINT_NAME& record, const STACK_OF(X509_NAME_ENTRY) & entries) {
  const Owned<X509_NAME> name{allocated(::X509_NAME_new())};
  for (const X509_NAME_ENTRY* entry : decomposed::items_of<X509_NAME_ENTRY>(entries)) {
    const int same_set = ::X509_NAME_entry_count(name.get()) == 0 ? 0 : -1;
    if (::X509_NAME_add_entry(name.get(), entry, -1, same_set) == 0) throw std::bad_alloc{};
  }
  Owned<ATTRIBUTE> split{X509_NAME_split(name.get())};
  if (!split && ::X509_NAME_entry_count(name.get()) > 0) return false;
  record.value = std::move(split);
  return true;
}

Fault fill(CADB_DIST_POINT_NAME& record, const DIST_POINT_NAME& name) {
  if (name.type == 0 && name.name.fullname != nullptr) {
    record.type = DistPointNameType::full_name;
    Owned<Stack<CADB_GENERAL_NAME>> names{CADB_GENERAL_NAMES_parse(name.name.fullname)};
    if (!names) return Cause{Lib::cadb};
    record.value = std::move(names);
  } else if (name.type == 1 && name.name.relativename != nullptr) {
    record.type = DistPointNameType::relative_name;
    if (!store_relative_name(record, *name.name.relativename)) return Cause{Lib::cadb};
  } else {
    return Cause{Reason::internal_error};
  }
  return complete;
}

Fault fill(CADB_CRL_DIST_POINT& record, const DIST_POINT& point) {
  if (!take(record.distributionPoint, point.distpoint, CADB_DIST_POINT_NAME_parse)) return Cause{Lib::cadb};
  record.reasons = static_cast<int>(ASN1_BIT_STRING_get_word(point.reasons));
  if (!take(record.cRLIssuer, point.CRLissuer, CADB_GENERAL_NAMES_parse)) return Cause{Lib::cadb};
  return complete;
}

Fault fill(CADB_ISSUING_DIST_POINT& record, const ISSUING_DIST_POINT& point) {
  if (!take(record.distributionPoint, point.distributionPoint, CADB_DIST_POINT_NAME_parse))
    return Cause{Lib::cadb};
  record.onlyContainsUserCerts = point.onlyContainsUserCerts;
  record.onlyContainsCACerts = point.onlyContainsCACerts;
  record.indirectCRL = point.indirectCRL;
  record.onlyContainsAttributeCerts = point.onlyContainsAttributeCerts;
  if (point.onlySomeReasons != nullptr) {
    record.onlySomeReasons = static_cast<int>(ASN1_BIT_STRING_get_word(point.onlySomeReasons));
    // Read as none, the scope would widen to all reasons.
    if (record.onlySomeReasons == 0) return Cause{Reason::internal_error};
  }
  return complete;
}

}  // namespace

TARNWELL_DECOMPOSED_FUNCTIONS(CADB_DIST_POINT_NAME, DIST_POINT_NAME, fill, CADB_DIST_POINT_NAME_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_CRL_DIST_POINT, DIST_POINT, fill, CADB_CRL_DIST_POINT_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_ISSUING_DIST_POINT, ISSUING_DIST_POINT, fill,
                              CADB_ISSUING_DIST_POINT_parse)

Stack<CADB_CRL_DIST_POINT>* CADB_CRL_DIST_POINTS_parse(const CRL_DIST_POINTS* points) {
  return decomposed::parse_list(
      points, CADB_CRL_DIST_POINT_parse,
      {CadbFunction::CADB_CERT_POLICIES_parse, CadbFunction::CADB_CRL_DIST_POINT_parse});
}

}  // namespace tarnwell
