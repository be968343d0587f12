// Certificates on SoftHSM, with pkcs11-tool and GnuTLS's p11tool as the other parties. Only p11tool shows
// the category, and only that of authorities.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "keystore/token/module.h"
#include "pki/objects/certificate_token.h"
#include "pki/objects/samples.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/softhsm.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

class SoftHsmCertificates : public testing::Test {
 protected:
  static std::string hex_id(std::string_view id) { return to_hex(bytes_of(id)); }

  Bytes tool_reads(std::string_view id) const {
    const std::string value = hsm.tool("--read-object --type cert --id " + hex_id(id));
    return {value.begin(), value.end()};
  }

  /// What p11tool says of each certificate, by its id in hexadecimal: whether it is marked as an authority.
  static std::map<std::string, bool> p11tool_lists() {
    const std::string text = p11tool("--list-all-certs " + token_url);
    std::map<std::string, bool> marks;
    const std::regex object{"\tFlags: ([^\n]*)\n\tID: ([0-9a-f:]+)|\tID: ([0-9a-f:]+)"};
    for (std::sregex_iterator at{text.begin(), text.end(), object}, end; at != end; ++at) {
      std::string id = (*at)[2].matched ? (*at)[2].str() : (*at)[3].str();
      std::erase(id, ':');
      marks[id] = (*at)[1].str().find("CKA_CERTIFICATE_CATEGORY=CA") != std::string::npos;
    }
    return marks;
  }

  /// Like `SoftHsm::tool`, it unloads SoftHSM first.
  static std::string p11tool(const std::string& options) {
    PKCS11_MODULE_list_free();
    return output_of(std::string{"GNUTLS_PIN="} + SoftHsm::user_pin +
                     " p11tool --provider /usr/lib/softhsm/libsofthsm2.so --login " + options);
  }

  static int write(ByteView der, const std::string& id, int category) {
    const Owned<CERT_CTX> ctx{CERT_CTX_new()};
    if (!CERT_CTX_set_buffer(ctx.get(), der.data(), std::ssize(der)) || !CERT_CTX_read(ctx.get())) return 0;
    return CERT_CTX_set_path(ctx.get(), SoftHsm::path_of(id).c_str()) &&
           CERT_CTX_set_category(ctx.get(), category) && CERT_CTX_write(ctx.get(), Format::der);
  }

  /// The DER that the library reads, and the category of a context that had 3.
  static std::pair<Bytes, int> read(const std::string& id) {
    const Owned<CERT_CTX> ctx{CERT_CTX_new()};
    ctx->category = 3;
    if (!CERT_CTX_set_path(ctx.get(), SoftHsm::path_of(id).c_str()) || !CERT_CTX_read(ctx.get())) return {};
    const Owned<BUFFER> der{CERT_get(ctx->certificate.get(), Format::der)};
    return {Bytes{der->bytes().begin(), der->bytes().end()}, ctx->category};
  }

  static inline const std::string token_url = "'pkcs11:token=Test%20token'";

  SoftHsm hsm;
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  const ScratchDirectory scratch;
  const Bytes d2 = sample_bytes(sample::rfc9215_d2, "certificate");
  const Bytes rfc4491 = sample_bytes(sample::rfc4491_2001, "certificate");
};

TEST_F(SoftHsmCertificates, ToolsReadWhatTheLibraryStores) {
  const struct {
    std::string id;
    int category;
    const Bytes& der;
  } stored[] = {
      {"корни\\Минцифры", 2, d2},
      {"пользователь", 1, rfc4491},
      {"без категории", 0, d2},
  };
  for (const auto& [id, category, der] : stored) ASSERT_EQ(write(der, id, category), 1) << id;
  EXPECT_EQ(take_errors(), Errors{});

  for (const auto& [id, category, der] : stored) EXPECT_EQ(tool_reads(id), der) << id;
  const std::string listed = hsm.tool("--list-objects --type cert");
  const std::regex label{"\n  label: +Certificate\n"};
  EXPECT_EQ(std::distance(std::sregex_iterator{listed.begin(), listed.end(), label}, {}), 3);
  EXPECT_EQ(p11tool_lists(), (std::map<std::string, bool>{{hex_id("корни\\Минцифры"), true},
                                                          {hex_id("пользователь"), false},
                                                          {hex_id("без категории"), false}}));

  // A second write under an id leaves one certificate there, the new one.
  ASSERT_EQ(write(rfc4491, "корни\\Минцифры", 1), 1);
  EXPECT_EQ(tool_reads("корни\\Минцифры"), rfc4491);
  EXPECT_EQ(p11tool_lists().size(), 3U);
  EXPECT_FALSE(p11tool_lists().at(hex_id("корни\\Минцифры")));
}

TEST_F(SoftHsmCertificates, LibraryReadsWhatToolsStore) {
  hsm.tool("--write-object /dev/stdin --type cert --label tool --id " + hex_id("от утилиты"), d2);
  p11tool("--write --mark-ca --label p11tool --id " + hex_id("центр") + " --load-certificate " +
          scratch.write("ca.pem", pem_of(rfc4491, "CERTIFICATE")) + ' ' + token_url);

  // SoftHSM shows 0 for the category that pkcs11-tool did not give, and that is none.
  EXPECT_EQ(read("от утилиты"), std::pair(d2, 3));
  EXPECT_EQ(read("центр"), std::pair(rfc4491, 2));
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
