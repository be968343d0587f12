#include "bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <numeric>
#include <random>
#include <thread>

#include "frame/start/start.h"

namespace tarnwell::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Contenders take turns in short slices and each keeps its best one, so that other load on the machine
// does not favour any of them.
constexpr int rounds = 15;
constexpr auto slice = std::chrono::milliseconds{30};

std::vector<Rows (*)()>& topics() {
  static std::vector<Rows (*)()> all;
  return all;
}

/// Operations a second over one slice. The batches grow, so that reading the clock costs next to nothing.
double rate_of(const Operation& operation) {
  const auto start = Clock::now();
  for (long done = 0;;) {
    const long batch = done / 8 + 1;
    for (long i = 0; i < batch; ++i) operation();
    done += batch;
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    if (elapsed >= slice) return static_cast<double>(done) / elapsed.count();
  }
}

/// Each thread sets itself up, as it would in an application, and then all start together.
double rate_on_threads(const Setup& setup, int count) {
  std::vector<double> rates(count);
  std::latch ready{count};
  std::vector<std::thread> threads;
  for (double& rate : rates) {
    threads.emplace_back([&] {
      const Operation operation = setup();
      ready.arrive_and_wait();
      rate = rate_of(operation);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return std::accumulate(rates.begin(), rates.end(), 0.0);
}

struct Contender {
  Contender(std::string its_name, const Setup& setup, int threads) : name{std::move(its_name)} {
    if (threads == 1) {
      run_slice = [operation = setup()] { return rate_of(operation); };
    } else {
      run_slice = [=] { return rate_on_threads(setup, threads); };
    }
  }

  std::string name;
  std::function<double()> run_slice;
  double rate = 0;
};

/// Measures and prints the row. False when it misses its target.
bool run(const Row& row) {
  std::vector<Contender> contenders{{"ours", row.ours, row.threads}};
  for (const Peer& peer : row.peers) contenders.emplace_back(peer.name, peer.setup, 1);
  for (int round = 0; round < rounds; ++round) {
    for (Contender& contender : contenders) contender.rate = std::max(contender.rate, contender.run_slice());
  }

  const Contender& ours = contenders.front();
  const double scale = row.bytes == operations ? 1 : row.bytes / 1e6;
  std::printf("%-48s %-5s %10.0f", row.work.c_str(), row.bytes == operations ? "op/s" : "MB/s",
              ours.rate * scale);

  bool met = true;
  if (!row.peers.empty()) {
    const Contender& best = *std::ranges::max_element(contenders.begin() + 1, contenders.end(), {},  //
                                                      &Contender::rate);
    const double ratio = ours.rate / best.rate;
    met = ratio >= row.target;
    std::printf("  %-10s %10.0f %7.2f", best.name.c_str(), best.rate * scale, ratio);
    if (row.target > 0) std::printf(" %7.2f  %s", row.target, met ? "met" : "MISSED");
  }
  if (row.copies) {
    const double held = row.copies();
    const bool within = held <= row.most_copies;
    std::printf("  %5.2f copies, at most %.2f  %s", held, row.most_copies, within ? "met" : "MISSED");
    met = met && within;
  }
  std::printf("\n");
  std::fflush(stdout);
  return met;
}

/// Runs the rows whose work contains `filter`, and returns how many of them missed their target.
int run_all(const std::string& filter) {
  std::printf("%-48s %-5s %10s  %-21s %7s %7s\n", "work", "unit", "ours", "best peer", "ratio", "target");
  int missed = 0;
  for (const auto rows_of_topic : topics()) {
    for (const Row& row : rows_of_topic()) {
      if (row.work.find(filter) != std::string::npos && !run(row)) ++missed;
    }
  }
  return missed;
}

}  // namespace

Row on_eight_threads(const std::string& work, const Setup& ours, double target) {
  return {work + ", 8 threads", operations, ours, {{"1 thread", ours}}, target, 8};
}

Topic::Topic(Rows (*rows)()) { topics().push_back(rows); }

void require(bool succeeded, const char* file, int line) {
  if (succeeded) return;
  std::fprintf(stderr, "%s:%d: the call failed\n", file, line);
  std::_Exit(2);
}

std::vector<uint8_t> sample_bytes(size_t length) {
  std::vector<uint8_t> bytes(length);
  std::ranges::generate(bytes, std::mt19937{});
  return bytes;
}

}  // namespace tarnwell::bench

int main(int argc, char** argv) {
  tarnwell::CADB_init();
  const int missed = tarnwell::bench::run_all(argc > 1 ? argv[1] : "");
  tarnwell::CADB_close();
  return missed == 0 ? 0 : 1;
}
