// The benchmark's harness. Each file beside it is a topic and lists its rows:
//
//     const Topic hashes{[] {
//       return Rows{{"Streebog", call_size, our_streebog, {{"nettle", nettle_streebog}}, 1.05}};
//     }};
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwell::bench {

/// The bytes that one call is given in the rows that measure throughput.
inline constexpr int call_size = 16 * 1024;

/// In place of a size: the row counts operations a second.
inline constexpr int operations = 0;

/// What is timed, over and over.
using Operation = std::function<void()>;

/// Makes keys, contexts and buffers, and returns the operation that uses them. It is not timed, and is
/// called once for each thread.
using Setup = std::function<Operation()>;

struct Peer {
  std::string name;
  Setup setup;
};

struct Row {
  std::string work;
  int bytes;  ///< Those of one operation, or `operations`.
  Setup ours;
  std::vector<Peer> peers;
  double target;    ///< The ratio to the best peer that must be reached; 0 for none.
  int threads = 1;  ///< Ours; a peer always has one.
  /// The memory that one operation of ours holds at its peak, in copies of its `bytes`; none when empty.
  std::function<double()> copies = {};
  double most_copies = 0;  ///< The row misses its target when `copies` gives more.
};
using Rows = std::vector<Row>;

/// Our operations a second on eight threads, against the same on one.
Row on_eight_threads(const std::string& work, const Setup& ours, double target);

/// Enters a topic's rows in the table. They are asked for once the library has been started.
struct Topic {
  explicit Topic(Rows (*rows)());
};

/// Ends the run unless the call succeeded: a call that fails is quick, and would look good in the table.
void require(bool succeeded, const char* file = __builtin_FILE(), int line = __builtin_LINE());

/// Bytes without a pattern, for keys and messages.
std::vector<uint8_t> sample_bytes(size_t length);

}  // namespace tarnwell::bench
