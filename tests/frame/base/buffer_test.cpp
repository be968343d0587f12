/*
 * Exercises the byte containers: BUFFER, which keeps a zero after its content, the BUFFER_MEM
 * queue, and a stack of buffers. The tests follow content through growth, moves, shrinking and
 * failed calls, and look at the memory left behind. Raw pointers that carry ownership are wrapped
 * in Owned at once, so pay attention to which calls hand out an object and which return one that
 * already has an owner.
 */
#include "frame/base/buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "frame/base/byte_queue.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

using namespace std::string_view_literals;

/// The content with the byte that follows it.
std::string_view terminated(const BUFFER& buffer) { return {buffer.c_str(), buffer.bytes().size() + 1}; }

TEST(Buffer, IsFilledFromBytesTextOrNothing) {
  // The temporary owner lives until the whole comparison is done, so the view into its bytes stays
  // valid. An explicit length keeps the zero inside the content.
  EXPECT_EQ(terminated(*Owned<BUFFER>{BUFFER_fill("a\0c", 3)}), "a\0c\0"sv);
  EXPECT_EQ(terminated(*Owned<BUFFER>{BUFFER_fill("abc", -1)}), "abc\0"sv);
  // Null with a length gives that many zero bytes, here two, and the terminator makes three. Null
  // with -1 fails, as there is no text to measure.
  EXPECT_EQ(terminated(*Owned<BUFFER>{BUFFER_fill(nullptr, 2)}), "\0\0\0"sv);
  EXPECT_EQ(terminated(*Owned<BUFFER>{BUFFER_fill("", 0)}), "\0"sv);
  EXPECT_EQ(to_hex(Owned<BUFFER> { BUFFER_long2buffer(16909060) } -> bytes()), "01020304");

  EXPECT_EQ(BUFFER_fill(nullptr, -1), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{7, 104, 66}}));
}

TEST(Buffer, AppendsEvenItsOwnBytesAndStaysTerminated) {
  const Owned<BUFFER> buffer{BUFFER_new()};
  EXPECT_EQ(BUFFER_write(buffer.get(), "abc", -1), 3);
  // The source lies inside the buffer that is growing, so it must survive a move of the room:
  // "abc" and its own "bc" make "abcbc".
  EXPECT_EQ(BUFFER_write(buffer.get(), buffer->data + 1, 2), 2);
  EXPECT_EQ(terminated(*buffer), "abcbc\0"sv);
  buffer->resize(2);
  EXPECT_EQ(terminated(*buffer), "ab\0"sv);

  EXPECT_EQ(BUFFER_write(buffer.get(), "x", 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{7, 104, 66}}));
  // 2 + (INT_MAX - 1) does not fit in an int. The call has to fail before it reads the source,
  // which is far shorter than the length claims.
  EXPECT_EQ(BUFFER_write(buffer.get(), "x", INT_MAX - 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{7, 104, 33}, {7, 104, 66}}));
  EXPECT_EQ(buffer->text(), "ab");

  BUFFER_clean(buffer.get());
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(buffer->length, 0);
}

TEST(Buffer, KeepsItsContentWhileItsRoomGrowsAndMoves) {
  // Pieces of 64 KiB, as messages arrive, past the size from which the room is mapped and moved by pages.
  const Owned<BUFFER> buffer{BUFFER_new()};
  Bytes expected;
  // Each piece is filled with its own number, so lost or shifted bytes show up. The odd sizes,
  // 65537 and up, keep the joins off page boundaries, and 48 pieces pass 3 MiB before the counter
  // could wrap.
  for (uint8_t piece = 1; expected.size() < 3 << 20; ++piece) {
    const Bytes bytes((1 << 16) + piece, piece);
    buffer->append(bytes);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // Its own bytes too, when taking them makes the room move.
  buffer->append(buffer->bytes());
  expected.insert(expected.end(), expected.begin(), expected.end());
  EXPECT_TRUE(std::ranges::equal(buffer->bytes(), expected));
  EXPECT_EQ(buffer->data[buffer->length], 0);

  // Shrinking and growing again must show zeros, not the two old 01 bytes.
  buffer->resize(3);
  buffer->resize(5);
  EXPECT_EQ(to_hex(buffer->bytes()), "0101010000");
}

TEST(Buffer, CatConsumesBothOrReturnsTheOnlyOne) {
  const Owned<BUFFER> joined{BUFFER_cat(BUFFER_fill("ab", -1), BUFFER_fill("cd", -1))};
  EXPECT_EQ(terminated(*joined), "abcd\0"sv);
  // With one side null the other comes back as the same object, which joined still owns; a second
  // Owned around the result would delete it twice.
  EXPECT_EQ(BUFFER_cat(joined.get(), nullptr), joined.get());
  EXPECT_EQ(BUFFER_cat(nullptr, joined.get()), joined.get());
}

TEST(Buffer, ComparesLengthsFirstThenUnsignedBytes) {
  // Different lengths return their difference, 1 - 4 = -3 for "z" and "abcd", whatever the bytes
  // are. With equal lengths, 80 sorts after 01, which a signed comparison would turn round.
  const struct {
    std::string_view a, b;
    int order;
  } cases[] = {{"ab", "ab", 0}, {"", "", 0}, {"z", "abcd", -3}, {"ab", "az", -1}, {"\x80", "\x01", 1}};
  for (const auto& [a, b, order] : cases) {
    EXPECT_EQ(BUFFER_cmp(make_buffer(bytes_of(a)).get(), make_buffer(bytes_of(b)).get()), order) << a << b;
  }
  // A buffer without data differs even from itself, unlike two empty ones made from "".
  const BUFFER no_data;
  EXPECT_EQ(BUFFER_cmp(&no_data, &no_data), -1);
}

TEST(ByteQueue, HandsOutWholeRequestsInOrder) {
  const Owned<BUFFER_MEM> queue{BUFFER_MEM_new()};
  std::string taken(3, '.');
  EXPECT_EQ(BUFFER_MEM_write(queue.get(), "ab", 2), 2);
  EXPECT_EQ(BUFFER_MEM_read(queue.get(), taken.data(), 1), 1);
  EXPECT_EQ(BUFFER_MEM_write(queue.get(), "cde", 3), 3);
  // "a" has gone and "bcde" is waiting, so "e" is left for the checks below.
  EXPECT_EQ(BUFFER_MEM_read(queue.get(), taken.data(), 3), 3);
  EXPECT_EQ(taken, "bcd");

  // A request for more than is there takes nothing: the one byte is still queued after all four
  // refusals.
  EXPECT_EQ(BUFFER_MEM_read(queue.get(), taken.data(), 2), 0);
  EXPECT_EQ(BUFFER_MEM_read(queue.get(), taken.data(), -1), 0);
  EXPECT_EQ(BUFFER_MEM_write(queue.get(), "x", -1), 0);
  EXPECT_EQ(BUFFER_MEM_write(queue.get(), "x", INT_MAX), 0);
  EXPECT_EQ(take_errors(), (Errors{{7, 100, 12}, {7, 100, 12}, {7, 100, 12}, {7, 100, 33}}));
  EXPECT_EQ(BUFFER_MEM_get_length(queue.get()), 1);

  EXPECT_EQ(BUFFER_MEM_reset(queue.get()), 1);
  EXPECT_EQ(BUFFER_MEM_get_length(queue.get()), 0);
}

/// Looks into memory that may have been freed, past the words that an allocator keeps there.
[[gnu::no_sanitize("address", "thread")]] bool still_holds(const volatile uint8_t* memory, uint8_t byte) {
  return memory[100] == byte;
}

TEST(Buffer, AndQueueWipeTheMemoryThatTheyLeave) {
  const Bytes secret(200, 0x5E);
  const Bytes more(2000);

  Owned<BUFFER> buffer = make_buffer(secret);
  const uint8_t* place = buffer->data;
  // Shows that the probe does find the secret before the move; without this the later checks could
  // pass for nothing.
  ASSERT_TRUE(still_holds(place, secret[0]));
  BUFFER_write(buffer.get(), more.data(), more.size());
  EXPECT_FALSE(still_holds(place, secret[0]));
  place = buffer->data;
  buffer.reset();
  EXPECT_FALSE(still_holds(place, secret[0]));

  const Owned<BUFFER_MEM> queue{BUFFER_MEM_new()};
  BUFFER_MEM_write(queue.get(), secret.data(), secret.size());
  place = queue->data.data();
  BUFFER_MEM_write(queue.get(), more.data(), more.size());
  EXPECT_FALSE(still_holds(place, secret[0]));
  // The write moved the storage and carried the secret along at the front, so the address must be
  // fetched again before the reset is checked.
  place = queue->data.data();
  BUFFER_MEM_reset(queue.get());
  EXPECT_FALSE(still_holds(place, secret[0]));
}

TEST(Stack, KeepsOrderUntilAComparisonSortsIt) {
  const Owned<Stack<BUFFER>> stack{sk_BUFFER_new_null()};
  const auto contents = [&] {
    std::string all;
    for (const BUFFER* item : *stack) all += item->text();
    return all;
  };
  sk_BUFFER_push(stack.get(), BUFFER_fill("a", 1));
  sk_BUFFER_unshift(stack.get(), BUFFER_fill("d", 1));
  sk_BUFFER_insert(stack.get(), BUFFER_fill("c", 1), 1);
  // A position past the end appends, and the result is the new count. The order grows as a, da,
  // dca, dcab.
  EXPECT_EQ(sk_BUFFER_insert(stack.get(), BUFFER_fill("b", 1), 99), 4);
  EXPECT_EQ(contents(), "dcab");
  EXPECT_EQ(sk_BUFFER_value(stack.get(), 4), nullptr);

  const Owned<BUFFER> wanted{BUFFER_fill("c", 1)};
  // Without a comparison function only the same pointer matches, so an equal "c" is not found.
  EXPECT_EQ(sk_BUFFER_find(stack.get(), wanted.get()), -1);
  sk_BUFFER_set_cmp_func(stack.get(), [](auto* a, auto* b) { return BUFFER_cmp(*a, *b); });
  // With one set, the search sorts the stack to abcd first, which puts "c" at 2 and changes what
  // shift and pop return next.
  EXPECT_EQ(sk_BUFFER_find(stack.get(), wanted.get()), 2);

  EXPECT_EQ(
      Owned<BUFFER> { sk_BUFFER_shift(stack.get()) } -> text(), "a");
  EXPECT_EQ(
      Owned<BUFFER> { sk_BUFFER_pop(stack.get()) } -> text(), "d");
  // Deletion goes by address even now, so an equal buffer removes nothing.
  EXPECT_EQ(sk_BUFFER_delete_ptr(stack.get(), wanted.get()), nullptr);
  EXPECT_EQ(contents(), "bc");
  EXPECT_EQ(sk_BUFFER_num(nullptr), 0);
}

}  // namespace
}  // namespace tarnwell
