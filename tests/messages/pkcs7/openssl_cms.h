// Signers and messages that the openssl command makes, with the gost engine for GOST ones.
#pragma once

#include <map>
#include <span>
#include <string>
#include <utility>

#include "support/scratch.h"

namespace tarnwell {

/// `rsa.key` and a self-signed `rsa.pem` for CN=Tarnwell, valid for two days, in `d`.
inline void make_rsa_signer(const ScratchDirectory& d) {
  output_of("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d / "rsa.key" + " -out " + d / "rsa.pem" +
            " -subj /CN=Tarnwell -days 2 2>/dev/null");
}

/// A self-signed `gost.pem` for CN=Tarnwell over the key in `gost.key`, signed with GOST R 34.11-2012 256.
inline void make_gost_certificate(const ScratchDirectory& d) {
  output_of("openssl req -engine gost -x509 -key " + d / "gost.key" + " -md_gost12_256 -new -out " +
            d / "gost.pem" + " -subj /CN=Tarnwell -days 2 2>/dev/null");
}

/// What `openssl cms -in data <command>` writes for each named command, over the file `data` in `d`. A
/// command ends with its certificate files.
inline std::map<std::string, std::string> cms_outputs(
    const ScratchDirectory& d, std::span<const std::pair<std::string, std::string>> commands) {
  std::map<std::string, std::string> outputs;
  for (const auto& [name, command] : commands) {
    outputs[name] = output_of("openssl cms -in " + d / "data" + " " + command + " 2>/dev/null");
  }
  return outputs;
}

}  // namespace tarnwell
