// The object registry: the names and the OID of each `Nid`.
//
// It is fixed, needs no start, takes no lock, pushes no error entries and registers nothing in libcrypto.
#pragma once

#include <string>

#include "frame/base/bytes.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The short and the long name, which are static; null when the object has none or does not exist.
const char* OBJ_nid2sn(Nid nid);
const char* OBJ_nid2ln(Nid nid);

/// The contents octets of the OBJECT IDENTIFIER, which are static; empty when there is none.
ByteView oid_of(Nid nid);

/// A new object, which is empty for a `Nid` without an OID; null for a number that holds no object.
/// libcrypto has no way to make static objects, hence the owner.
Owned<ASN1_OBJECT> OBJ_nid2obj(Nid nid);

/// These four give `Nid::undef` for null and for what is not registered. An OID that two objects share
/// belongs to the later one: 1.2.643.2.2.21 is `Nid::gost28147_iso`.
Nid nid_of(ByteView oid);
Nid OBJ_obj2nid(const ASN1_OBJECT* object);
Nid OBJ_sn2nid(const char* short_name);
Nid OBJ_ln2nid(const char* long_name);

/// The object that a short name, a long name or a dotted OID stands for; null when that gives no OID.
Owned<ASN1_OBJECT> OBJ_txt2obj(const char* text);

/// "1.2.643.7.1.1.1.1"; empty for a null or empty object.
std::string dotted_oid(const ASN1_OBJECT* object);

/// The registered name or, failing that, the dotted OID.
std::string short_name_or_oid(const ASN1_OBJECT* object);
std::string long_name_or_oid(const ASN1_OBJECT* object);

/// The registered long name or, for an object that has none (null included), `fallback`. NID 0 has the long
/// name "undefined", which must never stand for an unregistered algorithm.
std::string long_name_or(const ASN1_OBJECT* object, const char* fallback = "UNKNOWN");

/// "GOST R 34.10-2012 with GOST R 34.11-2012 (256 bit) (1.2.643.7.1.1.3.2)": the long name, or `fallback`,
/// and the dotted OID; the identifier may be null.
std::string algorithm_text(const X509_ALGOR* algorithm, const char* fallback = "UNKNOWN");

}  // namespace tarnwell
