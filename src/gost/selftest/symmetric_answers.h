// The known answers of the symmetric self-tests, in hexadecimal. None comes from the code that they test.
#pragma once

#include <array>
#include <string_view>

#include "frame/base/hex_constant.h"
#include "gost/cipher/goste.h"

namespace tarnwell::known {

/// The inputs of the cipher's tests are stretches of this: byte i is i.
inline constexpr auto ramp = [] {
  std::array<uint8_t, 256> bytes{};
  // The index ends at 255, so every value fits its byte and occurs once. A misplaced stretch of
  // input therefore never equals the right one.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = i;
  return bytes;
}();

// The conditional tests, with `SelTabA`, over the start of the ramp.
inline constexpr auto test_key =
    hex_constant("8182838485868788898a8b8c8d8e8f80d1d2d3d4d5d6d7d8d9dadbdcdddedfd0");
// One 8-byte block. The MAC test is the one conditional test that passes null instead.
inline constexpr auto test_iv = hex_constant("a1b2c3d4e5f60718");
// One whole block in, one block out: the 16 digits are 8 bytes, with nothing added for padding.
inline constexpr std::string_view ecb_of_8 = "10abae8d9bb01fc7";
// The answer is as long as the input, 13 bytes. It is tried in pieces of 3 and 10 bytes, which
// must give the same result as a single update.
inline constexpr std::string_view counter_of_13 = "2fbb7ffffdd52b5986be4d6383";
// One whole block and 5 bytes of a second, fed in a single update.
inline constexpr std::string_view cfb_of_13 = "babe1d7a1a26d0543bb20ff99f";
// The 8 digits make the comparison cover 4 bytes of MAC.
inline constexpr std::string_view mac_of_21 = "a8ffce9d";

/// With `SelTabA`, in the byte order of `GOSTH_final`. Those of 32 and 50 bytes are RFC 5831's examples.
struct Digest {
  // The text itself, not hexadecimal. Its size is the number of bytes hashed, without a closing
  // zero.
  std::string_view message;
  // 64 digits for the 32 bytes of a digest; a shorter string would compare only its own part.
  std::string_view digest;
};

// One 32-byte block and 3 bytes. The conditional test feeds it in two pieces, the first of a
// single byte.
inline constexpr Digest hash_of_35 = {"A message of thirty-five characters",
                                      "a7de61e75bfb444577f97c5b78b4257118e2954cbbd710438bb3a0f27875e4c9"};
// Fills one block exactly, so no partial block is left over. It is fed one byte at a time, which
// tries the collecting of a block.
inline constexpr Digest hash_of_32 = {"This is message, length=32 bytes",
                                      "faff37a615a816691cff3ef8b68ca247e09525f39f8119832eb81975d366c4b1"};
// One block and 18 bytes, handed over in a single update.
inline constexpr Digest hash_of_50 = {"Suppose the original message has length = 50 bytes",
                                      "0852f5623b89dd57aeb4781fe54df14eeafbc1350613763a0d770aa657ba1a47"};
// At 26 bytes it is shorter than a block, and it is the message that goes through the one-shot
// function.
inline constexpr Digest hash_of_alphabet = {
    "abcdefghijklmnopqrstuvwxyz", "b47b89cb9172f27c8d56fdd755061b92a9e8297ff3b5fc3ff3a440759317793b"};
// The message is only the unit that is repeated; the digest belongs to 10000 letters in a row.
// That makes 312 whole blocks and 16 bytes, so the message length and the checksum are carried
// over many blocks.
inline constexpr Digest hash_repeated_10000_times = {
    "a", "70032d883b4cdc98a8b6fae3c294810464605b6cc256f7c76e05579501827715"};
// The digest goes with one update of length 0, so the test must make that call and not go straight
// from init to final.
inline constexpr Digest hash_of_nothing_with_zero_block = {
    "", "bd298bcfcafb398d76e3fc8fa0951679d6b57bd782ac7bf13c03c6848a351d89"};

/// The S-box of the full test is not built in, so it also tries a private table:
/// id-Gost28147-89-TestParamSet.
inline constexpr Sbox suite_sbox =
    sbox_of({"42f59108e3bcd7a6", "c9fe813a274d60b5", "d8ec739a15246f0b", "e9b25f710dc6a438",
             "3e59680dab7c21f4", "8f6b19c5d37a0e24", "9bc0367548ef1a2d", "c652b09d3e7af418"});

// The number of keys also steers the test: an index below it picks a 16-byte stretch, and the
// index equal to it picks the whole ramp. A key added here needs an IV, and in every group one
// more answer before the last.
inline constexpr std::array suite_keys = {
    hex_constant("a819408ce5010ca2e09ef59ac3d89f5ff8595d02b524e61bf8afa894a95d594f"),
    hex_constant("8174099687a26621f4e2cdd7cc03b3dacedb3fb962255b1aafd033cabe831530"),
    hex_constant("b10253764c8b233fb37542e23401c7b450e5a6f9751f3b5a014f6f67e8bc999d"),
    hex_constant("f576104eebeab09651d83acffc77c8b8c6eaa4b767aeab24d7da80f83f51d865"),
    hex_constant("a4b3504c2769fce9547f6dda310dd8b094d630a044d65f5324d4b37310aab714"),
};

// Indexed by the remainder for the number of keys, so there must be at least as many IVs as keys.
inline constexpr std::array suite_ivs = {
    hex_constant("36710664d61b9295"), hex_constant("d579f165d6e3669a"), hex_constant("c138675bd37c7e49"),
    hex_constant("ed434473ed2c4b2f"), hex_constant("9cf528d3add1d7e6"),
};

/// Answer i below 5 is for key i, IV i and the 16 bytes of the ramp from 16 i; the last is for the first key
/// and IV and the whole ramp.
struct ModeAnswers {
  // Given to the cipher's init as it is. The IV is passed for each mode, ECB and MAC included.
  GosteMode mode;
  // Five short answers and the long one. A group with fewer would still compile, and the empty
  // strings in the gap would pass without a comparison.
  std::array<std::string_view, 6> answers;
};

// A short answer of a cipher mode has 32 digits and the long one 512, as many bytes as the input.
// Each long one begins with the group's first answer, since key, IV and the first 16 bytes are the
// same: in ECB both start with a56ffda7. This does not hold for the MAC, which depends on the
// whole message and has 8 digits throughout.
inline constexpr ModeAnswers suite[] = {
    {GosteMode::ecb,
     {"a56ffda7806737aea57962ed5f89eace", "9e825b4bd276a8aded12312f7f54f76a",
      "a4fff9aa867240b6c38dd8af24285198", "a48508e7e0290b2bccc220b6af8431cc",
      "c9d307465eef3533d40361c3d5633d11",
      "a56ffda7806737aea57962ed5f89eacecae2b34402de325528e93d9c2aaf6153"
      "b1e5cba7df6970b558a0306da696ef99257eb531dcaba97cf1244f65958b2948"
      "2222cdfdcd1718ac66ad3bb1b92fe7925299a45a44149d6d3a12daa05dd3f98d"
      "82749634c13df49ec6a43d3b3b99cb2ff5a1de62476d6fa383dbe3f3c1d00f7a"
      "9016e1d11477e96f0ff852c206c2d1ffae6cb8c9d1f294084f1c9d446875be91"
      "80ff77439e6d20032cc50bcb5f135f2a716633f26b99389b3ef7c37647c406bc"
      "626a3ffa9f91038cf6ce09a2c665bd81d692069a46e9787f55ffcbce5ee44279"
      "3a66bc095c85d6aa9625ea045f66a44b5f22ec61888994174281fb8f5cdd97ba"}},
    {GosteMode::cbc,
     {"6271a824bb26e3b371aad64438d951d7", "09154ae648fc21096ad334cd2b4eae3a",
      "a369b684ec4ce675173b3a11c2c8c49d", "0ac3bc3632a165f1571d753557e41f85",
      "fc13af256cd238799a0832c1690d7058",
      "6271a824bb26e3b371aad64438d951d767aaecc61f7821be59bf7dbf9675e046"
      "f261e0213eb89aed9cf2e6c4ccaa3e2efe033c196a51e0be8d908511f7d332d3"
      "cf25b36836ef5d7278edd65fa5499011f413b869f02783cf281b315414aec0f5"
      "4d21565af550f5e2386c44605091dd10fe2f2ab7a58f8f2c4ac909b3ebdfcf2e"
      "1a48bf0ace51368990e67d92018f678ed5bf52a5a49cfe940555e7eb4a5bcf9a"
      "04d7927b69079123088cbdc90baa2007f6310422e20a2098c8b7df666961fb59"
      "760e4a1bd1f5da91bdc2b28e18cf2a62f574ab29b69cdab4a995c9fbc0ffd0f0"
      "7019395aede1417fd95648075694d9a5682502caa2dd488d19da5d99b404047f"}},
    {GosteMode::counter,
     {"79db7803dd8bfbc2b29fea283eca251f", "2c99d165913c8ac70e328f2e1a513d17",
      "d51a1d2e4d1c400264f0ae5cab64b114", "7336f79b88ba89aa37877158ebfe6353",
      "1eb81fd35b521a2f7741297378e484af",
      "79db7803dd8bfbc2b29fea283eca251f7ab1db4093a5c137f232c18b900c587a"
      "86c006af7f2dcaf02407bb615564b34578beac248ec24b7db40aff18327fc28a"
      "d69f486fd48e9869382b76bf467eec92938ec68785701755874ff7a72beceff7"
      "2ce8c8b018145fb78f83e079d112cdbdf75f37912be21fc8988d8caf71e9df55"
      "b771a68b2202dba36004c201c83f9db1484ddf6e7f255ad42027e61f62196a27"
      "8c85a48284dcef6814daa47bf22f53a3a5ac06fdb706c8a7f4dc88d78fa4adab"
      "5a2caa591d24eac112f1d03aff6fb6ff60bb828d8a9d5572851fe7e4728cbd6f"
      "33aae7560e3f7aae74100053f584fb18577111c53473283672afcbcdefe6a814"}},
    {GosteMode::cfb,
     {"c21ce5b61d7208ddad7b23dd37da58e4", "583849f1796e0676f8d1062deb9d8774",
      "83895122c346198b2b600b761b34f093", "10df6db6d545aa01e5059966fcfe6422",
      "da33f2db2e4028da7f19ff0b2f274daf",
      "c21ce5b61d7208ddad7b23dd37da58e4a698bbed733bb96d4b4b844247c6c3cf"
      "7cf05c732816fc49c8069d827403e48fb3d9b5c06c4155a5c875928a89a2c368"
      "bb74bd94b4ef56c2ef70bcae0e8f02ab400c626012a9f3818d499d4c865c82e5"
      "5294992a40d8772388190cfdadfc808ea6cf8f3b8baac4b631f992ce4ee4c90a"
      "bff71be709190663e78be8f7fa90a3847dae2cb0044bbd3bd8545db26b6de2e3"
      "f095aa80a316d77edc34d788affc880f798dc34b89ff66cf0713ea12451800e0"
      "33af6167c6b959cec99eaa0fc82803757d2a1f9b01724330937ae6cda7514e1d"
      "b90a8eea8cc13442722b02b0bac495754786b5694bcb044db1f54309188488d2"}},
    {GosteMode::mac, {"0d9ad5f9", "f8de9aa2", "3fa4bf21", "ce4136e1", "321ae196", "7c1f6a5f"}},
};

}  // namespace tarnwell::known
