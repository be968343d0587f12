#include "frame/object/oid_record.h"

#include <gtest/gtest.h>

#include "frame/object/registry.h"

namespace tarnwell {
namespace {

Owned<CADB_OID> filled(Nid nid, std::string_view dotted) {
  Owned<CADB_OID> oid{CADB_OID_new()};
  oid->nid = nid;
  oid->ln = OBJ_nid2ln(nid);
  oid->sn = OBJ_nid2sn(nid);
  oid->oid = make_buffer(bytes_of(dotted));
  return oid;
}

TEST(OidRecords, EmptyAndFreeWhatTheyHold) {
  const Owned<CADB_OID> fresh{CADB_OID_new()};
  EXPECT_EQ(fresh->nid, Nid::undef);
  EXPECT_EQ(fresh->ln, nullptr);
  EXPECT_EQ(fresh->sn, nullptr);
  EXPECT_EQ(fresh->oid, nullptr);

  const Owned<CADB_OID> oid = filled(Nid::gost3410_2012_256, "1.2.643.7.1.1.1.1");
  EXPECT_STREQ(oid->sn, "GOST3410-12-256");
  CADB_OID_clean(oid.get());
  EXPECT_EQ(oid->nid, Nid::undef);
  EXPECT_EQ(oid->ln, nullptr);
  EXPECT_EQ(oid->sn, nullptr);
  EXPECT_EQ(oid->oid, nullptr);
  CADB_OID_clean(nullptr);

  // The list owns its records, and their texts, once it is owned.
  const Owned<Stack<CADB_OID>> list{sk_CADB_OID_new_null()};
  sk_CADB_OID_push(list.get(), filled(Nid::server_auth, "1.3.6.1.5.5.7.3.1").release());
  sk_CADB_OID_push(list.get(), filled(Nid::client_auth, "1.3.6.1.5.5.7.3.2").release());
  EXPECT_EQ(sk_CADB_OID_value(list.get(), 1)->oid->text(), "1.3.6.1.5.5.7.3.2");
}

}  // namespace
}  // namespace tarnwell
