// libcrypto's CMS with the gost engine, in this process, as `openssl cms` runs it: the peer of our secure
// messages. Its content goes through BIOs in the pieces ours is given, and every operation checks what it
// made or read, so that a failing call cannot look fast.
#pragma once

#include <cstddef>
#include <memory>

#include "bench.h"
#include "engine_pki.h"

namespace tarnwell::bench {

/// The pieces in which both sides are given a message or its content.
inline constexpr size_t message_piece = 64 * 1024;

using Content = std::shared_ptr<const Encoded>;

/// Signs the content with the end certificate's key (GOST R 34.10-2012, 256 bits), attached or detached:
/// `CMS_sign` with CMS_STREAM and CMS_PARTIAL, and the content written into `BIO_new_CMS`.
Peer engine_signing(const EnginePath& path, const Content& content, bool detached);

/// Reads an attached signedData and verifies it, with its signer's path to the root: `CMS_verify`.
Peer engine_verifying(const EnginePath& path, const Content& message, size_t content_size);

/// Envelopes the content for the end certificate under GOST 28147-89 (RFC 4490): `CMS_encrypt`, streamed.
Peer engine_enveloping(const EnginePath& path, const Content& content);

/// Reads an envelopedData for the end certificate and opens it with its key: `CMS_decrypt`.
Peer engine_opening(const EnginePath& path, const Content& message, size_t content_size);

}  // namespace tarnwell::bench
