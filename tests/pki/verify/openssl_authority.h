// Certificates and CRLs issued by the openssl command with its gost engine, with whatever extensions a test
// needs, so that paths that should not verify can be made on purpose.
#pragma once

#include <map>
#include <string>

#include "frame/base/bytes.h"
#include "support/scratch.h"

namespace tarnwell {

/// GOST R 34.10-2012 keys of 256 bits on parameter set A, signed with GOST R 34.11-2012. Certificates are
/// valid from 2020-01-01 to 2040-01-01, CRLs until 2034-01-01; all are DER.
class OpensslAuthority {
 public:
  OpensslAuthority();

  /// Issues the certificate `name` for `subject` ("/CN=..."), signed by the certificate `issuer` issued
  /// before, or self-signed when `issuer` is empty, with the extensions given as configuration lines and the
  /// hexadecimal serial. The key is a new one, or that of the certificate `same_key_as`.
  Bytes issue(const std::string& name, const std::string& subject, const std::string& issuer,
              const std::string& extensions, const std::string& serial, const std::string& same_key_as = "");

  /// Lists the certificate `name` in the list of revocations `list`, which the CRLs of `issuer` may draw on.
  void revoke(const std::string& list, const std::string& issuer, const std::string& name);

  /// A CRL of `issuer` listing what `list` holds, with the extensions given as configuration lines, issued
  /// at `this_update` ("YYYYMMDDhhmmssZ").
  Bytes crl(const std::string& issuer, const std::string& list, const std::string& extensions,
            const std::string& this_update = "20240101000000Z");

 private:
  /// Runs the openssl command in the directory, with the configuration and the list of revocations.
  std::string openssl(const std::string& arguments, const std::string& list, const std::string& extensions);
  std::string signing(const std::string& issuer) const;

  ScratchDirectory scratch_;
  std::map<std::string, std::string> keys_;  ///< The key file of each certificate.
};

}  // namespace tarnwell
