// The values that qualified certificates add (RFC 3739; the Russian subjectSignTool and issuerSignTool), as
// plain records.
#pragma once

#include "frame/object/oid_record.h"
#include "frame/text/attribute.h"
#include "pki/decomposed/record.h"
#include "pki/extensions/biometric.h"
#include "pki/extensions/sign_tool.h"

namespace tarnwell {

/// The subjectDirectoryAttributes value (RFC 3739, 3.2.2): one ATTRIBUTE of one node an attribute. An
/// attribute of any other form than X509_ATTRIBUTE_parse takes, such as a dateOfBirth, which is a
/// GeneralizedTime, fails the whole list.
Stack<ATTRIBUTE>* CADB_ATTRIBUTES_parse(const STACK_OF(X509_ATTRIBUTE) * attributes);

/// BiometricData (RFC 3739, 3.2.2): `dataOid` is present for a type given as an object identifier, and
/// `predefinedType` (0 picture, 1 handwritten signature) tells the type otherwise. The hash algorithm must be
/// registered. `sourceDataUri` is absent when the value has none.
struct CADB_BIOMETRIC_DATA {
  int predefinedType = 0;
  Owned<CADB_OID> dataOid;
  Nid hashAlgorithm = Nid::undef;
  Owned<BUFFER> hash;
  Owned<BUFFER> sourceDataUri;
};
TARNWELL_DECOMPOSED(CADB_BIOMETRIC_DATA, BIOMETRIC_DATA);

/// The biometricInfo value.
Stack<CADB_BIOMETRIC_DATA>* CADB_BIOMETRIC_INFO_parse(const BIOMETRIC_INFO* info);

/// issuerSignTool: the four UTF8Strings as text in the output character set, one node each.
struct CADB_ISSUER_SIGN_TOOL {
  Owned<ATTRIBUTE> signTool;
  Owned<ATTRIBUTE> cATool;
  Owned<ATTRIBUTE> signToolCert;
  Owned<ATTRIBUTE> cAToolCert;
};
TARNWELL_DECOMPOSED(CADB_ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL);

}  // namespace tarnwell
