/*
 * Counts destructor calls to show that a shared record dies once, with its last holder.
 */
#include "frame/base/shared.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarnwell {
namespace {

struct Record {
  ~Record() { ++*deletions; }

  int* deletions;
  ReferenceCount references{};
};

}  // namespace

TARNWELL_OWNED(Record, drop_reference);

namespace {

TEST(Shared, TheLastHolderDeletesTheRecord) {
  int deletions = 0;
  Shared<Record> first{new Record{&deletions}};
  // The new reference exists before the old one is dropped, so the record survives.
  first = share(first.get());
  Shared<Record> second = first;
  EXPECT_EQ(second->references.value(), 2);

  first = nullptr;
  EXPECT_EQ(deletions, 0);
  second = Owned<Record>{};
  EXPECT_EQ(deletions, 1);
  EXPECT_FALSE(share<Record>(nullptr));
}

TEST(Shared, ThreadsCountWithoutALock) {
  int deletions = 0;
  {
    std::vector<std::jthread> threads;
    // Declared after the threads, this holder goes first; the threads then join, so deletions is
    // read when they are done.
    const Shared<Record> record{new Record{&deletions}};
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([record] {
        for (int round = 0; round < 10000; ++round) share(record.get());
      });
    }
  }
  EXPECT_EQ(deletions, 1);
}

}  // namespace
}  // namespace tarnwell
