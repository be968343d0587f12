// Where CRLs are found and what they cover (RFC 5280, 4.2.1.13, 4.2.1.15 and 5.2.5), as plain records.
#pragma once

#include <variant>

#include "frame/text/attribute.h"
#include "pki/decomposed/names.h"
#include "pki/decomposed/record.h"
#include "pki/extensions/issuing_dist_point.h"

namespace tarnwell {

enum class DistPointNameType : int {
  none = -1,
  full_name = 0,      ///< The value is a list of CADB_GENERAL_NAME.
  relative_name = 1,  ///< nameRelativeToCRLIssuer: the ATTRIBUTE chain of its entries, in order.
};

/// DistributionPointName. A value that has neither form does not decompose.
struct CADB_DIST_POINT_NAME {
  DistPointNameType type = DistPointNameType::none;
  std::variant<std::monostate, Owned<Stack<CADB_GENERAL_NAME>>, Owned<ATTRIBUTE>> value;
};
TARNWELL_DECOMPOSED(CADB_DIST_POINT_NAME, DIST_POINT_NAME);

/// DistributionPoint. `reasons` has bit i set for ReasonFlags bit i (1 keyCompromise ... 8 aACompromise), of
/// the first 32; 0 when absent.
struct CADB_CRL_DIST_POINT {
  Owned<CADB_DIST_POINT_NAME> distributionPoint;
  int reasons = 0;
  Owned<Stack<CADB_GENERAL_NAME>> cRLIssuer;
};
TARNWELL_DECOMPOSED(CADB_CRL_DIST_POINT, DIST_POINT);

/// The crlDistributionPoints and freshestCRL values.
Stack<CADB_CRL_DIST_POINT>* CADB_CRL_DIST_POINTS_parse(const CRL_DIST_POINTS* points);

/// IssuingDistributionPoint. The flags are as stored, 0 for false; `onlySomeReasons` is a word as `reasons`
/// above, 0 when absent. A present onlySomeReasons without a reason in its first 32 bits does not decompose.
struct CADB_ISSUING_DIST_POINT {
  Owned<CADB_DIST_POINT_NAME> distributionPoint;
  int onlyContainsUserCerts = 0;
  int onlyContainsCACerts = 0;
  int onlySomeReasons = 0;
  int indirectCRL = 0;
  int onlyContainsAttributeCerts = 0;
};
TARNWELL_DECOMPOSED(CADB_ISSUING_DIST_POINT, ISSUING_DIST_POINT);

}  // namespace tarnwell
