// What every fuzz target shares. A target defines LLVMFuzzerTestOneInput, opens it with a `Round` and
// hands the bytes to one reader of outside input; libFuzzer or the replay driver calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarnwell::fuzz {

using Input = std::span<const std::uint8_t>;

/// One input's run: the library is started once per process, and every entry that the input left on the
/// error queues is cleared at the end, so that a long run measures the reader and not the queue.
class Round {
 public:
  Round();
  ~Round();
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;
};

/// The first byte chooses among a target's readers or flags; the rest is the reader's input.
struct Selected {
  std::uint8_t selector;
  Input rest;
};
/// An empty input selects 0 and leaves nothing.
Selected select_first(Input input);

/// A directory of this process's own for the files that a target writes, made on first use under $TMPDIR
/// (else /tmp) and removed with all in it when the process exits.
const std::string& scratch_directory();

}  // namespace tarnwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
