// Envelopes both ways with `openssl cms` and the GOST engine: ours opened by the peer, the peer's by us, for
// RSA recipients with Triple-DES and AES and for GOST recipients on every kind of curve, and encryptedData
// with a secret key. A wrong content key, IV, S-box or padding on either side gives other content or none.
#include "messages/pkcs7/envelope.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "gost/cipher/sbox.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/names.h"
#include "keystore/random/congruential.h"
#include "messages/pkcs7/rsa_8704_key.h"
#include "messages/pkcs7/streams.h"
#include "messages/recipient/key_transport.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/key_records.h"
#include "support/peer_keys.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// The plaintext of every message here: sealed() writes it unless given another, the engine gets it
// as a file, and is_content() compares with it.
const std::string content = meshed_content();

/// One recipient: our key, and the engine's certificate for it.
struct Recipient {
  // The key and certificate files for the engine lie here, so the recipient must live as long as
  // commands that name them are run.
  ScratchDirectory directory;
  PeerKey key;
  Shared<X509> certificate;

  // Borrowed from the key. The stacks of keys built in the tests hold this same pointer.
  EVP_PKEY* record() const { return key.key->key.get(); }
  std::string engine_options() const {
    return " -inkey " + directory / "key.pem" + " -recip " + directory / "cert.pem";
  }
};

// Makes the same recipient known to both sides: the engine reads the key from a PEM file and
// issues a certificate for it, and we decode that certificate from its DER.
std::unique_ptr<Recipient> recipient_of(const PeerKind& kind) {
  auto recipient = std::make_unique<Recipient>();
  const ScratchDirectory& d = recipient->directory;
  recipient->key = peer_key(kind);
  d.write("key.pem", recipient->key.pem);
  output_of("openssl req -engine gost -new -x509 -key " + d / "key.pem" + " -out " + d / "cert.pem" +
            " -subj /CN=Tarnwell -days 2 2>/dev/null");
  // Converted to DER by the tool, so that our decoder gets the certificate's bytes without their
  // PEM wrapping.
  const std::string der =
      output_of("openssl x509 -engine gost -outform DER -in " + d / "cert.pem" + " 2>/dev/null");
  recipient->certificate = Shared<X509>{decoded(d2i_X509, to_hex(bytes_of(der)))};
  EXPECT_TRUE(recipient->certificate) << kind.name;
  return recipient;
}

Owned<PKCS7> read(ByteView der) {
  const uint8_t* in = der.data();
  return Owned<PKCS7>{d2i_PKCS7(nullptr, &in, std::ssize(der))};
}

// A negative length would turn into a huge size for the buffer, so it is raised to 0. The failure
// is still seen: the second call's result then differs from the size 0.
Bytes written(const PKCS7* record) {
  Bytes der(std::max(i2d_PKCS7(record, nullptr), 0));
  uint8_t* out = der.data();
  EXPECT_EQ(i2d_PKCS7(record, &out), std::ssize(der));
  return der;
}

/// Writes the content through the chain in pieces of the sizes given, round and round, flushing after each:
/// a flush must not pad a block cipher in the middle.
bool write_in_pieces(Stream& chain, std::string_view text, std::initializer_list<size_t> sizes) {
  // With {1, 7, 333, 16, 1000} a round takes 1357 bytes. A text of 1500 bytes needs a second round
  // with pieces of 1, 7 and 135, and the last two sizes then give empty pieces, which are written
  // and flushed as well. At least one size must be above 0, or a text that is not empty would
  // never end.
  for (size_t done = 0; done < text.size();) {
    for (const size_t size : sizes) {
      const std::string_view piece = text.substr(done, size);
      if (!chain.write(bytes_of(piece)) || !chain.flush()) return false;
      done += piece.size();
    }
  }
  return true;
}

/// A new message of the type, with the content cipher of that short name.
Owned<PKCS7> new_message(Nid type, const char* cipher) {
  Owned<PKCS7> record{PKCS7_new()};
  EXPECT_EQ(PKCS7_set_type(record.get(), type), 1);
  EXPECT_EQ(PKCS7_set_cipher(record.get(), EVP_get_cipherbyname(cipher)), 1) << cipher;
  return record;
}

/// The DER of the message once `content` went through its chain.
Bytes sealed(PKCS7* record, std::string_view text = content) {
  // The order is fixed: PKCS7_dataInit gives the chain for the recipients and cipher set so far,
  // the text goes through it, PKCS7_dataFinal stores the result in the record, and only then is
  // the record encoded.
  const std::unique_ptr<Stream> chain = PKCS7_dataInit(record, nullptr);
  EXPECT_TRUE(chain) << ::testing::PrintToString(take_errors());
  // The empty result stands for a failed start; callers that go on with the message check for it.
  if (!chain) return {};
  EXPECT_TRUE(write_in_pieces(*chain, text, {1, 7, 333, 16, 1000}));
  EXPECT_EQ(PKCS7_dataFinal(record, chain.get()), 1) << ::testing::PrintToString(take_errors());
  return written(record);
}

/// What the chain yields, read in pieces of an odd size, or nothing with a failed read.
std::optional<std::string> opened(Stream& chain, size_t piece = 5) {
  std::string all;
  Bytes buffer(piece);
  for (;;) {
    const long count = chain.read(buffer);
    if (count < 0) return std::nullopt;
    if (count == 0) return all;
    all.append(buffer.begin(), buffer.begin() + count);
  }
}

std::optional<std::string> opened_by_us(PKCS7* record, EVP_PKEY* key, X509* certificate,
                                        Stack<EVP_PKEY>* keys = nullptr, Stack<X509>* certificates = nullptr,
                                        size_t piece = 5) {
  const std::unique_ptr<Stream> chain =
      PKCS7_dataDecode(record, key, certificate, keys, certificates, nullptr);
  // No chain and a failed read give the same nullopt. A test that has to know which it was must
  // call PKCS7_dataDecode itself.
  if (!chain) return std::nullopt;
  return opened(*chain, piece);
}

/// The content, or what came instead, briefly.
::testing::AssertionResult is_content(const std::optional<std::string>& got) {
  // An empty optional never equals the text. On success the error queue is left as it is, while a
  // failure empties it into the message.
  if (got == content) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (got ? std::to_string(got->size()) + " other bytes" : "a failure")
                                       << ", errors " << ::testing::PrintToString(take_errors());
}

std::string opened_by_engine(const Recipient& recipient, const Bytes& message) {
  const std::string path = recipient.directory.write("ours.der", text_of(message));
  return output_of("openssl cms -engine gost -decrypt -binary -inform DER -in " + path +
                   recipient.engine_options() + " 2>/dev/null");
}

// `cipher` is put into the command as it stands, so it may hold several options, such as "-aes128
// -stream".
Bytes sealed_by_engine(const Recipient& recipient, const std::string& cipher) {
  const ScratchDirectory& d = recipient.directory;
  const std::string message =
      output_of("openssl cms -engine gost -encrypt -binary " + cipher + " -outform DER -in " +
                d.write("data", content) + " " + d / "cert.pem" + " 2>/dev/null");
  return Bytes{message.begin(), message.end()};
}

// Keeps only the third number of each entry, for tests where the layers below add entries of their
// own.
std::vector<int> reasons(const Errors& errors) {
  std::vector<int> seen;
  for (const auto& entry : errors) seen.push_back(entry[2]);
  return seen;
}

// The RSA entry of the peer's table. The other entries that the tests use by index are GOST keys.
const PeerKind& rsa_kind = peer_kinds[5];

class Envelope : public ::testing::Test {
 protected:
  // Installed before each test, because sealing draws random bytes and the tests should not depend
  // on the system's generator.
  void SetUp() override { RAND_set_rand_method(RAND_crand()); }  // For the CEK, the IV and the UKM.
};

// The direction from us to the engine, over all kinds of keys and several ciphers, with a second
// opening by our own code as a check of the parser.
TEST_F(Envelope, EngineOpensOursForEveryKindOfRecipient) {
  const struct {
    const PeerKind& kind;
    const char* cipher;
  } cases[] = {
      {rsa_kind, "DES-EDE3-CBC"},
      {rsa_kind, "AES-128-CBC"},
      {rsa_kind, "AES-256-CBC"},
      {peer_kinds[0], "GOST-28147-89-ParamSetISO"},
      {peer_kinds[1], "GOST-28147-89-ParamSetISO"},
      {peer_kinds[2], "RUS-GAMMAR-CP"},
      {peer_kinds[3], "GOST-28147-89-ParamSetISO"},
      {peer_kinds[4], "GOST-28147-89-ParamSetISO"},
      {peer_kinds[6], "GOST-28147-89-ParamSetISO"},
  };
  for (const auto& [kind, cipher] : cases) {
    SCOPED_TRACE(std::string{kind.name} + ", " + cipher);
    const std::unique_ptr<Recipient> recipient = recipient_of(kind);
    const Owned<PKCS7> record = new_message(Nid::pkcs7_enveloped, cipher);
    // The last argument chooses the recipient's variant. 0 is the one used for exchange with the
    // engine; 1 and 2 are tested further down.
    ASSERT_NE(PKCS7_add_recipient_ex(record.get(), recipient->certificate.get(), 0), nullptr);
    const Bytes message = sealed(record.get());
    ASSERT_FALSE(message.empty());
    EXPECT_TRUE(is_content(opened_by_engine(*recipient, message)));
    // And by us, from its DER.
    const Owned<PKCS7> parsed = read(message);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(is_content(opened_by_us(parsed.get(), recipient->record(), recipient->certificate.get())));
  }
}

// Builds its recipient by hand, as the key comes from a fixed PEM text and not from the table of
// peer keys.
TEST_F(Envelope, AnRsaKeyLongerThan8192BitsGetsItsWholeBlock) {
  // 1088 bytes of encryptedKey, more than any fixed buffer of 1024 would hold.
  Recipient recipient;
  const ScratchDirectory& d = recipient.directory;
  d.write("key.pem", rsa_8704_pem);
  output_of("openssl req -new -x509 -key " + d / "key.pem" + " -out " + d / "cert.pem" +
            " -subj /CN=Tarnwell -days 2 2>/dev/null");
  const std::string der = output_of("openssl x509 -outform DER -in " + d / "cert.pem" + " 2>/dev/null");
  recipient.certificate = Shared<X509>{decoded(d2i_X509, to_hex(bytes_of(der)))};
  ASSERT_TRUE(recipient.certificate);
  const Owned<EVP_PKEY> record{
      EVP_PKEY_read_buffer(rsa_8704_pem.data(), std::ssize(rsa_8704_pem), nullptr, nullptr, nullptr)};
  ASSERT_TRUE(record);
  // The key of a Recipient is the split form, so the decoded record is converted; the certificate
  // and this key must belong together for the opening below.
  recipient.key.key.reset(PKEY_split(record.get(), nullptr));
  ASSERT_TRUE(recipient.key.key);
  ERR_clear_error();  // The split of an RSA key leaves an entry, though it succeeds.

  const Owned<PKCS7> message = new_message(Nid::pkcs7_enveloped, "AES-128-CBC");
  ASSERT_NE(PKCS7_add_recipient_ex(message.get(), recipient.certificate.get(), 0), nullptr);
  const Bytes sent = sealed(message.get());
  ASSERT_FALSE(sent.empty());
  // Read after sealing, when the key has been encrypted. RSA gives a block as long as its modulus:
  // 8704 / 8 = 1088 bytes.
  const PKCS7_RECIP_INFO* info =
      sk_PKCS7_RECIP_INFO_value(PKCS7_get0_enveloped(message.get())->recipientinfo, 0);
  EXPECT_EQ(info->enc_key->length, 1088);
  EXPECT_TRUE(is_content(opened_by_engine(recipient, sent)));
  const Owned<PKCS7> parsed = read(sent);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(is_content(opened_by_us(parsed.get(), recipient.record(), recipient.certificate.get())));
}

// Two recipients share one encrypted content, and each must get the same content key by its own
// algorithm.
TEST_F(Envelope, OneContentKeyServesAnRsaAndAGostRecipient) {
  const std::unique_ptr<Recipient> rsa = recipient_of(rsa_kind);
  const std::unique_ptr<Recipient> gost = recipient_of(peer_kinds[3]);
  const Owned<PKCS7> record = new_message(Nid::pkcs7_enveloped, "GOST-28147-89-ParamSetISO");
  for (const Recipient* recipient : {rsa.get(), gost.get()}) {
    ASSERT_NE(PKCS7_add_recipient_ex(record.get(), recipient->certificate.get(), 0), nullptr);
  }
  const Bytes message = sealed(record.get());
  EXPECT_EQ(::ASN1_INTEGER_get(PKCS7_get0_enveloped(record.get())->version), 0);  // Key transport alone.
  // The engine gets each recipient's certificate along with the key, so each finds its own entry
  // among the two.
  EXPECT_TRUE(is_content(opened_by_engine(*rsa, message)));
  EXPECT_TRUE(is_content(opened_by_engine(*gost, message)));

  // The recipient by its certificate, by a list of certificates and keys, and the first with a key alone.
  const Owned<PKCS7> parsed = read(message);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(is_content(opened_by_us(parsed.get(), gost->record(), gost->certificate.get())));
  Owned<Stack<EVP_PKEY>> keys{sk_EVP_PKEY_new_null()};
  Owned<Stack<X509>> certificates{sk_X509_new_null()};
  // The RSA key is put first on purpose: when the certificate is the GOST one, the search must
  // pass over the first key and take the second.
  sk_EVP_PKEY_push(keys.get(), rsa->record());
  sk_EVP_PKEY_push(keys.get(), gost->record());
  sk_X509_push(certificates.get(), gost->certificate.get());
  // Three ways to name the recipient: certificate with a list of keys here, both lists next, and a
  // single key without a certificate after that.
  EXPECT_TRUE(is_content(opened_by_us(parsed.get(), nullptr, gost->certificate.get(), keys.get())));
  EXPECT_TRUE(is_content(opened_by_us(parsed.get(), nullptr, nullptr, keys.get(), certificates.get())));
  // Without a certificate the first RecipientInfo counts, in DER order: one key of the two opens it.
  const bool by_rsa = opened_by_us(parsed.get(), rsa->record(), nullptr) == content;
  const bool by_gost = opened_by_us(parsed.get(), gost->record(), nullptr) == content;
  // Which key it is depends on how the two entries sort, so the test asks only that exactly one of
  // them works. The attempt with the other leaves errors, which are dropped next.
  EXPECT_NE(by_rsa, by_gost);
  take_errors();
  sk_EVP_PKEY_zero(keys.get());  // The keys and certificates stay their holders'.
  sk_X509_zero(certificates.get());
}

// The direction from the engine to us, with each message opened twice from one record: in pieces
// of 5 with the certificate, and in large pieces without it.
TEST_F(Envelope, OpensTheEnginesEnvelopes) {
  const struct {
    const PeerKind& kind;
    const char* cipher;
  } cases[] = {
      {rsa_kind, "-des3"},
      {rsa_kind, "-aes128"},
      {peer_kinds[0], "-gost89"},
      {peer_kinds[1], "-gost89"},
      {peer_kinds[2], "-gost89"},
      {peer_kinds[3], "-gost89"},
      {peer_kinds[4], "-gost89"},
      {peer_kinds[6], "-gost89"},
      // BER of indefinite lengths, the encryptedContent a constructed OCTET STRING (RFC 5652, 6.1).
      {rsa_kind, "-aes128 -stream"},
      {peer_kinds[3], "-gost89 -stream"},
  };
  for (const auto& [kind, cipher] : cases) {
    SCOPED_TRACE(std::string{kind.name} + ", " + cipher);
    const std::unique_ptr<Recipient> recipient = recipient_of(kind);
    const Owned<PKCS7> record = read(sealed_by_engine(*recipient, cipher));
    ASSERT_TRUE(record);
    EXPECT_TRUE(is_content(opened_by_us(record.get(), recipient->record(), recipient->certificate.get())));
    // Deciphered in the caller's buffer.
    EXPECT_TRUE(is_content(opened_by_us(record.get(), recipient->record(), nullptr, nullptr, nullptr, 4096)));
  }
}

// The change is not noticed when the chain is made, only when the last block is read. It must then
// come out as a negative count, as an ordinary end would pass off damaged content as whole.
TEST_F(Envelope, ABadFinalBlockIsAFailedReadNotTheEnd) {
  const std::unique_ptr<Recipient> recipient = recipient_of(rsa_kind);
  const Bytes message = sealed_by_engine(*recipient, "-des3");
  const struct {
    const char* change;
    // Gets the encrypted bytes in place. The lambdas capture nothing, so they convert to this
    // plain function pointer.
    void (*alter)(ASN1_OCTET_STRING& encrypted);
  } cases[] = {
      {"the last byte flipped",
       [](ASN1_OCTET_STRING& encrypted) { encrypted.data[encrypted.length - 1] ^= 1; }},
      {"cut by three bytes", [](ASN1_OCTET_STRING& encrypted) { encrypted.length -= 3; }},
      {"cut by a block", [](ASN1_OCTET_STRING& encrypted) { encrypted.length -= 8; }},
  };
  for (const auto& [change, alter] : cases) {
    SCOPED_TRACE(change);
    const Owned<PKCS7> record = read(message);
    ASSERT_TRUE(record);
    alter(*PKCS7_get0_enveloped(record.get())->enc_data->enc_data);
    const std::unique_ptr<Stream> chain =
        PKCS7_dataDecode(record.get(), recipient->record(), nullptr, nullptr, nullptr, nullptr);
    // Shows that the key and the recipient are in order, so that the failures below come from
    // reading and not from the start.
    ASSERT_TRUE(chain);
    for (const size_t piece : {5, 4096}) {
      // A new chain for each size, since a chain that was read to its failure cannot start again.
      // The small pieces go through the chain's own buffer, the large ones straight into the
      // caller's.
      const std::unique_ptr<Stream> again =
          PKCS7_dataDecode(record.get(), recipient->record(), nullptr, nullptr, nullptr, nullptr);
      EXPECT_EQ(opened(*again, piece), std::nullopt) << piece;
    }
    take_errors();
  }
}

// Changes the MAC of the wrapped content key and nothing else, so the refusal must come from
// checking it and not from decoding the structure.
TEST_F(Envelope, AFlippedBitOfMacKeyIsAnIntegrityFailure) {
  const std::unique_ptr<Recipient> recipient = recipient_of(peer_kinds[1]);
  const Owned<PKCS7> record = read(sealed_by_engine(*recipient, "-gost89"));
  ASSERT_TRUE(record);
  PKCS7_RECIP_INFO* info = sk_PKCS7_RECIP_INFO_value(PKCS7_get0_enveloped(record.get())->recipientinfo, 0);
  // The key transport is a DER structure of its own inside the OCTET STRING: it is decoded,
  // changed, encoded and put back, with the lengths unchanged.
  const Owned<PKCS7_CP_KEY_TRANSPORT> transport =
      decoded(d2i_PKCS7_CP_KEY_TRANSPORT, to_hex(bytes_of(*info->enc_key)));
  ASSERT_TRUE(transport);
  transport->key_info->mac_key->data[2] ^= 0x10;
  const Bytes altered = from_hex(encoded(i2d_PKCS7_CP_KEY_TRANSPORT, transport.get()));
  ASSERT_TRUE(::ASN1_OCTET_STRING_set(info->enc_key.get(), altered.data(), std::ssize(altered)));

  EXPECT_EQ(opened_by_us(record.get(), recipient->record(), recipient->certificate.get()), std::nullopt);
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  // The first entry comes from the place that found the fault, the last from PKCS7_dataDecode,
  // which adds its own on the way out.
  EXPECT_EQ(reasons(errors).front(), 128);
  EXPECT_EQ(errors.back(), (std::array<int, 3>{33, 112, 6}));
}

/// `openssl cms` with a secret key in hexadecimal, on the file at `path`.
std::string secret_key_engine(const std::string& options, const std::string& path, const std::string& key) {
  return output_of("openssl cms -binary " + options + " -in " + path + " -secretkey " + key + " 2>/dev/null");
}

// A secret key set by the caller instead of recipients, both ways. The last two cases have keys
// shorter than the cipher's, which our side must fill with zeros as the engine's key is.
TEST_F(Envelope, EncryptedDataWithASecretKeyBothWays) {
  const ScratchDirectory d;
  const struct {
    const char* cipher;
    const char* engine_cipher;
    std::string key;
    std::string engine_key;  ///< Zero-padded to the cipher's key length.
  } cases[] = {
      {"AES-128-CBC", "-aes128", "000102030405060708090a0b0c0d0e0f", "000102030405060708090a0b0c0d0e0f"},
      {"DES-EDE3-CBC", "-des3", "0123456789abcdeffedcba9876543210",
       "0123456789abcdeffedcba98765432100000000000000000"},
      {"AES-256-CBC", "-aes256", "0a0b0c", "0a0b0c" + std::string(58, '0')},
  };
  for (const auto& [cipher, engine_cipher, key, engine_key] : cases) {
    SCOPED_TRACE(cipher);
    const Owned<PKCS7> record = new_message(Nid::pkcs7_encrypted, cipher);
    const Bytes secret = from_hex(key);
    // Set before the chain is made, since there is no recipient from which a key could come.
    ASSERT_EQ(PKCS7_set_encrypted_key(record.get(), secret.data(), std::ssize(secret)), 1);
    const std::string ours = d.write("ours.der", text_of(sealed(record.get())));
    EXPECT_TRUE(is_content(secret_key_engine("-EncryptedData_decrypt -inform DER", ours, engine_key)));

    const std::string theirs =
        secret_key_engine(std::string{"-EncryptedData_encrypt -outform DER "} + engine_cipher,
                          d.write("data", content), engine_key);
    const Owned<PKCS7> parsed = read(bytes_of(theirs));
    ASSERT_TRUE(parsed);
    // The message does not carry the key, so it has to be set again on the record that was read.
    ASSERT_EQ(PKCS7_set_encrypted_key(parsed.get(), secret.data(), std::ssize(secret)), 1);
    EXPECT_TRUE(is_content(opened_by_us(parsed.get(), nullptr, nullptr)));
  }
}

/// GOST 28147-89, 6 (cipher feedback) by hand over single ECB blocks: each gamma block is the previous
/// ciphertext block encrypted, the first the IV; no key meshing.
Bytes cfb_by_hand(ByteView key, ByteView iv, ByteView sbox, std::string_view text) {
  const GOSTE ecb = keyed_context(GosteMode::ecb, 1, key, {}, sbox);
  Bytes feedback(iv.begin(), iv.end());
  Bytes out;
  for (size_t at = 0; at < text.size(); at += 8) {
    const Bytes gamma = run_whole(ecb, feedback);
    const size_t length = std::min<size_t>(8, text.size() - at);
    for (size_t i = 0; i < length; ++i) out.push_back(gamma[i] ^ static_cast<uint8_t>(text[at + i]));
    // The ciphertext just written, not the text, is the input of the next step.
    feedback.assign(out.end() - static_cast<long>(length), out.end());
  }
  return out;
}

// Checks the bytes of a cipher that the engine cannot open against the calculation by hand, and
// then opens the message here.
TEST_F(Envelope, RusGammarContentIsCfbUnderOurSboxWithTheIvAsParameters) {
  // No peer knows cipher 174. Past 1024 bytes the key stays the same, unlike RFC 4357's meshing.
  const Bytes key = from_hex("546d203368656c326973652073736e62206167796967747473656865202c3d73");
  const Owned<PKCS7> record{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(record.get(), Nid::pkcs7_encrypted), 1);
  ASSERT_EQ(PKCS7_set_cipher(record.get(), EVP_rus_gfb()), 1);
  ASSERT_EQ(PKCS7_set_encrypted_key(record.get(), key.data(), std::ssize(key)), 1);
  // Called for what it leaves in the record; the structure is examined below, and the DER is
  // written again later.
  sealed(record.get());
  const PKCS7_ENC_CONTENT& sent = *PKCS7_get0_encrypted(record.get())->enc_data;
  EXPECT_EQ(encoded(::i2d_ASN1_OBJECT, sent.algorithm->algorithm), oid(174));
  const ASN1_TYPE* parameter = sent.algorithm->parameter;
  // The parameters are the bare OCTET STRING with the IV, not the SEQUENCE of IV and parameter set
  // that the next test writes.
  ASSERT_TRUE(parameter != nullptr && parameter->type == V_ASN1_OCTET_STRING);
  const ByteView iv = bytes_of(*parameter->value.octet_string);
  ASSERT_EQ(iv.size(), 8U);
  // The S-box is not named in the message. Both sides take the 64 bytes of the library's own
  // table, and with another one these bytes would differ.
  EXPECT_EQ(to_hex(bytes_of(*sent.enc_data)),
            to_hex(cfb_by_hand(key, iv, bytes_at(GOSTE_get_sbox(), 64), content)));

  // The same bytes, opened here.
  const Owned<PKCS7> parsed = read(written(record.get()));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(PKCS7_set_encrypted_key(parsed.get(), key.data(), std::ssize(key)), 1);
  EXPECT_TRUE(is_content(opened_by_us(parsed.get(), nullptr, nullptr)));
}

TEST_F(Envelope, AContentCipherUnderAnUnknownSboxIsRefused) {
  const Bytes key(32, 0x3c);
  const Owned<PKCS7> record{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(record.get(), Nid::pkcs7_encrypted), 1);
  ASSERT_EQ(PKCS7_set_cipher(record.get(), EVP_cp_gost28147_89_cfb()), 1);
  ASSERT_EQ(PKCS7_set_encrypted_key(record.get(), key.data(), std::ssize(key)), 1);
  // One good message serves both cases: it is first opened unchanged, so a later refusal can only
  // come from the replaced parameters.
  const Bytes der = sealed(record.get());
  const Owned<PKCS7> intact = read(der);
  ASSERT_TRUE(intact);
  ASSERT_EQ(PKCS7_set_encrypted_key(intact.get(), key.data(), std::ssize(key)), 1);
  EXPECT_TRUE(is_content(opened_by_us(intact.get(), nullptr, nullptr)));
  // Gost28147-89-Parameters (RFC 4357, 10.1): the IV, then encryptionParamSet, here 1.2.3.4 and then the
  // OID of a hash parameter set, which is no S-box of the cipher.
  for (const std::string& parameter_set : {std::string{"06032a0304"}, oid(288)}) {
    SCOPED_TRACE(parameter_set);
    const Owned<PKCS7> parsed = read(der);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(PKCS7_set_encrypted_key(parsed.get(), key.data(), std::ssize(key)), 1);
    const Bytes parameters = from_hex(sequence("04080001020304050607" + parameter_set));
    Owned<ASN1_STRING> sequence_string{::ASN1_STRING_new()};
    ASSERT_TRUE(::ASN1_STRING_set(sequence_string.get(), parameters.data(), std::ssize(parameters)));
    ::ASN1_TYPE_set(PKCS7_get0_encrypted(parsed.get())->enc_data->algorithm->parameter, V_ASN1_SEQUENCE,
                    sequence_string.release());
    // The IV is changed too, but in cipher feedback a wrong IV would still give content, only a
    // different one. Nullopt therefore shows that the parameters were refused.
    EXPECT_EQ(opened_by_us(parsed.get(), nullptr, nullptr), std::nullopt);
    // The same entry that a content algorithm that is no cipher leaves in
    // RefusesWhatCannotBeOpened.
    EXPECT_EQ(take_errors().back(), (std::array<int, 3>{33, 112, 111}));
  }
}

/// A certificate that holds the key and the serial number, and nothing else but an empty issuer.
Shared<X509> certificate_of(EVP_PKEY* key, long serial = 1) {
  Shared<X509> certificate{X509_new()};
  EXPECT_EQ(X509_set_pubkey(certificate.get(), key), 1);
  const Owned<ASN1_INTEGER> number{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(number.get(), serial);
  EXPECT_EQ(X509_set_serialNumber(certificate.get(), number.get()), 1);
  return certificate;
}

// Shows what PKCS7_RECIP_INFO_set derives from the type of the certificate's key: the version, the
// key encryption algorithm, or a refusal.
TEST_F(Envelope, KeyRulesOfRecipients) {
  const struct {
    int type;
    // 0 for key transport and 3 for key agreement, as RFC 5652 numbers the two kinds of recipient.
    long version;
    int algorithm;  ///< 0: the certificate's own.
    // Empty where the key is accepted; the same field decides the expected return value.
    std::vector<int> reasons;
  } cases[] = {
      {6, 0, 0, {}},     {271, 0, 0, {}},   {388, 0, 0, {}},   {116, 3, 185, {}},
      {181, 3, 197, {}}, {177, 0, 0, {16}}, {272, 0, 0, {16}},
  };
  for (const auto& [type, version, algorithm, expected] : cases) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> key = sample_record(type);
    ASSERT_TRUE(key);
    const Shared<X509> certificate = certificate_of(key.get());
    const Owned<PKCS7_RECIP_INFO> info{PKCS7_RECIP_INFO_new()};
    EXPECT_EQ(PKCS7_RECIP_INFO_set(info.get(), certificate.get()), expected.empty() ? 1 : 0);
    const Errors errors = take_errors();
    EXPECT_EQ(reasons(errors), expected);
    // A refused key leaves no filled entry to examine, so the loop goes on with the next type.
    if (!expected.empty()) {
      EXPECT_EQ(errors.front(), (std::array<int, 3>{33, 117, 16}));
      continue;
    }
    EXPECT_EQ(::ASN1_INTEGER_get(info->version.get()), version);
    // Taken from the public key in the certificate, which is the algorithm that transport
    // recipients must repeat.
    const Nid own = OBJ_obj2nid(X509_get_X509_PUBKEY(certificate.get())->algor->algorithm);
    EXPECT_EQ(OBJ_obj2nid(info->key_enc_algor->algorithm.get()), algorithm == 0 ? own : Nid{algorithm});
    // The entry refers to the certificate record itself and not to a duplicate of it.
    EXPECT_EQ(info->cert.get(), certificate.get());
  }

  // A key that does not decode is refused as one of an unknown kind.
  const Shared<X509> keyless{X509_new()};
  const Owned<PKCS7_RECIP_INFO> info{PKCS7_RECIP_INFO_new()};
  EXPECT_EQ(PKCS7_RECIP_INFO_set(info.get(), keyless.get()), 0);
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  // The last entry is compared and not the first, because the failed decoding of the key may leave
  // its own entries before it.
  EXPECT_EQ(errors.back(), (std::array<int, 3>{33, 117, 16}));
}

// A recipient can be added only to an enveloped message; with the flag set, each one gets user
// keying material of its own.
TEST_F(Envelope, RecipientsGoOnlyIntoEnvelopesAndGetTheirOwnUkm) {
  const Owned<EVP_PKEY> key = sample_record(388);
  const Shared<X509> certificate = certificate_of(key.get());

  Owned<PKCS7> signed_data{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(signed_data.get(), Nid::pkcs7_signed), 1);
  EXPECT_EQ(PKCS7_add_recipient_ex(signed_data.get(), certificate.get(), 0), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{33, 102, 113}}));

  Owned<PKCS7> record{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(record.get(), Nid::pkcs7_enveloped), 1);
  // Set before the recipients are added, as the material is made when a recipient is added: it is
  // there right afterwards, without PKCS7_dataInit.
  record->flags = record->flags | CmsFlag::recipient_ukm;
  const PKCS7_RECIP_INFO* first = PKCS7_add_recipient_ex(record.get(), certificate.get(), 0);
  const PKCS7_RECIP_INFO* second = PKCS7_add_recipient_ex(record.get(), certificate.get(), 2);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_EQ(second->variant, RecipientVariant::pseudo);
  ASSERT_TRUE(first->ukm && second->ukm);
  EXPECT_EQ(first->ukm->length, 64);
  EXPECT_EQ(second->ukm->length, 64);
  // The certificate is the same both times, so a value derived from it, or one made once for the
  // message, would be equal here.
  EXPECT_NE(to_hex(bytes_of(*first->ukm)), to_hex(bytes_of(*second->ukm)));
}

/// RFC 5652, 6.1: a KeyAgreeRecipientInfo makes the envelope version 2, unless the pseudo variant carries
/// it inside a version-0 entry. No peer reads DSA recipients: the message is opened here.
TEST_F(Envelope, AgreementRecipientsInTheCurrentAndPseudoVariants) {
  const Owned<EVP_PKEY> rsa = sample_record(6);
  const Owned<EVP_PKEY> dsa = sample_record(116);
  const Shared<X509> rsa_certificate = certificate_of(rsa.get(), 1);
  const Shared<X509> dsa_certificate = certificate_of(dsa.get(), 2);
  // The pseudo variant must show the algorithm of the certificate's key in place of the agreement
  // algorithm.
  const Nid dsa_algorithm = OBJ_obj2nid(X509_get_X509_PUBKEY(dsa_certificate.get())->algor->algorithm);
  const struct {
    int variant;
    long envelope_version;
    long dsa_version;
    Nid dsa_key_encryption;
    // The current variant has one entry in recipient_encrypted_keys; the pseudo one leaves the
    // list empty and carries the agreement in another place of the entry.
    int encrypted_keys;
  } cases[] = {
      {0, 2, 3, Nid::esdh, 1},
      {2, 0, 0, dsa_algorithm, 0},
  };
  for (const auto& [variant, envelope_version, dsa_version, dsa_key_encryption, encrypted_keys] : cases) {
    SCOPED_TRACE(variant);
    const Owned<PKCS7> record = new_message(Nid::pkcs7_enveloped, "DES-EDE3-CBC");
    ASSERT_NE(PKCS7_add_recipient_ex(record.get(), rsa_certificate.get(), variant), nullptr);
    // Borrowed from the message. It is examined after sealing, which fills in the same entry.
    const PKCS7_RECIP_INFO* agreement = PKCS7_add_recipient_ex(record.get(), dsa_certificate.get(), variant);
    ASSERT_NE(agreement, nullptr);
    const Bytes message = sealed(record.get());
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(::ASN1_INTEGER_get(PKCS7_get0_enveloped(record.get())->version), envelope_version);
    EXPECT_EQ(::ASN1_INTEGER_get(agreement->version.get()), dsa_version);
    EXPECT_EQ(OBJ_obj2nid(agreement->key_enc_algor->algorithm.get()), dsa_key_encryption);
    EXPECT_EQ(sk_PKCS7_RECIP_ENC_KEY_num(agreement->recipient_encrypted_keys.get()), encrypted_keys);

    const Owned<PKCS7> parsed = read(message);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(::ASN1_INTEGER_get(PKCS7_get0_enveloped(parsed.get())->version), envelope_version);
    // Both recipients open the same parsed message, so neither variant may disturb the RSA entry
    // beside the agreement.
    EXPECT_TRUE(is_content(opened_by_us(parsed.get(), dsa.get(), dsa_certificate.get())));
    EXPECT_TRUE(is_content(opened_by_us(parsed.get(), rsa.get(), rsa_certificate.get())));
  }
}

// With variant 1 the recipient is accepted when it is added and fails only when PKCS7_dataInit has
// to encrypt the content key for it.
TEST_F(Envelope, LegacyRecipientsRefuseWhatTheyCannotCarry) {
  const struct {
    int type;
    const char* cipher;
    int reason;
  } cases[] = {
      {388, "GOST-28147-89-ParamSetISO", 118},
      {181, "GOST-28147-89-ParamSetISO", 111},
  };
  for (const auto& [type, cipher, reason] : cases) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> key = sample_record(type);
    const Shared<X509> certificate = certificate_of(key.get());
    const Owned<PKCS7> record = new_message(Nid::pkcs7_enveloped, cipher);
    ASSERT_NE(PKCS7_add_recipient_ex(record.get(), certificate.get(), 1), nullptr);
    EXPECT_EQ(PKCS7_dataInit(record.get(), nullptr), nullptr);
    const std::vector<int> seen = reasons(take_errors());
    // The reason may be followed or preceded by entries of other layers, so it is searched for in
    // the whole list.
    EXPECT_NE(std::ranges::find(seen, reason), seen.end()) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.back(), 6);  // PKCS7_dataInit's own.
  }
}

// Takes one good message and spoils a single part of it in each case; every refusal must come from
// PKCS7_dataDecode with exactly one entry. Wrong recipients and a missing cipher follow after the
// table.
TEST_F(Envelope, RefusesWhatCannotBeOpened) {
  const std::unique_ptr<Recipient> recipient = recipient_of(rsa_kind);
  const Bytes message = sealed_by_engine(*recipient, "-aes128");
  const struct {
    const char* change;
    // Changes the decoded structure directly, for states that are easier to make in memory than in
    // DER.
    void (*alter)(PKCS7_ENVELOPE& envelope);
    Errors errors;
  } cases[] = {
      {"no recipient",
       [](PKCS7_ENVELOPE& envelope) {
         sk_PKCS7_RECIP_INFO_pop_free(envelope.recipientinfo, PKCS7_RECIP_INFO_free),
             envelope.recipientinfo = sk_PKCS7_RECIP_INFO_new_null();
       },
       {{33, 112, 116}}},
      {"an agreement without RecipientEncryptedKeys",
       [](PKCS7_ENVELOPE& envelope) {
         ::ASN1_INTEGER_set(sk_PKCS7_RECIP_INFO_value(envelope.recipientinfo, 0)->version.get(), 3);
       },
       {{33, 112, 122}}},
      {"a version that no long holds",
       [](PKCS7_ENVELOPE& envelope) {
         // Nine bytes, 01 and eight zeros. A conversion that kept only the low 64 bits would read
         // 0, the version of an ordinary RSA entry, and the message would open.
         constexpr uint8_t two_to_the_64[] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
         ::ASN1_STRING_set(sk_PKCS7_RECIP_INFO_value(envelope.recipientinfo, 0)->version.get(), two_to_the_64,
                           sizeof two_to_the_64);
       },
       {{33, 112, 122}}},
      {"no encryptedContent",
       [](PKCS7_ENVELOPE& envelope) {
         ::ASN1_OCTET_STRING_free(envelope.enc_data->enc_data);
         envelope.enc_data->enc_data = nullptr;
       },
       {{33, 112, 103}}},
      {"an unknown cipher",
       [](PKCS7_ENVELOPE& envelope) {
         ::ASN1_OBJECT_free(envelope.enc_data->algorithm->algorithm);
         // A digest algorithm: a known OID, but not one of a cipher.
         envelope.enc_data->algorithm->algorithm = OBJ_nid2obj(Nid::sha256).release();
       },
       {{33, 112, 111}}},
  };
  for (const auto& [change, alter, errors] : cases) {
    SCOPED_TRACE(change);
    // Decoded anew for each case, since the change stays in the record.
    const Owned<PKCS7> record = read(message);
    ASSERT_TRUE(record);
    alter(*PKCS7_get0_enveloped(record.get()));
    EXPECT_EQ(PKCS7_dataDecode(record.get(), recipient->record(), nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(take_errors(), errors);
    EXPECT_EQ(::ERR_peek_error(), 0U);  // libcrypto's queue, which the process shares
  }

  const Owned<PKCS7> record = read(message);
  const std::unique_ptr<Recipient> stranger = recipient_of(rsa_kind);
  // The certificate belongs to another key and names no entry of the message. Without any private
  // key this gives one error, and with the stranger's key a different one.
  EXPECT_EQ(opened_by_us(record.get(), nullptr, stranger->certificate.get()), std::nullopt);
  EXPECT_EQ(take_errors(), (Errors{{33, 112, 117}}));
  EXPECT_EQ(opened_by_us(record.get(), stranger->record(), stranger->certificate.get()), std::nullopt);
  EXPECT_EQ(take_errors(), (Errors{{33, 112, 115}}));

  // An enveloped message whose cipher was never set: the sending side stops at once, with a single
  // entry.
  const Owned<PKCS7> unciphered{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(unciphered.get(), Nid::pkcs7_enveloped), 1);
  EXPECT_EQ(PKCS7_dataInit(unciphered.get(), nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{33, 105, 124}}));
}

}  // namespace
}  // namespace tarnwell
