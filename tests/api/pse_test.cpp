/*
 * Checks PSE handles and the random generator through the C interface: a PSE is generated,
 * written, read back from its files or from parts in memory, and opened with a password. The path,
 * password and callbacks are set on a handle first, and a generate, read or write then uses them.
 * The generator and the installed gathering routine belong to the process and not to a handle, so
 * the order of steps matters: a generator that already runs changes what a later start does.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "api/tarn.h"
#include "keystore/pse/context.h"
#include "keystore/random/pse_rand.h"
#include "support/errors.h"
#include "support/gathering.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

Owned<PSE_CTX> pse_at(const std::string& directory) {
  Owned<PSE_CTX> pse{TARN_PSENew()};
  EXPECT_EQ(TARN_PSESetPath(pse.get(), directory.c_str()), 1);
  return pse;
}

using Getter = int (*)(PSE_CTX*, uint8_t*, int*);

/// A part as the handle gives it; empty on failure.
Bytes part_of(PSE_CTX* pse, Getter getter) {
  Bytes part(4096);
  int length = static_cast<int>(part.size());
  // A part above 4096 bytes would also come back empty, since the getters refuse a buffer that is
  // too small.
  if (getter(pse, part.data(), &length) != 1) return {};
  part.resize(length);
  return part;
}

// The lock callback gets no user data, so it can reach its record only through a variable outside
// the test, which the test clears before use.
std::vector<StateAccess> state_accesses;
void record_access(StateAccess event) { state_accesses.push_back(event); }

TEST(PseHandle, IsGeneratedWrittenAndReadBack) {
  const ScratchDirectory scratch;
  const std::string directory = scratch / "";
  {
    const UnattendedGathering gathering;
    const Owned<PSE_CTX> made = pse_at(directory);
    ASSERT_EQ(TARN_PSESetSbox(made.get(), TARN_SBOX_CRYPTOPRO_B), 1);
    ASSERT_EQ(TARN_PSEGenerate(made.get()), 1);
    ASSERT_EQ(TARN_PSEWrite(made.get()), 1);
    EXPECT_EQ(gathering.runs(), 1);
    // By now the generator runs, which is why it has to be closed before the next part can start
    // it from the stored state.
    EXPECT_EQ(TARN_RandomGetType(), TARN_RANDOM_GAMMA);
  }
  for (const char* name : {"mk.db3", "masks.db3", "kek.opq", "rand.opq"}) {
    EXPECT_TRUE(std::filesystem::exists(scratch / name)) << name;
  }

  // The next read is the first of the process, and starts the generator from the random state.
  ASSERT_EQ(TARN_RandomClose(), 1);
  EXPECT_EQ(TARN_RandomInited(), 0);
  EXPECT_EQ(last_error(), 4);
  uint8_t random[32];
  EXPECT_EQ(TARN_RandomBytes(random, sizeof random), 0);
  EXPECT_EQ(last_error(), 4);
  EXPECT_EQ(take_errors(), Errors{});

  const std::string stored_state = content_of(scratch / "rand.opq");
  const Owned<PSE_CTX> pse = pse_at(directory);
  state_accesses.clear();
  ASSERT_EQ(TARN_PSESetLockCallback(pse.get(), record_access), 1);
  ASSERT_EQ(TARN_RandomInit(pse.get()), 1);
  // The state is read, then renewed.
  using enum StateAccess;
  EXPECT_EQ(state_accesses, (std::vector{begin, end, begin, end}));
  EXPECT_NE(content_of(scratch / "rand.opq"), stored_state) << "the random state was not renewed";
  // Nothing has called TARN_PSERead on this handle, so the start of the generator did the read.
  EXPECT_NE(PSE_CTX_get_pse(pse.get()), nullptr);
  EXPECT_EQ(TARN_RandomInited(), TARN_RANDOM_GAMMA);
  EXPECT_EQ(TARN_RandomBytes(random, sizeof random), 1);

  // A running generator needs no PSE: one that cannot be read is not read.
  const Owned<PSE_CTX> nowhere = pse_at(scratch / "nowhere");
  EXPECT_EQ(TARN_RandomInit(nowhere.get()), 1);
  EXPECT_EQ(PSE_CTX_get_pse(nowhere.get()), nullptr);
  EXPECT_EQ(TARN_PSERead(nowhere.get()), 0);
  take_errors();

  // The parts, given in memory, open the same PSE.
  const Owned<PSE_CTX> given{TARN_PSENew()};
  const Getter getters[] = {TARN_PSEGetMkey, TARN_PSEGetMasks, TARN_PSEGetKEK, TARN_PSEGetRand};
  using Setter = int (*)(PSE_CTX*, const void*, int);
  // Getters and setters are paired by index, so both lists must keep the same order. The handle
  // has no path, so the read can use only these four parts.
  const Setter setters[] = {TARN_PSESetMkey, TARN_PSESetMasks, TARN_PSESetKEK, TARN_PSESetRand};
  for (size_t i = 0; i < std::size(getters); ++i) {
    const Bytes part = part_of(pse.get(), getters[i]);
    ASSERT_FALSE(part.empty()) << i;
    EXPECT_EQ(setters[i](given.get(), part.data(), static_cast<int>(part.size())), 1);
  }
  ASSERT_EQ(TARN_PSERead(given.get()), 1);
  EXPECT_EQ(part_of(given.get(), TARN_PSEGetKEK), part_of(pse.get(), TARN_PSEGetKEK));
  EXPECT_EQ(part_of(given.get(), TARN_PSEGetMkey), part_of(pse.get(), TARN_PSEGetMkey));
}

TEST(PseHandle, CopiesPartsOutAsTheContextDoes) {
  const ScratchDirectory scratch;
  const UnattendedGathering gathering;
  const Owned<PSE_CTX> pse = pse_at(scratch / "");
  ASSERT_EQ(TARN_PSEGenerate(pse.get()), 1);

  int length = 1000;
  // Even without a buffer the length must give enough room, and it comes back as the true size.
  // 1000 is enough here; further down, 35 fails for the 36 bytes of the random state.
  EXPECT_EQ(TARN_PSEGetKEK(pse.get(), nullptr, &length), 1);
  const int kek_length = length;
  EXPECT_GT(kek_length, 0);
  length = kek_length - 1;
  Bytes out(kek_length);
  EXPECT_EQ(TARN_PSEGetKEK(pse.get(), out.data(), &length), 0);
  EXPECT_EQ(length, kek_length);

  length = 35;
  EXPECT_EQ(TARN_PSEGetRand(pse.get(), nullptr, &length), 0);
  EXPECT_EQ(length, 36);
  out.resize(36);
  EXPECT_EQ(TARN_PSEGetRand(pse.get(), out.data(), &length), 1);
  EXPECT_EQ(TARN_PSEGetKEK(pse.get(), out.data(), nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  take_errors();
}

TEST(PseHandle, MasksUnderAPasswordNeedItToOpen) {
  const ScratchDirectory scratch;
  {
    const UnattendedGathering gathering;
    const Owned<PSE_CTX> made = pse_at(scratch / "");
    ASSERT_EQ(TARN_PSESetPassword(made.get(), "secret", 6), 1);
    ASSERT_EQ(TARN_PSEGenerate(made.get()), 1);
    ASSERT_EQ(TARN_PSEWrite(made.get()), 1);
  }

  const Owned<PSE_CTX> without = pse_at(scratch / "");
  EXPECT_EQ(TARN_PSERead(without.get()), 0);
  take_errors();

  const Owned<PSE_CTX> with = pse_at(scratch / "");
  const std::string password = "secret";
  // Gives the number of bytes written, without a closing zero, or 0 when the text does not fit. It
  // captures nothing, so it converts to a plain function pointer, and the password comes in
  // through user_data.
  const auto give = [](char* buffer, int size, int /*read_write*/, void* user_data) {
    const auto& text = *static_cast<const std::string*>(user_data);
    if (size < std::ssize(text)) return 0;
    std::ranges::copy(text, buffer);
    return static_cast<int>(text.size());
  };
  // The cast only serves the void pointer; the callback just reads the string, which must live
  // until the read below is done.
  ASSERT_EQ(TARN_PSESetPasswordCallback(with.get(), give, const_cast<std::string*>(&password)), 1);
  EXPECT_EQ(TARN_PSERead(with.get()), 1);
}

int first_routine(EntropyRecord*, int, KeyPressCallback, void*, EntropyUpdate) { return 0; }

TEST(PseHandle, ARandCallbackPutsBackTheBuiltInGathering) {
  const Owned<PSE_CTX> pse{TARN_PSENew()};
  RAND_set_entropy_gathering_cb(first_routine);
  // A null callback is accepted but leaves the routine alone, and a null handle is refused. Only a
  // callback given with a handle puts back the built-in routine, and the prompt is then kept in
  // the handle.
  EXPECT_EQ(TARN_PSESetRandCallback(pse.get(), nullptr, nullptr), 1);
  EXPECT_EQ(TARN_PSESetRandCallback(nullptr, press_requested_key, nullptr), 0);
  EXPECT_EQ(RAND_get_entropy_gathering_cb(), first_routine) << "no prompts were given";
  take_errors();

  EXPECT_EQ(TARN_PSESetRandCallback(pse.get(), press_requested_key, nullptr), 1);
  EXPECT_EQ(RAND_get_entropy_gathering_cb(), entropy_gathering_default);
  EXPECT_EQ(pse->prompt.callback, press_requested_key);
}

TEST(PseHandle, RefusesForeignHandles) {
  // The tag of another handle type at the front gives the foreign handle away: reason 17, against
  // 35 for null. Either way entry 270 lies beneath the caller's own.
  int not_a_pse[4] = {static_cast<int>(TypeTag::pkey_ctx)};
  EXPECT_EQ(TARN_PSEFree(reinterpret_cast<PSE_CTX*>(not_a_pse)), 0);
  EXPECT_EQ(TARN_PSEFree(nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 271, 13}, {89, 270, 35}, {89, 271, 13}}));

  EXPECT_EQ(TARN_PSESetPath(nullptr, "x"), 0);
  EXPECT_EQ(TARN_PSERead(reinterpret_cast<PSE_CTX*>(not_a_pse)), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 35}, {66, 332, 12}, {89, 270, 17}, {66, 333, 12}}));
}

TEST(Random, ClosesOnlyARunningGenerator) {
  // This holds only while no generator runs in the process, so nothing before it may leave one
  // started.
  EXPECT_EQ(TARN_RandomGetType(), TARN_RANDOM_NONE);
  EXPECT_EQ(TARN_RandomClose(), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 273, 14}}));

  uint8_t bytes[8];
  EXPECT_EQ(TARN_RandomBytes(bytes, -1), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(TARN_RandomBytes(nullptr, 8), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
