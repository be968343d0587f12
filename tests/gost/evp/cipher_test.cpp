/*
 * Runs the EVP cipher calls on one context and compares their output with the gost engine, the
 * openssl command, direct GOSTE calls and fixed DER strings. Most tests go through crypt, which
 * keys the context, feeds the input in pieces and finishes, while the parameter tests pass an IV
 * or DER without a key. The context lives as long as the test, so a second init meets the record,
 * IV and S-box the first one left, and several tests depend on that. Tests of refusals also look
 * at the errors left behind and at output buffers that must stay untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "frame/object/registry.h"
#include "gost/cipher/goste_modes.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/standard_ciphers.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/random.h"
#include "support/scratch.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

using enum CipherDirection;

class Cipher : public testing::Test {
 protected:
  /// Keys the context and takes the input through it in random pieces, every other one in place.
  std::optional<Bytes> crypt(const EVP_CIPHER* cipher, CipherDirection direction, ByteView input) {
    // A failure of the init, an update or the final gives nullopt, so a refusal can be told from
    // an empty output.
    if (!EVP_CipherInit(&context, cipher, key.data(), iv.data(), direction)) return std::nullopt;
    Bytes output;
    int length = 0;
    bool in_place = false;
    for (const Piece piece : random.split(input.size())) {
      // An update may release bytes held back from earlier pieces besides its own. With 8-byte
      // blocks, 7 held bytes and a piece of 9 give 16 bytes, which is 9 + 8 - 1. With a block size
      // of 1 the area is exactly the piece.
      Bytes area(piece.length + context.cipher->block_size - 1);
      const uint8_t* source = &input[piece.offset];
      in_place = !in_place;
      // memcpy returns its destination, so from here on the source and the output are the same
      // memory.
      if (in_place) source = static_cast<uint8_t*>(std::memcpy(area.data(), source, piece.length));
      if (!EVP_CipherUpdate(&context, area.data(), &length, source, piece.length)) return std::nullopt;
      output.insert(output.end(), area.begin(), area.begin() + length);
    }
    // The final gives at most one block: the padded rest when encrypting, or what the padding
    // leaves of the last block when decrypting.
    Bytes last(context.cipher->block_size);
    if (!EVP_CipherFinal(&context, last.data(), &length)) return std::nullopt;
    output.insert(output.end(), last.begin(), last.begin() + length);
    return output;
  }

  // value() throws when the encryption is refused, while a refused decryption compares unequal to
  // the plain text and is reported as an ordinary mismatch.
  void expect_both_ways(const EVP_CIPHER* cipher, const Bytes& plain, ByteView encrypted) {
    EXPECT_EQ(to_hex(crypt(cipher, encrypt, plain).value()), to_hex(encrypted));
    EXPECT_EQ(crypt(cipher, decrypt, encrypted), plain);
  }

  // The lengths come from the record, so the command gets just as many bytes of the fixture's key
  // and IV as the cipher uses, and no -iv for a cipher without one.
  std::string key_options(const EVP_CIPHER* cipher) const {
    return " -K " + to_hex(bytes_at(key.data(), cipher->key_len)) +
           (cipher->iv_len > 0 ? " -iv " + to_hex(bytes_at(iv.data(), cipher->iv_len)) : "");
  }

  /// The DER of the context's parameters.
  std::string written_parameters() const {
    const Owned<ASN1_TYPE> parameters{::ASN1_TYPE_new()};
    if (!EVP_CIPHER_param_to_asn1(&context, parameters.get())) return "failed";
    // With a null output i2d only measures. The second call writes and moves the pointer it is
    // given, which is why it gets a copy of the buffer's start.
    Bytes der(::i2d_ASN1_TYPE(parameters.get(), nullptr));
    uint8_t* end = der.data();
    ::i2d_ASN1_TYPE(parameters.get(), &end);
    return to_hex(der);
  }

  // Inits without key or IV, so the IV and S-box found in the context afterwards can only stem
  // from the DER.
  bool reads_parameters(const EVP_CIPHER* cipher, const std::string& hex) {
    const Bytes der = from_hex(hex);
    const uint8_t* start = der.data();
    const Owned<ASN1_TYPE> parameters{allocated(::d2i_ASN1_TYPE(nullptr, &start, der.size()))};
    // Without the cleanup, values from an earlier init or read could pass for values read now.
    EVP_CIPHER_CTX_cleanup(&context);
    return EVP_CipherInit(&context, cipher, nullptr, nullptr, decrypt) &&
           EVP_CIPHER_asn1_to_param(&context, parameters.get());
  }

  // Must stay declared before key and message: members are initialised in the order of
  // declaration, and both are drawn from it.
  TestRandom random;
  const Bytes key = random.bytes(32);
  // Counting bytes are easy to find in the DER, where an 8-byte IV shows up as 0408 and then
  // 0001020304050607.
  const Bytes iv = from_hex("000102030405060708090a0b0c0d0e0f");
  // 3101 bytes are 387 blocks of 8 and 5 bytes more, so the message ends inside a block.
  const Bytes message = random.bytes(3101);
  EVP_CIPHER_CTX context;
};

// The context is keyed again for decryption in the middle of a block and of a meshing period.
TEST_F(Cipher, MeshingRecordsAgreeWithTheEngine) {
  const std::string set_a = "CRYPT_PARAMS=id-Gost28147-89-CryptoPro-A-ParamSet";
  // The second and third rows use the same cipher. With no S-box given it must match the engine
  // under set A; with the table looked up from its own parameter_set it must match the engine when
  // no set is named.
  const struct {
    const EVP_CIPHER* cipher;
    const uint8_t* sbox;
    std::string name, environment;
  } rows[] = {
      {EVP_cp_gost28147_89_cfb(), nullptr, "-gost89", set_a},
      {EVP_tc26_gost28147_89_cfb(), nullptr, "-gost89", set_a},
      {EVP_tc26_gost28147_89_cfb(), CP_GOSTE_nid2sbox(EVP_tc26_gost28147_89_cfb()->parameter_set), "-gost89"},
      {EVP_cp_gost28147_89_ofb(), nullptr, "-gost89-cnt"},
      {EVP_tc26_gost28147_89_ofb(), nullptr, "-gost89-cnt-12"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(&row - rows);
    // Set before crypt keys the context, since the init has to respect it. Assigning it in every
    // row also keeps the third row's table out of the fourth.
    context.sbox = row.sbox;
    expect_both_ways(row.cipher, message,
                     ask_gost_engine("enc", row.name + key_options(row.cipher), message, row.environment));
  }
}

TEST_F(Cipher, AnotherRecordTakesItsOwnDefaultSbox) {
  const Bytes alone = crypt(EVP_cp_gost28147_89_ofb(), encrypt, message).value();
  // The next record starts from a cleaned context. After it there is deliberately no cleanup, so
  // its default S-box would still be there if the following init took it for the caller's choice.
  EVP_CIPHER_CTX_cleanup(&context);
  ASSERT_TRUE(crypt(EVP_tc26_gost28147_89_ofb(), encrypt, message));
  EXPECT_EQ(crypt(EVP_cp_gost28147_89_ofb(), encrypt, message), alone);
}

TEST_F(Cipher, OwnRecordsAreThePlainModes) {
  // The last two rows share the mode and differ only in the table, so confusing the two records
  // would show.
  const std::tuple<const EVP_CIPHER*, GosteMode, const Sbox&> rows[] = {
      {EVP_rus_ecb(), GosteMode::ecb, GOSTE_sbox},
      {EVP_rus_gamma(), GosteMode::counter, GOSTE_sbox},
      {EVP_rus_gfb(), GosteMode::cfb, GOSTE_sbox},
      {EVP_rus_gfb_old(), GosteMode::cfb, SelTab}};
  for (const auto& [cipher, mode, sbox] : rows) {
    SCOPED_TRACE(number_of(mode));
    Bytes expected = message;
    // Only ECB is padded here: 3101 leaves 5 bytes in the last block, so three bytes of value 3
    // fill it. The other modes keep the length.
    if (mode == GosteMode::ecb) expected.insert(expected.end(), {3, 3, 3});
    GOSTE goste;
    // The row's table goes in after the init, which names a default one, and before the update,
    // which turns the message into the expected bytes in place.
    ASSERT_TRUE(GOSTE_init(&goste, mode, 1, key.data(), iv.data(), SboxId::cipher_default) &&
                GOSTE_form_stable(&goste, sbox.data()) &&
                GOSTE_update(&goste, expected.data(), nullptr, expected.size()));
    context.sbox = CP_GOSTE_get_sbox_B();  // These ignore it.
    expect_both_ways(cipher, message, expected);
  }
}

TEST_F(Cipher, EveryDirectionButZeroEncrypts) {
  for (const EVP_CIPHER* cipher : {EVP_rus_ecb(), EVP_rus_gfb(), EVP_des_cbc()}) {
    // The value 2 reaches the library as it is, and being non-zero it must give the same bytes as
    // encrypt.
    EXPECT_EQ(crypt(cipher, CipherDirection{2}, message), crypt(cipher, encrypt, message).value());
  }
}

TEST_F(Cipher, StandardRecordsAgreeWithOpenssl) {
  for (const EVP_CIPHER& cipher : standard_ciphers()) {
    const std::string name = OBJ_nid2sn(cipher.nid);
    SCOPED_TRACE(name);
    // Lengths from 1000 to 1015 can leave every remainder of a 16-byte block, including none,
    // where a whole block of padding follows.
    const Bytes plain = random.bytes(1000 + random.below(16));
    // Naming a provider keeps openssl from loading the default one by itself, so it is named along
    // with legacy, which holds the older ciphers.
    const std::string command =
        "openssl enc -provider default -provider legacy -" + name + key_options(&cipher);
    expect_both_ways(&cipher, plain, bytes_of(output_of(command, text_of(plain))));
  }
}

TEST_F(Cipher, PaddingIsAlwaysAddedAndStrictlyChecked) {
  const EVP_CIPHER* cipher = EVP_rus_ecb();
  // The first block of an encryption decrypts to a last block of our choice.
  const auto unpadded = [&](const char* block) {
    // Eight bytes encrypt to sixteen, the second block being padding. Taking the first 8 drops it,
    // so the chosen block is read as the last one. The temporary under the view lives until the
    // outer crypt returns.
    const auto plain =
        crypt(cipher, decrypt, ByteView{crypt(cipher, encrypt, from_hex(block)).value()}.first(8));
    return plain ? to_hex(*plain) : "failed";
  };
  // Eight bytes of 08 are a full block of padding and leave no data.
  EXPECT_EQ(unpadded("0808080808080808"), "");
  // The last byte asks for one byte to be removed, so the 01 before it stays as data.
  EXPECT_EQ(unpadded("1122334455660101"), "11223344556601");
  // Refused in turn are a padding length of 0, one of 9 in an 8-byte block, a padding of 3 that
  // begins with 02, and a padding of 8 that begins with 07.
  for (const char* block : {"1122334455667700", "0909090909090909", "1122334455020303", "0708080808080808"}) {
    EXPECT_EQ(unpadded(block), "failed") << block;
    EXPECT_EQ(take_errors(), (Errors{{6, 101, 100}}));
  }

  // Empty input still becomes one block, all of it padding.
  EXPECT_EQ(crypt(cipher, encrypt, {}).value().size(), 8U);
  // A decryption needs at least one block, and whole ones: 0 bytes hold no padding, and 15 leave 7
  // over after the first block.
  for (const size_t length : {0, 15}) {
    EXPECT_EQ(crypt(cipher, decrypt, Bytes(length)), std::nullopt);
    EXPECT_EQ(take_errors(), (Errors{{6, 101, 126}}));
  }

  Bytes blocks = crypt(cipher, encrypt, key).value();
  int length = 0;
  // The null cipher keeps the context's record. The 32 bytes of key became 40 with padding, but
  // only the first 32 go in, in place, and all must come out at once: this call holds no last
  // block back.
  ASSERT_TRUE(EVP_CipherInit(&context, nullptr, key.data(), nullptr, decrypt) &&
              _EVP_DecryptUpdate(&context, blocks.data(), &length, blocks.data(), key.size()));
  EXPECT_EQ(to_hex(bytes_at(blocks.data(), length)), to_hex(key));
}

TEST_F(Cipher, AnIvWithoutAKeyWaitsForTheNextKey) {
  const EVP_CIPHER* cipher = EVP_cp_gost28147_89_cfb();
  // This run also leaves its IV in the context, which the init below depends on when it passes a
  // null one.
  const Bytes expected = crypt(cipher, encrypt, message).value();
  const Bytes other_iv(8);
  Bytes output(message.size());
  int length = 0;

  // The second init brings only an IV after 5 bytes have gone through. Neither it nor the empty
  // update may disturb the running stream, so the remaining bytes must continue as if nothing had
  // happened.
  ASSERT_TRUE(EVP_CipherInit(&context, cipher, key.data(), nullptr, encrypt) &&
              EVP_CipherUpdate(&context, output.data(), &length, message.data(), 5) &&
              EVP_CipherInit(&context, nullptr, nullptr, other_iv.data(), encrypt) &&
              EVP_CipherUpdate(&context, nullptr, &length, nullptr, 0) &&
              EVP_CipherUpdate(&context, &output[5], &length, &message[5], message.size() - 5));
  EXPECT_EQ(output, expected);

  // Now the key comes again without an IV, and the one given in the meantime takes effect, so the
  // output differs.
  ASSERT_TRUE(EVP_CipherInit(&context, nullptr, key.data(), nullptr, encrypt) &&
              EVP_CipherUpdate(&context, output.data(), &length, message.data(), message.size()));
  EXPECT_NE(output, expected);

  // Changing the record without giving a key leaves nothing to encrypt with, although the context
  // was keyed for the old record.
  ASSERT_TRUE(EVP_CipherInit(&context, EVP_des_cbc(), nullptr, nullptr, encrypt));
  EXPECT_FALSE(EVP_CipherUpdate(&context, output.data(), &length, message.data(), 8));
}

TEST_F(Cipher, ParametersAreWrittenAndReadInTheirStandardForms) {
  const std::string iv8 = "04080001020304050607";
  // The sequence length 0x13 is 19: 10 bytes of IV with its header and 9 of S-box identifier. A
  // changed part needs a changed length.
  const std::string with_set_a = "3013" + iv8 + "06072a850302021f01";
  const std::string with_set_z = "3015" + iv8 + "06092a8503070102050101";
  // The version a0 has its top bit set, so the INTEGER needs a leading zero byte and takes 4 bytes
  // in all; with the 10 of the IV that makes 0e.
  const std::string with_rc2_40 = "300e020200a0" + iv8;
  const std::pair<const EVP_CIPHER*, std::string> rows[] = {{EVP_cp_gost28147_89_cfb(), with_set_a},
                                                            {EVP_tc26_gost28147_89_ofb(), with_set_z},
                                                            {EVP_rus_gfb(), iv8},
                                                            {EVP_rus_ecb(), "0400"},
                                                            {EVP_des_ede3_cbc(), iv8},
                                                            {EVP_rc2_cbc(), "300d02013a" + iv8},
                                                            {EVP_rc2_40_cbc(), with_rc2_40}};
  for (const auto& [cipher, der] : rows) {
    EVP_CIPHER_CTX_cleanup(&context);
    // No key is needed, as the parameters consist of the IV and what the record or S-box adds.
    ASSERT_TRUE(EVP_CipherInit(&context, cipher, nullptr, iv.data(), encrypt));
    EXPECT_EQ(written_parameters(), der);
    EXPECT_TRUE(reads_parameters(cipher, der));
    EXPECT_EQ(written_parameters(), der);
  }

  // Reading may replace the record: the version for 40 bits turns RC2 into its 40-bit record,
  // though both have the same type.
  ASSERT_TRUE(reads_parameters(EVP_rc2_cbc(), with_rc2_40));
  EXPECT_EQ(context.cipher, EVP_rc2_40_cbc());
  EXPECT_EQ(EVP_CIPHER_type(context.cipher), Nid::rc2_cbc);
  // Likewise the S-box named in the DER prevails over the record's own.
  ASSERT_TRUE(reads_parameters(EVP_cp_gost28147_89_cfb(), with_set_z));
  EXPECT_EQ(context.sbox, TC26_GOSTE_get_sbox_B());

  // With this table in the context, writing has to fail instead of naming the record's default
  // set.
  context.sbox = TC26_GOSTE_get_sbox_A();
  EXPECT_EQ(written_parameters(), "failed");
}

TEST_F(Cipher, BadParametersLeaveNothingToDecryptWith) {
  // The lengths inside each DER are consistent, so it parses and the refusal is due to its
  // content. The 7-byte IV, for example, makes the sequence 9 + 9 = 18 bytes, 0x12.
  const std::pair<const EVP_CIPHER*, const char*> rows[] = {
      {EVP_cp_gost28147_89_cfb(), "30130408000102030405060706072a850302021f09"},  // An unknown S-box.
      {EVP_cp_gost28147_89_cfb(), "301204070001020304050606072a850302021f01"},    // A short IV.
      {EVP_cp_gost28147_89_cfb(), "300a04080001020304050607"},                    // No S-box.
      {EVP_rus_gfb(), "0409000102030405060708"},                                  // A long IV.
      {EVP_des_cbc(), "0500"},
      {EVP_rc2_cbc(), "300d02013b04080001020304050607"},  // An unknown version.
      {EVP_rc2_cbc(), "0500"},
  };
  for (const auto& [cipher, der] : rows) {
    EXPECT_FALSE(reads_parameters(cipher, der)) << der;
    // A refused read must also block a later key, or the caller could decrypt with a default IV or
    // S-box.
    EXPECT_FALSE(EVP_CipherInit(&context, nullptr, key.data(), nullptr, decrypt)) << der;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST_F(Cipher, ADamagedKeyFailsEveryCallUntilTheNextKeyAndWritesNothing) {
  for (const EVP_CIPHER* cipher : {EVP_rus_ecb(), EVP_rus_gamma(), EVP_rus_gfb(), EVP_cp_gost28147_89_cfb(),
                                   EVP_cp_gost28147_89_ofb()}) {
    SCOPED_TRACE(number_of(cipher->nid));
    Bytes output(message.size() + 8);
    int length = 0;
    // 11 bytes are one block and 3 more, so the key is damaged while the context is in the middle
    // of a block.
    ASSERT_TRUE(EVP_CipherInit(&context, cipher, key.data(), iv.data(), encrypt) &&
                EVP_CipherUpdate(&context, output.data(), &length, message.data(), 11));
    // The whole object is searched for the first 8 key bytes as they were given; an empty result
    // means they are not stored in plain form.
    EXPECT_TRUE(std::ranges::search(bytes_at(&context, sizeof context), bytes_at(key.data(), 8)).empty());

    // Flips one bit of the stored key, which the next update must notice before it writes.
    // std::get throws if the state holds something other than a GOSTE.
    std::get<GOSTE>(context.state).key[5] ^= 1;
    std::ranges::fill(output, 0);
    EXPECT_FALSE(EVP_CipherUpdate(&context, output.data(), &length, message.data(), message.size()));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(last_error(), 12);
    EXPECT_EQ(take_errors().front(), (std::array{74, 143, 12}));

    // A new IV is accepted but does not mend the key: even an update of no bytes and the final
    // still fail. Only crypt below, which brings the key again, recovers the context.
    EXPECT_TRUE(EVP_CipherInit(&context, nullptr, nullptr, iv.data(), encrypt));
    EXPECT_FALSE(EVP_CipherUpdate(&context, output.data(), &length, message.data(), 0));
    EXPECT_FALSE(EVP_CipherFinal(&context, output.data(), &length));
    EXPECT_EQ(output, Bytes(output.size()));
    EXPECT_TRUE(crypt(cipher, encrypt, message));
  }
}

TEST_F(Cipher, AFailedSelfTestFailsTheInitAndEndsTheEarlierKey) {
  const StoppedClock clock;
  const Bytes expected = crypt(EVP_rus_gfb(), encrypt, message).value();
  {
    const DamagedTable damage{GOSTE_sbox};
    // The clock stands still otherwise, so this step makes a new self test due; without it the
    // init could go by the result from before the damage.
    clock.advance(1);
    EXPECT_FALSE(EVP_CipherInit(&context, nullptr, key.data(), nullptr, encrypt));
    EXPECT_EQ(take_errors().back(), (std::array{72, 104, 11}));

    Bytes output(message.size());
    int length = 0;
    // The context held a working key before the failed init, and that key must not be usable any
    // more.
    EXPECT_FALSE(EVP_CipherUpdate(&context, output.data(), &length, message.data(), message.size()));
    EXPECT_EQ(output, Bytes(output.size()));
  }
  clock.advance(1);
  EXPECT_EQ(crypt(EVP_rus_gfb(), encrypt, message), expected);
}

}  // namespace
}  // namespace tarnwell
