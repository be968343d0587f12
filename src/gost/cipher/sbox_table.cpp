#include "gost/cipher/sbox_table.h"

#include <bit>
#include <cstring>

#include "frame/base/secret.h"

namespace tarnwell {
namespace {

constexpr void GOST_stbl_expand(const uint8_t* sbox, ExpandedSbox& table) {
  for (int j = 0; j < 4; ++j) {
    auto& low = table.nibbles[2 * j];
    auto& high = table.nibbles[2 * j + 1];
    for (int input = 0; input < 16; ++input) {
      low[input] = sbox[4 * input + j] & 0x0F;
      high[input] = sbox[4 * input + j] & 0xF0;
    }
    for (int byte = 0; byte < 256; ++byte) {
      const uint32_t substituted = low[byte & 0x0F] | high[byte >> 4];
      table.words[j][byte] = std::rotl(substituted << (8 * j), round_rotation);
    }
  }
}

constexpr SharedSbox share(const Sbox& sbox) {
  SharedSbox result{&sbox, {}};
  GOST_stbl_expand(sbox.data(), result.table);
  return result;
}

// Nothing writes to it. It is not const so that a test can damage it and see the integrity check fail.
constinit std::array shared = {
    share(GOSTE_sbox),
    share(GOSTH_sbox),
    share(SelTabA),
    share(crypto_pro_hash_sbox),
    share(crypto_pro_enc_sbox_A),
    share(crypto_pro_enc_sbox_B),
    share(crypto_pro_enc_sbox_C),
    share(crypto_pro_enc_sbox_D),
    share(GOSTE_sbox_TC26_A),
    share(GOSTE_sbox_TC26_B),
    share(GOSTE_sbox_TC26_C),
    share(GOSTE_sbox_TC26_D),
    share(GOSTE_sbox_TC26_E),
    share(GOSTE_sbox_TC26_F),
};

}  // namespace

std::span<const SharedSbox> shared_sboxes() { return shared; }

const ExpandedSbox* find_shared_table(const uint8_t* sbox) {
  for (const SharedSbox& candidate : shared) {
    if (std::memcmp(candidate.sbox->data(), sbox, sizeof(Sbox)) == 0) return &candidate.table;
  }
  return nullptr;
}

SboxTable table_of(const uint8_t* sbox) {
  // Without an owner there is no reference count for threads to fight over.
  if (const ExpandedSbox* table = find_shared_table(sbox)) return {SboxTable{}, table};

  const auto table = std::allocate_shared<ExpandedSbox>(WipingAllocator<ExpandedSbox>{});
  GOST_stbl_expand(sbox, *table);
  return table;
}

}  // namespace tarnwell
