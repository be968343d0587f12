// General names (RFC 5280, 4.2.1.6), and the values made of them, as plain records.
#pragma once

#include <variant>

#include "frame/base/buffer.h"
#include "frame/object/oid_record.h"
#include "frame/text/attribute.h"
#include "pki/decomposed/record.h"
#include "pki/extensions/authority_keyid.h"
#include "pki/extensions/info_access.h"

namespace tarnwell {

/// The context tag of each choice of GeneralName: 128 and libcrypto's number of the choice.
enum class GeneralNameTag : int {
  other_name = 128,
  rfc822_name = 129,
  dns_name = 130,
  x400_address = 131,
  directory_name = 132,
  edi_party_name = 133,
  uri = 134,
  ip_address = 135,
  registered_id = 136,
};

/// An otherName's parts. No decomposition fills them: an otherName keeps its tag alone.
struct CADB_OTHER_NAME {
  int type = 0;
  Owned<BUFFER> type_id;
  Owned<BUFFER> value;
};

CADB_OTHER_NAME* CADB_OTHER_NAME_new();
void CADB_OTHER_NAME_free(CADB_OTHER_NAME* name);
TARNWELL_OWNED(CADB_OTHER_NAME, CADB_OTHER_NAME_free);
/// An empty record when `flag` is not 0, else null.
CADB_OTHER_NAME* CADB_OTHER_NAME_parse(int flag);

/// One GeneralName. The value by the tag:
/// - rfc822Name, dNSName, uniformResourceIdentifier: an ATTRIBUTE of one node with the text;
/// - directoryName: the ATTRIBUTE chain of X509_NAME_split, one node an entry;
/// - iPAddress: a BUFFER with the text of IP_ADDRESS_parse, or none for an address of another length;
/// - registeredID: a CADB_OID;
/// - otherName, x400Address, ediPartyName: none.
struct CADB_GENERAL_NAME {
  GeneralNameTag type{};
  std::variant<std::monostate, Owned<ATTRIBUTE>, Owned<BUFFER>, Owned<CADB_OID>, Owned<CADB_OTHER_NAME>>
      value;
};
TARNWELL_DECOMPOSED(CADB_GENERAL_NAME, GENERAL_NAME);

Stack<CADB_GENERAL_NAME>* CADB_GENERAL_NAMES_parse(const GENERAL_NAMES* names);

/// RFC 5280, 4.2.2.1: AccessDescription.
struct CADB_ACCESS_DESCRIPTION {
  Owned<CADB_OID> accessMethod;
  Owned<CADB_GENERAL_NAME> accessLocation;
};
TARNWELL_DECOMPOSED(CADB_ACCESS_DESCRIPTION, ACCESS_DESCRIPTION);

/// The authorityInfoAccess and subjectInfoAccess values.
Stack<CADB_ACCESS_DESCRIPTION>* CADB_ACCESS_DESCRIPTIONS_parse(const INFO_ACCESS* descriptions);

/// An authority key identifier of the current form (RFC 5280, 4.2.1.1), also as the Russian
/// registrationCertificate_MD_PREI and previousCertificate_VALIDATA carry it. Each part is absent when the
/// value lacks it; `serial` is the INTEGER's magnitude, big-endian.
struct CADB_AUTHORITY_KEYID {
  Owned<BUFFER> keyid;
  Owned<Stack<CADB_GENERAL_NAME>> issuer;
  Owned<BUFFER> serial;
};
TARNWELL_DECOMPOSED(CADB_AUTHORITY_KEYID, AUTHORITY_KEYID);

}  // namespace tarnwell
