/*
 * Runs GOST 28147-89 over an input in one call or in random pieces, so that tests can compare the
 * two results. Both ways start from a context made by `keyed_context`, go through `update` and end
 * in `finish`, which swaps the output for the MAC in MAC mode. Any library call that fails throws
 * through `require`, so a broken step cannot pass for a wrong answer.
 */
#include "support/gost28147.h"

#include <algorithm>
#include <stdexcept>

#include "gost/cipher/goste_mac.h"

namespace tarnwell {
namespace {

void require(bool succeeded, const std::string& what) {
  if (!succeeded) throw std::runtime_error{what + " failed"};
}

GosteMode mode_of(const GOSTE& context) { return context.mode & GosteMode::mode_byte; }

void update(GOSTE& context, const uint8_t* in, uint8_t* out, size_t size) {
  const int length = static_cast<int>(size);
  require(GOSTE_update(&context, in, out, length) == length, "GOSTE_update");
}

Bytes finish(GOSTE& context, Bytes output) {
  if (mode_of(context) != GosteMode::mac) return output;
  output.resize(goste_mac_size);
  require(GOSTE_mac_final(&context, output.data(), goste_mac_bits) == goste_mac_size, "GOSTE_mac_final");
  return output;
}

// Pieces starting strictly between 1024 and 2048 are dropped, and the one at 1024 is stretched
// over the gap. Starts at 1024, 1300, 1900 and 2048 become 1024 and 2048, the first now 1024 bytes
// long. `find` must meet a piece at 1024, hence the minimum input length.
std::vector<Piece> pieces_of(size_t length, size_t unit, TestRandom& random) {
  std::vector<Piece> pieces = random.split(length, unit, {1024, 2048});
  std::erase_if(pieces, [](Piece piece) { return piece.offset > 1024 && piece.offset < 2048; });
  std::ranges::find(pieces, 1024, &Piece::offset)->length = 1024;
  return pieces;
}

}  // namespace

Bytes published_sbox(const std::string& name) {
  for (const KnownAnswer& set : known_answers("gost28147.txt", "sbox")) {
    if (set.text("sbox") == name || set.text("name") == name) return set.bytes("packed_low_first");
  }
  throw std::runtime_error{"no S-box " + name};
}

GOSTE keyed_context(GosteMode mode, int direction, ByteView key, ByteView iv, ByteView sbox) {
  GOSTE context;
  require(GOSTE_init_with_sbox(&context, mode, direction, key.data(), iv.data(), sbox.data()), "GOSTE_init");
  return context;
}

// The context is taken by value, so the caller's copy does not advance and can serve for another
// run from the same state.
Bytes run_whole(GOSTE context, ByteView input) {
  Bytes output(input.size());
  if (!input.empty()) update(context, input.data(), output.data(), input.size());
  return finish(context, output);
}

Bytes run_in_pieces(const GOSTE& context, ByteView input, TestRandom& random) {
  // ECB and CBC are cut only at block boundaries; the other modes may be cut at any byte.
  const bool whole_blocks = mode_of(context) == GosteMode::ecb || mode_of(context) == GosteMode::cbc;
  Owned<GOSTE> current{new GOSTE{context}};
  Bytes output(input.size());
  int done = 0;
  for (const auto [offset, length] : pieces_of(input.size(), whole_blocks ? goste_block_size : 1, random)) {
    uint8_t* out = &output[offset];
    if (random.below(2) == 0) {
      update(*current, &input[offset], out, length);
    } else {
      // For the in-place case the input is first copied to its place in `output`, since `input` is
      // read-only. The output pointer is then either that same address or null.
      std::copy_n(&input[offset], length, out);
      update(*current, out, random.below(2) == 0 ? out : nullptr, length);
    }
    // The clone is made before `reset` frees the context it is copied from. The check below then
    // catches a null clone before the next piece uses it.
    if (++done == 3) current.reset(GOSTE_clone(current.get()));
    require(current != nullptr, "GOSTE_clone");
  }
  return finish(*current, output);
}

std::string meshed_content() {
  std::string text;
  for (int line = 0; text.size() < 3000; ++line)
    text += "Line " + std::to_string(line) + " of the envelope.\n";
  // The loop stops at 3000 bytes or more, so the cut always yields 2999, which is 374 blocks of 8
  // and 7 bytes over.
  return text.substr(0, 2999);
}

}  // namespace tarnwell
