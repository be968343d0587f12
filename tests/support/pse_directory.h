// PSEs on the disk, in both layouts.
#pragma once

#include <map>
#include <set>
#include <string>

#include "keystore/pse/context.h"

namespace tarnwell {

/// A context that has its path and nothing else.
Owned<PSE_CTX> context_at(const std::string& directory);

/// Generates a PSE, writes it and returns it as a read gives it. A generator runs afterwards;
/// `PSE_rand_close` makes the next open the first of the process. Throws on failure.
Owned<PSE> make_pse_at(const std::string& directory, SboxId sbox_id = SboxId::cryptopro_a,
                       int shares = most_shares);

/// Null on failure.
Owned<PSE> open_pse_at(const std::string& directory);

/// Lays a PSE out by hand in the older way, with fixed keys and the CryptoPro B S-box, and returns its
/// signature key, big-endian. Needs no generator.
Bytes make_old_pse_at(const std::string& directory);

/// The content of every file in and below a directory, by relative path.
using Files = std::map<std::string, std::string>;
Files files_in(const std::string& directory);

/// The permission bits that those files have, each combination once.
std::set<int> modes_in(const std::string& directory);

/// Makes these, with mode 0600, the only files there.
void restore_files(const std::string& directory, const Files& files);

}  // namespace tarnwell
