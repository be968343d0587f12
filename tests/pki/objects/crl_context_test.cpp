/*
 * Covers the CRL context, from choosing a source through reading to the getters, and the small
 * context that keeps a directory's host and port. A CRL_CTX is given bytes or a path, CRL_CTX_read
 * turns that into a CRL, and the getters work on that CRL, so they fail until a read has
 * succeeded. Failures are checked by both the result and the entries left in the error queue.
 */
#include "pki/objects/crl_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frame/base/memory.h"
#include "pki/objects/samples.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

// Takes over the text that a getter allocated and frees it. A null becomes "(null)", since a
// std::string must not be built from a null pointer.
std::string taken(char* text) {
  const Owned<char> owned{text};
  return owned ? std::string{owned.get()} : std::string{"(null)"};
}

// Callers may pass a temporary, as with altered_d2_crl(), whose bytes are gone once this call's
// statement ends. The getters used later therefore have to work from what was read, not from those
// bytes.
Owned<CRL_CTX> context_of(ByteView encoded) {
  Owned<CRL_CTX> ctx{CRL_CTX_new()};
  EXPECT_EQ(CRL_CTX_set_buffer(ctx.get(), encoded.data(), std::ssize(encoded)), 1);
  EXPECT_EQ(CRL_CTX_read(ctx.get()), 1);
  return ctx;
}

/// The D.2 CRL without its nextUpdate, and with its algorithm changed to 1.2.643.7.1.1.3.127, which is not
/// registered. Its signature no longer holds, which reading does not check.
Bytes altered_d2_crl() {
  // The algorithm goes in twice, inside the signed part and after it, since RFC 5280 requires the
  // two to be the same.
  const std::string algorithm = "300a06082a8503070101037f";
  const std::string tbs =
      "020101" + algorithm + "30123110300e060355040313074578616d706c65" + "170d3134303130313030303030305a";
  const std::string signature = "034100" + std::string(128, '5');
  // Two hexadecimal digits make a byte, so half the text length is the DER length. The signed part
  // has 3 + 12 + 20 + 15 = 50 bytes, which fits the short form of a length, a single byte up to
  // 127.
  const std::string contents =
      "30" + to_hex(std::vector<uint8_t>{static_cast<uint8_t>(tbs.size() / 2)}) + tbs + algorithm + signature;
  // The contents come to 52 + 12 + 67 = 131 bytes, more than 127, so the length needs the long
  // form: 81 and then one byte, here 83. That form reaches up to 255 bytes, which limits what can
  // be added above.
  return from_hex("3081" + to_hex(std::vector<uint8_t>{static_cast<uint8_t>(contents.size() / 2)}) +
                  contents);
}

TEST(CrlContext, GivesTheFieldsOfWhatItRead) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "crl");
  const ScratchDirectory directory;
  const std::string path = directory.write("list.pem", pem_of(der, "X509 CRL"));
  // The same CRL arrives once as DER from memory and once as PEM from a file, and the getters must
  // not show a difference.
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file);
    Owned<CRL_CTX> ctx{CRL_CTX_new()};
    if (from_file) {
      ASSERT_EQ(CRL_CTX_set_path(ctx.get(), path.c_str()), 1);
      ASSERT_EQ(CRL_CTX_read(ctx.get()), 1);
    } else {
      ctx = context_of(der);
    }
    ASSERT_NE(CRL_CTX_get_crl(ctx.get()), nullptr);
    // The encoded number is given, and X.509 writes version 2 as 1.
    EXPECT_EQ(CRL_CTX_get_version(ctx.get()), 1);
    // The last argument picks the form: for a name 0 and 1 are two text styles, for an algorithm 0
    // is the dotted number and 1 a name. The _ex getters below also take 2, which gives DER.
    EXPECT_EQ(taken(CRL_CTX_get_issuer(ctx.get(), 0)), "CN=Example");
    EXPECT_EQ(taken(CRL_CTX_get_issuer(ctx.get(), 1)), "/CN=Example");
    EXPECT_EQ(taken(CRL_CTX_get_this_update(ctx.get())), "Jan  1 00:00:00 2014 GMT");
    EXPECT_EQ(taken(CRL_CTX_get_next_update(ctx.get())), "Jan  2 00:00:00 2014 GMT");
    EXPECT_EQ(taken(CRL_CTX_get_signature_algorithm(ctx.get(), 0)), "1.2.643.7.1.1.3.2");
    EXPECT_NE(taken(CRL_CTX_get_signature_algorithm(ctx.get(), 1)), "Unknown");

    uint8_t area[64];
    // The length goes in as the room in the area and comes out as the size of the value, so it has
    // to be set again before each call.
    int length = sizeof area;
    EXPECT_EQ(CRL_CTX_get_issuer_ex(ctx.get(), area, &length, 2), 1);
    EXPECT_EQ(to_hex(ByteView{area}.first(length)), "30123110300e060355040313074578616d706c65");
    length = sizeof area;
    EXPECT_EQ(CRL_CTX_get_next_update_ex(ctx.get(), area, &length, 2), 1);
    EXPECT_EQ(to_hex(ByteView{area}.first(length)), "170d3134303130323030303030305a");
    // A null area only asks for the size. The text "Jan  1 00:00:00 2014 GMT" has 24 characters,
    // so the length counts no terminating zero.
    length = 0;
    EXPECT_EQ(CRL_CTX_get_this_update_ex(ctx.get(), nullptr, &length, 0), 1);
    EXPECT_EQ(length, 24);
    // One byte too few makes the call fail, yet the length still comes back as the 24 that are
    // needed.
    length = 23;
    EXPECT_EQ(CRL_CTX_get_this_update_ex(ctx.get(), area, &length, 0), 0);
    EXPECT_EQ(length, 24);
    EXPECT_EQ(take_errors(), (Errors{{66, 361, 66}, {66, 345, 66}}));
    length = sizeof area;
    EXPECT_EQ(CRL_CTX_get_signature_algorithm_ex(ctx.get(), area, &length, 2), 1);
    EXPECT_EQ(to_hex(ByteView{area}.first(length)), "300a06082a85030701010302");
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(CrlContext, TellsAMissingNextUpdateAndAnUnknownAlgorithm) {
  const Owned<CRL_CTX> ctx = context_of(altered_d2_crl());
  EXPECT_EQ(taken(CRL_CTX_get_next_update(ctx.get())), "(null)");
  EXPECT_EQ(take_errors(), Errors{});
  int length = 0;
  // The two getters differ on a missing date: the one that returns text gives null and raises
  // nothing, while this one fails and leaves errors.
  EXPECT_EQ(CRL_CTX_get_next_update_ex(ctx.get(), nullptr, &length, 0), 0);
  EXPECT_FALSE(take_errors().empty());
  // An algorithm without a registered name is no error. The caller gets "Unknown" as its name and
  // can still ask for the dotted number.
  EXPECT_EQ(taken(CRL_CTX_get_signature_algorithm(ctx.get(), 1)), "Unknown");
  EXPECT_EQ(taken(CRL_CTX_get_signature_algorithm(ctx.get(), 0)), "1.2.643.7.1.1.3.127");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CrlContext, ReadingNeedsASourceThatHoldsACrl) {
  const Owned<CRL_CTX> ctx{CRL_CTX_new()};
  EXPECT_EQ(CRL_CTX_get_version(ctx.get()), -1);
  int length = 0;
  EXPECT_EQ(CRL_CTX_get_issuer_ex(ctx.get(), nullptr, &length, 0), 0);
  EXPECT_EQ(CRL_CTX_get_this_update_ex(ctx.get(), nullptr, &length, 0), 0);
  // Each of the three getters above leaves the same pair of entries, CRL_CTX_get_version among
  // them, although its -1 already tells of the failure.
  EXPECT_EQ(
      take_errors(),
      (Errors{{66, 345, 12}, {66, 345, 66}, {66, 345, 12}, {66, 345, 66}, {66, 345, 12}, {66, 345, 66}}));

  EXPECT_EQ(CRL_CTX_read(ctx.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 345, 12}, {66, 345, 66}}));

  const std::string garbage = "no list here";
  ASSERT_EQ(CRL_CTX_set_buffer(ctx.get(), garbage.data(), std::ssize(garbage)), 1);
  EXPECT_EQ(CRL_CTX_read(ctx.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 153, 66}, {66, 345, 66}, {66, 345, 66}}));
  EXPECT_EQ(CRL_CTX_get_crl(ctx.get()), nullptr);

  // A read that fails drops the CRL read before.
  const Bytes der = sample_bytes(sample::rfc9215_d2, "crl");
  const Owned<CRL_CTX> read = context_of(der);
  // The path takes the place of the bytes that were read, so the next read cannot fall back on
  // them.
  ASSERT_EQ(CRL_CTX_set_path(read.get(), "/nonexistent/list.crl"), 1);
  EXPECT_EQ(CRL_CTX_read(read.get()), 0);
  EXPECT_EQ(CRL_CTX_get_crl(read.get()), nullptr);
  take_errors();
}

TEST(CrlContext, EachSourceReplacesTheOther) {
  const Owned<CRL_CTX> ctx{CRL_CTX_new()};
  // These bytes are no CRL, which does not matter because nothing is read here; only the stored
  // sources are looked at.
  const uint8_t bytes[] = {0x30, 0x00};
  ASSERT_EQ(CRL_CTX_set_buffer(ctx.get(), bytes, 2), 1);
  ASSERT_EQ(CRL_CTX_set_path(ctx.get(), "list.crl"), 1);
  EXPECT_FALSE(ctx->buffer);
  EXPECT_EQ(ctx->path->text(), "list.crl");
  // Null bytes are accepted even with a length of 2. They clear the path as well, so the context
  // is left without any source.
  ASSERT_EQ(CRL_CTX_set_buffer(ctx.get(), nullptr, 2), 1);
  EXPECT_FALSE(ctx->buffer);
  EXPECT_FALSE(ctx->path);
  EXPECT_EQ(CRL_CTX_set_path(nullptr, "list.crl"), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 345, 12}}));
  EXPECT_EQ(CRL_CTX_get_crl(nullptr), nullptr);
}

TEST(DirectoryContext, KeepsHostAndPort) {
  const Owned<LDAP_CTX> ctx{LDAP_CTX_new()};
  EXPECT_EQ(ctx->port, 0);
  EXPECT_EQ(LDAP_CTX_set_host(ctx.get(), "ldap.example", 389), 1);
  // A port of 0 means leaving the port as it is, so 389 stays while the host changes.
  EXPECT_EQ(LDAP_CTX_set_host(ctx.get(), "ldap2.example", 0), 1);
  EXPECT_EQ(ctx->host->text(), "ldap2.example");
  EXPECT_EQ(ctx->port, 389);
  // A null host is not skipped in that way: it removes the stored host, and the port is still
  // taken.
  EXPECT_EQ(LDAP_CTX_set_host(ctx.get(), nullptr, 636), 1);
  EXPECT_FALSE(ctx->host);
  EXPECT_EQ(ctx->port, 636);
  EXPECT_EQ(LDAP_CTX_set_host(nullptr, "ldap.example", 389), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 356, 12}}));
}

}  // namespace
}  // namespace tarnwell
