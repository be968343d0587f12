// The values of the built-in S-boxes.
#pragma once

#include <array>
#include <cstdint>

#include "frame/base/hex_constant.h"

namespace tarnwell {

/// Byte 4i + j holds K(2j+1)[i] in its LOW nibble and K(2j+2)[i] in its high one, the opposite of the octet
/// strings of RFC 4357. K1 substitutes bits 0-3 of the round value, K8 bits 28-31.
using Sbox = std::array<uint8_t, 64>;

/// K1 to K8 as the standards print them: one digit for each of the inputs 0 to 15.
using SboxRows = std::array<const char*, 8>;

constexpr Sbox sbox_of(const SboxRows& rows, int first_row = 0) {
  Sbox sbox{};
  for (int row = 0; row < 8; ++row) {
    for (int input = 0; input < 16; ++input) {
      sbox[4 * input + row / 2] |= hex_digit_value(rows[(first_row + row) % 8][input]) << (4 * (row % 2));
    }
  }
  return sbox;
}

// clang-format off
// RFC 4357 section 11.1: id-Gost28147-89-CryptoPro-A-ParamSet to -D-ParamSet.
inline constexpr SboxRows crypto_pro_a_rows = {
    "96328b17a4efc0d5", "37e98af0526cb4d1", "e462b3d8cf5a0719", "e7acd13902b4f856",
    "b5198df0e423c7a6", "3adc120b75948fe6", "1d297a608c45f3be", "baf50ce8623917d4",
};
inline constexpr Sbox crypto_pro_enc_sbox_A = sbox_of(crypto_pro_a_rows);
inline constexpr Sbox crypto_pro_enc_sbox_B = sbox_of({
    "84b135092eacd67f", "012a4d5c973fb86e", "ec0a92db758f3614", "750db6123acf4e98",
    "27cf95ab140d68e3", "83264debc17fa095", "52ab91c374d06f8e", "04be8371a296fd5c",
});
inline constexpr Sbox crypto_pro_enc_sbox_C = sbox_of({
    "1bc29d0f458ea763", "017db4528efc9a63", "825049fa37cd6e1b", "36015da8b297efc4",
    "8db0451293ce6fa7", "c9b18e247365a0fd", "a968de20f35b41c7", "7405a2fec61bd938",
});
inline constexpr Sbox crypto_pro_enc_sbox_D = sbox_of({
    "fc2a645079ed1b83", "b634cfe27d805a91", "1cb0fe65ad489372", "15eca70d62b493f8",
    "0c89d2ab73654ef1", "80f325eb1a47c9d6", "306f1e92d8c4ba57", "1a68fb04c3597d2e",
});

// RFC 4357 section 11.2: id-GostR3411-94-TestParamSet, which is our test set for the cipher too, and
// id-GostR3411-94-CryptoProParamSet.
inline constexpr Sbox SelTabA = sbox_of({
    "4a92d80e6b1c7f53", "eb4c6dfa23810759", "581da342efc7609b", "7da1089fe46cb253",
    "6c715fd84a9e03b2", "4ba0721d36859cfe", "db413f590ae7682c", "1fd057a4923e6b8c",
});
inline constexpr Sbox crypto_pro_hash_sbox = sbox_of({
    "a4568137dce092bf", "5f402db91763cea8", "7fce94103b526a8d", "4a7c0f28e165db93",
    "764b9c2a180efd35", "7624d9f0a15b8ec3", "de41705a3c8f629b", "13a95b4f867ed02c",
});

// RFC 7836 appendix C: id-tc26-gost-28147-param-Z, the S-box of Magma.
inline constexpr SboxRows param_z_rows = {
    "c462a5b9e8d703f1", "68239a5c1e47bd0f", "b3582fade174c960", "c821d4f670a53e9b",
    "7f5a816d093eb42c", "5df692cab78143e0", "8e25691cf4b0da37", "17ed05834fa69cb2",
};
inline constexpr Sbox GOSTE_sbox_TC26_B = sbox_of(param_z_rows);
// clang-format on

// Tarnwell's own sets: published rows, taken from another first row. Stored keys depend on them, so they can
// never change; and all must differ, because a key store's S-box is found by trying each.
inline constexpr Sbox GOSTE_sbox = sbox_of(param_z_rows, 1);
inline constexpr Sbox GOSTH_sbox = sbox_of(param_z_rows, 2);
inline constexpr Sbox GOSTE_sbox_TC26_A = sbox_of(param_z_rows, 3);
inline constexpr Sbox GOSTE_sbox_TC26_C = sbox_of(param_z_rows, 4);
inline constexpr Sbox GOSTE_sbox_TC26_D = sbox_of(param_z_rows, 5);
inline constexpr Sbox GOSTE_sbox_TC26_E = sbox_of(param_z_rows, 6);
inline constexpr Sbox GOSTE_sbox_TC26_F = sbox_of(param_z_rows, 7);

/// Of the older CFB cipher object only. It has no id and no shared table.
inline constexpr Sbox SelTab = sbox_of(crypto_pro_a_rows, 1);

}  // namespace tarnwell
