// The token's stand-in, driven by plain PKCS #11 calls. It computes with our own GOST code, so only the
// answers of other implementations can show that it has the standard's byte orders.
#include <thread>

#include "gost/curve/built_in.h"
#include "support/ecgost.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

constexpr CK_FLAGS read_only = CKF_SERIAL_SESSION;
constexpr CK_FLAGS read_write = CKF_SERIAL_SESSION | CKF_RW_SESSION;

/// For each of `token_answers`.
struct Algorithm {
  const ECURVE_DEF* curve;
  CK_MECHANISM_TYPE generate, digest, sign, derive;
};
// Ordered as token_answers, since for_each_answer pairs the two by position. The first two rows
// share a curve and differ in the digest and in the way of deriving.
constexpr Algorithm algorithms[] = {
    {ECGOST_get_cp256a(), 0x1200, 0x1210, 0x1201, 0x1204},
    {ECGOST_get_cp256a(), 0x1200, 0xD4321012, 0x1201, 0xD4321007},
    {ECGOST_get_gost3410_2012_256_paramSetA(), 0x1200, 0xD4321012, 0x1201, 0xD4321007},
    {ECGOST_get_gost3410_2012_512_paramSetA(), 0xD4321005, 0xD4321013, 0xD4321006, 0xD4321007},
};

/// Values in the form of a template.
class Template {
 public:
  // The entries point into values_, so values_ must not change afterwards, and a copied Template
  // would still point into the one it came from.
  explicit Template(TokenObject values) : values_{std::move(values)} {
    for (auto& [type, value] : values_) entries_.push_back({type, value.data(), value.size()});
  }
  CK_ATTRIBUTE* data() { return entries_.data(); }
  CK_ULONG size() const { return entries_.size(); }

 private:
  TokenObject values_;
  std::vector<CK_ATTRIBUTE> entries_;
};

TokenObject of_class(CK_OBJECT_CLASS object_class, TokenObject values = {}) {
  values[CKA_CLASS] = number_value(object_class);
  return values;
}

TokenObject data_object(bool on_token, bool is_private) {
  return of_class(CKO_DATA, {{CKA_TOKEN, flag_value(on_token)}, {CKA_PRIVATE, flag_value(is_private)}});
}

// A key made from this template can be read back with value_of, which a sensitive or unextractable
// one would refuse.
Template readable_key() {
  return Template{{{CKA_SENSITIVE, flag_value(false)},
                   {CKA_EXTRACTABLE, flag_value(true)},
                   {CKA_GOST28147_PARAMS, from_hex("06072a850302021f01")}}};
}

bool verifies(const Algorithm& algorithm, ByteView point, ByteView digest, ByteView signature) {
  // verify wants the digest in the opposite byte order to the one that C_Sign gets.
  return verify(cryptopro_form, public_key_of(algorithm.curve, point).get(), reversed(digest), signature) ==
         1;
}

// Opens a read-write session as the user for every test. The helpers work through the session
// member, so a test that puts another handle there redirects them.
class StandIn : public testing::Test {
 protected:
  StandIn() {
    token->reset();
    EXPECT_EQ(p11.C_Initialize(nullptr), CKR_OK);
    session = open(read_write);
    EXPECT_EQ(log_in(), CKR_OK);
  }
  ~StandIn() override { EXPECT_EQ(p11.C_Finalize(nullptr), CKR_OK); }

  CK_SESSION_HANDLE open(CK_FLAGS flags) const {
    CK_SESSION_HANDLE handle = 0;
    EXPECT_EQ(p11.C_OpenSession(TokenControl::slot, flags, nullptr, nullptr, &handle), CKR_OK);
    return handle;
  }

  CK_RV log_in(std::string_view pin = TokenControl::user_pin, CK_USER_TYPE user = CKU_USER) const {
    return p11.C_Login(session, user, text_value(pin).data(), pin.size());
  }

  /// The state of a session, or the refusal.
  CK_ULONG state_of(CK_SESSION_HANDLE handle) const {
    CK_SESSION_INFO info{};
    const CK_RV result = p11.C_GetSessionInfo(handle, &info);
    // Session states go from 0 to 4 and the refusals expected in the tests are larger, so one
    // number can carry both.
    return result == CKR_OK ? info.state : result;
  }

  CK_RV create(const TokenObject& values) {
    Template attributes{values};
    return p11.C_CreateObject(session, attributes.data(), attributes.size(), &made);
  }

  CK_RV change(CK_OBJECT_HANDLE object, const TokenObject& values) const {
    Template attributes{values};
    return p11.C_SetAttributeValue(session, object, attributes.data(), attributes.size());
  }

  std::vector<CK_OBJECT_HANDLE> find(const TokenObject& values = {}) const {
    Template attributes{values};
    std::vector<CK_OBJECT_HANDLE> found(16);
    CK_ULONG count = 0;
    EXPECT_EQ(p11.C_FindObjectsInit(session, attributes.data(), attributes.size()), CKR_OK);
    EXPECT_EQ(p11.C_FindObjects(session, found.data(), found.size(), &count), CKR_OK);
    // Ends the search, without which the session could not begin another.
    EXPECT_EQ(p11.C_FindObjectsFinal(session), CKR_OK);
    found.resize(count);
    return found;
  }

  Bytes value_of(CK_OBJECT_HANDLE object) const {
    // Room for the longest value, the two 64-byte coordinates of a point on the 512-bit curve. A
    // refusal gives an empty result.
    Bytes value(128);
    CK_ATTRIBUTE attribute{CKA_VALUE, value.data(), value.size()};
    const CK_RV result = p11.C_GetAttributeValue(session, object, &attribute, 1);
    value.resize(result == CKR_OK ? attribute.ulValueLen : 0);
    return value;
  }

  CK_OBJECT_HANDLE import(const KnownAnswer& answer) const {
    token.import_key_pair("key", key_pair_of(answer));
    // The last private key found is the one just stored, as objects are found in the order of
    // making. It is visible only while the user is logged in.
    return find(of_class(CKO_PRIVATE_KEY)).back();
  }

  /// The output of `C_Digest` or `C_Sign`.
  static Bytes finish(CK_C_Sign function, CK_SESSION_HANDLE handle, Bytes input) {
    // C_Digest and C_Sign have the same parameters, so one pointer type serves both. 128 bytes
    // hold the signature of a 512-bit key.
    Bytes output(128);
    CK_ULONG length = output.size();
    EXPECT_EQ(function(handle, input.data(), input.size(), output.data(), &length), CKR_OK);
    output.resize(length);
    return output;
  }

  CK_RV begin_signing(CK_MECHANISM_TYPE type, CK_OBJECT_HANDLE key) const {
    CK_MECHANISM mechanism{type};
    return p11.C_SignInit(session, &mechanism, key);
  }

  CK_RV derive(CK_MECHANISM_TYPE type, CK_OBJECT_HANDLE key, Bytes peer, Bytes ukm) {
    // The same input is prepared in the two forms that the mechanisms take: this record of
    // pointers for CKM_GOSTR3410_DERIVE, the string of bytes for the other one. The pointers lead
    // into the function's own copies, which live until the call is over.
    CK_GOSTR3410_DERIVE_PARAMS record{CKD_NULL, peer.data(), peer.size(), ukm.data(), ukm.size()};
    // Lengths are written as four bytes, lowest first: 40000000 is 64, 80000000 is 128, and
    // 08000000 announces the ukm, which must therefore have 8 bytes.
    Bytes string = from_hex((peer.size() == 64 ? "0100000040000000" : "0100000080000000") + to_hex(peer) +
                            "08000000" + to_hex(ukm));
    CK_MECHANISM mechanism = type == CKM_GOSTR3410_DERIVE ? CK_MECHANISM{type, &record, sizeof record}
                                                          : CK_MECHANISM{type, string.data(), string.size()};
    Template attributes = readable_key();
    return p11.C_DeriveKey(session, &mechanism, key, attributes.data(), attributes.size(), &made);
  }

  CK_RV unwrap(CK_OBJECT_HANDLE key, Bytes wrapped) {
    CK_GOSTR3410_KEY_WRAP_PARAMS record{};
    CK_MECHANISM mechanism{CKM_GOSTR3410_KEY_WRAP, &record, sizeof record};
    Template attributes = readable_key();
    return p11.C_UnwrapKey(session, &mechanism, key, wrapped.data(), wrapped.size(), attributes.data(),
                           attributes.size(), &made);
  }

  void for_each_answer(auto test) const {
    ASSERT_EQ(answers.size(), std::size(algorithms));
    for (size_t i = 0; i < answers.size(); ++i) {
      SCOPED_TRACE(answers[i].where);
      // An ASSERT that fails inside test ends only that call, and the next answer is still tried.
      test(answers[i], algorithms[i]);
    }
  }

  const LoadedToken token;
  const CK_FUNCTION_LIST& p11 = token.functions();
  const std::vector<KnownAnswer> answers = token_answers();
  CK_SESSION_HANDLE session = 0;
  // The handle of the last object that create, derive or unwrap made; a later success replaces it.
  CK_OBJECT_HANDLE made = 0;
};

TEST_F(StandIn, DigestsAndSignsAsOtherImplementationsDo) {
  for_each_answer([&](const KnownAnswer& answer, const Algorithm& algorithm) {
    const Bytes digest = answer.bytes("digest");
    CK_MECHANISM mechanism{algorithm.digest};
    ASSERT_EQ(p11.C_DigestInit(session, &mechanism), CKR_OK);
    EXPECT_EQ(finish(p11.C_Digest, session, answer.bytes("message")), digest);

    // The known signature pins the verifier, and the verifier the token.
    const Bytes point = answer.bytes("public_value");
    ASSERT_TRUE(verifies(algorithm, point, digest, answer.bytes("signature")));
    ASSERT_EQ(begin_signing(algorithm.sign, import(answer)), CKR_OK);
    EXPECT_TRUE(verifies(algorithm, point, digest, finish(p11.C_Sign, session, digest)));
  });

  // This mechanism digests for itself, so it gets the message, while the verifier still gets the
  // known digest.
  const KnownAnswer& answer = answers[1];
  ASSERT_EQ(begin_signing(CKM_GOSTR3410_WITH_GOSTR3411_12_256, import(answer)), CKR_OK);
  EXPECT_TRUE(verifies(algorithms[1], answer.bytes("public_value"), answer.bytes("digest"),
                       finish(p11.C_Sign, session, answer.bytes("message"))));
}

TEST_F(StandIn, DerivesAndUnwrapsTheKnownKeys) {
  for_each_answer([&](const KnownAnswer& answer, const Algorithm& algorithm) {
    const CK_OBJECT_HANDLE key = import(answer);
    Bytes peer = answer.bytes("peer_value");
    ASSERT_EQ(derive(algorithm.derive, key, peer, answer.bytes("ukm")), CKR_OK);
    EXPECT_EQ(value_of(made), answer.bytes("derived_value"));
    // One changed bit, and the value is no longer a point of the curve.
    peer[0] ^= 1;
    EXPECT_EQ(derive(algorithm.derive, key, peer, answer.bytes("ukm")), CKR_MECHANISM_PARAM_INVALID);

    Bytes wrapped = answer.bytes("wrapped_key");
    ASSERT_EQ(unwrap(key, wrapped), CKR_OK);
    EXPECT_EQ(value_of(made), answer.bytes("unwrapped_value"));
    wrapped[10] ^= 1;  // In the encrypted key.
    EXPECT_EQ(unwrap(key, wrapped), CKR_WRAPPED_KEY_INVALID);
    wrapped.pop_back();
    EXPECT_EQ(unwrap(key, wrapped), CKR_WRAPPED_KEY_INVALID);
  });
}

TEST_F(StandIn, GeneratesPairsThatSign) {
  for_each_answer([&](const KnownAnswer& answer, const Algorithm& algorithm) {
    Template public_part{{{CKA_GOSTR3410_PARAMS, answer.bytes("curve")},
                          {CKA_GOSTR3411_PARAMS, answer.bytes("digest_parameters")}}};
    // Only signing is asked for, which is why the derivation below is refused.
    Template private_part{{{CKA_SIGN, flag_value(true)}}};
    CK_OBJECT_HANDLE public_key = 0;
    const auto generate = [&](CK_MECHANISM mechanism) {
      return p11.C_GenerateKeyPair(session, &mechanism, public_part.data(), public_part.size(),
                                   private_part.data(), private_part.size(), &public_key, &made);
    };
    // Asks first for the mechanism of the other key size: 0x1200 makes 256-bit pairs and
    // 0xD4321005 512-bit ones.
    EXPECT_EQ(generate({algorithm.generate == 0x1200 ? 0xD4321005 : 0x1200}), CKR_TEMPLATE_INCONSISTENT);
    ASSERT_EQ(generate({algorithm.generate}), CKR_OK);
    ASSERT_EQ(begin_signing(algorithm.sign, made), CKR_OK);
    const Bytes digest = answer.bytes("digest");
    EXPECT_TRUE(verifies(algorithm, value_of(public_key), digest, finish(p11.C_Sign, session, digest)));
    EXPECT_EQ(derive(algorithm.derive, made, value_of(public_key), Bytes(8)), CKR_KEY_FUNCTION_NOT_PERMITTED);
  });
  // Two objects for each of the four answers; the refused requests left none.
  EXPECT_EQ(token->objects().size(), 8u);
}

TEST_F(StandIn, KeepsASignatureActiveOnlyWhileItTellsTheLength) {
  const CK_OBJECT_HANDLE key = import(answers[0]);
  EXPECT_EQ(begin_signing(CKM_GOSTR3410_512, key), CKR_KEY_TYPE_INCONSISTENT);
  ASSERT_EQ(begin_signing(CKM_GOSTR3410, key), CKR_OK);
  Bytes digest(32);
  Bytes signature(64);
  // No buffer asks for the length, and 63 bytes are one too few. Both put 64 into length and leave
  // the operation active, so a second start is refused.
  for (CK_BYTE* out : {static_cast<CK_BYTE*>(nullptr), signature.data()}) {
    CK_ULONG length = 63;
    EXPECT_EQ(p11.C_Sign(session, digest.data(), 32, out, &length), out ? CKR_BUFFER_TOO_SMALL : CKR_OK);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(begin_signing(CKM_GOSTR3410, key), CKR_OPERATION_ACTIVE);
  }
  CK_ULONG length = 64;
  // A wrong data length does end the operation, so the right call after it finds none.
  EXPECT_EQ(p11.C_Sign(session, digest.data(), 31, signature.data(), &length), CKR_DATA_LEN_RANGE);
  EXPECT_EQ(p11.C_Sign(session, digest.data(), 32, signature.data(), &length), CKR_OPERATION_NOT_INITIALIZED);
}

TEST_F(StandIn, ChecksEveryAttributeOfANewObject) {
  const KnownAnswer& answer = answers[0];
  const TokenObject key = of_class(CKO_PUBLIC_KEY, {{CKA_KEY_TYPE, number_value(CKK_GOSTR3410)},
                                                    {CKA_GOSTR3410_PARAMS, answer.bytes("curve")},
                                                    {CKA_GOSTR3411_PARAMS, answer.bytes("digest_parameters")},
                                                    {CKA_VALUE, answer.bytes("public_value")}});
  // Each case sets one attribute of a template that is otherwise good. A CK_TRUE in the size of a
  // CK_ULONG is no CK_BBOOL, a reversed point is not on the curve, and an attribute foreign to the
  // class is refused even when empty. The label, the last, shows that the template itself is
  // accepted.
  const std::tuple<CK_ATTRIBUTE_TYPE, Bytes, CK_RV> cases[] = {
      {CKA_CLASS, Bytes(sizeof(CK_ULONG) / 2), CKR_ATTRIBUTE_VALUE_INVALID},
      {CKA_TOKEN, number_value(CK_TRUE), CKR_ATTRIBUTE_VALUE_INVALID},
      {CKA_VALUE, reversed(answer.bytes("public_value")), CKR_ATTRIBUTE_VALUE_INVALID},
      {CKA_GOSTR3411_PARAMS, from_hex("2a850302021e01"), CKR_ATTRIBUTE_VALUE_INVALID},
      {CKA_GOSTR3410_PARAMS, answer.bytes("digest_parameters"), CKR_DOMAIN_PARAMS_INVALID},
      {CKA_KEY_TYPE, number_value(CKK_GOSTR3410_512), CKR_TEMPLATE_INCONSISTENT},
      {CKA_APPLICATION, {}, CKR_ATTRIBUTE_TYPE_INVALID},
      {CKA_LABEL, {}, CKR_OK},
  };
  for (const auto& [type, value, result] : cases) {
    TokenObject changed = key;
    changed[type] = value;
    EXPECT_EQ(create(changed), result) << type;
  }
  EXPECT_EQ(create(of_class(CKO_CERTIFICATE)), CKR_TEMPLATE_INCOMPLETE);
  EXPECT_EQ(token->objects().size(), 1u);
}

TEST_F(StandIn, GuardsTheValueOfAPrivateKey) {
  const CK_OBJECT_HANDLE key = import(answers[0]);
  Bytes room(32);
  // In turn: an attribute that the key lacks, too little room, a question for the length alone,
  // and the guarded value.
  CK_ATTRIBUTE attributes[] = {
      {CKA_GOST28147_PARAMS}, {CKA_LABEL, room.data(), 10}, {CKA_ID}, {CKA_VALUE, room.data(), 32}};
  const CK_RV results[] = {CKR_ATTRIBUTE_TYPE_INVALID, CKR_BUFFER_TOO_SMALL, CKR_OK, CKR_ATTRIBUTE_SENSITIVE};
  for (size_t i = 0; i < std::size(results); ++i) {
    EXPECT_EQ(p11.C_GetAttributeValue(session, key, &attributes[i], 1), results[i]);
    EXPECT_EQ(attributes[i].ulValueLen, results[i] == CKR_OK ? 3 : CK_UNAVAILABLE_INFORMATION);
  }
  EXPECT_EQ(room, Bytes(32));

  const TokenObject renamed{{CKA_ID, text_value("other")}};
  // One attribute may be changed and the other not, and the call must then change neither.
  EXPECT_EQ(change(key, {*renamed.begin(), {CKA_SENSITIVE, flag_value(false)}}), CKR_ATTRIBUTE_READ_ONLY);
  EXPECT_TRUE(find(renamed).empty());
  EXPECT_EQ(change(key, renamed), CKR_OK);
  EXPECT_EQ(find(renamed), std::vector{key});
}

TEST_F(StandIn, SharesTheLoginAndHidesPrivateObjectsWithoutIt) {
  const CK_SESSION_HANDLE other = open(read_only);
  EXPECT_EQ(state_of(other), CKS_RO_USER_FUNCTIONS);
  EXPECT_EQ(log_in(), CKR_USER_ALREADY_LOGGED_IN);
  ASSERT_EQ(create(data_object(false, true)), CKR_OK);
  ASSERT_EQ(create(data_object(true, true)), CKR_OK);

  EXPECT_EQ(p11.C_Logout(other), CKR_OK);
  EXPECT_EQ(state_of(session), CKS_RW_PUBLIC_SESSION);
  EXPECT_TRUE(find().empty());
  EXPECT_EQ(create(data_object(true, true)), CKR_USER_NOT_LOGGED_IN);
  EXPECT_EQ(log_in("wrong"), CKR_PIN_INCORRECT);
  EXPECT_EQ(log_in(), CKR_OK);
  EXPECT_EQ(find().size(), 1u);
  // This is the object on the token. It is still there after the new login, but the logout ended
  // the old handle.
  EXPECT_EQ(p11.C_DestroyObject(session, made), CKR_OBJECT_HANDLE_INVALID);
  EXPECT_EQ(token->wrong_pins(), 1);
  // The fixture's login, the repeated one, the wrong PIN and the right one.
  EXPECT_EQ(token->calls("C_Login"), 4);

  p11.C_CloseSession(session);
  EXPECT_TRUE(token->is_logged_in());
  p11.C_CloseSession(other);
  EXPECT_FALSE(token->is_logged_in());
}

TEST_F(StandIn, GivesAReadOnlySessionOnlyObjectsThatDieWithIt) {
  ASSERT_EQ(create(data_object(true, false)), CKR_OK);
  const CK_OBJECT_HANDLE lasting = made;
  // From here the helpers work through the read-only session, while first stays open for later.
  const CK_SESSION_HANDLE first = std::exchange(session, open(read_only));
  EXPECT_EQ(create(data_object(true, false)), CKR_SESSION_READ_ONLY);
  EXPECT_EQ(change(lasting, {{CKA_LABEL, {}}}), CKR_SESSION_READ_ONLY);
  EXPECT_EQ(p11.C_DestroyObject(session, lasting), CKR_SESSION_READ_ONLY);
  EXPECT_EQ(create(data_object(false, false)), CKR_OK);

  const CK_SESSION_HANDLE second = std::exchange(session, first);
  // An object of one session is seen by the others until its own session closes.
  EXPECT_EQ(find(), (std::vector{lasting, made}));
  p11.C_CloseSession(second);
  EXPECT_EQ(find(), std::vector{lasting});
}

TEST_F(StandIn, IsPreparedByItsOfficer) {
  import(answers[0]);
  Bytes officer_pin = text_value(TokenControl::officer_pin);
  Bytes label(32, 'x');
  const auto prepare = [&] {
    return p11.C_InitToken(TokenControl::slot, officer_pin.data(), 8, label.data());
  };
  EXPECT_EQ(prepare(), CKR_SESSION_EXISTS);
  p11.C_CloseAllSessions(TokenControl::slot);
  ASSERT_EQ(prepare(), CKR_OK);
  EXPECT_TRUE(token->objects().empty());

  session = open(read_write);
  Bytes first = text_value("1111");
  Bytes second = text_value("2222");
  // Preparing the token has also removed the user's PIN, which the officer must set before the
  // user can log in.
  EXPECT_EQ(log_in(), CKR_USER_PIN_NOT_INITIALIZED);
  EXPECT_EQ(p11.C_InitPIN(session, first.data(), 4), CKR_USER_NOT_LOGGED_IN);
  ASSERT_EQ(log_in(TokenControl::officer_pin, CKU_SO), CKR_OK);
  EXPECT_EQ(p11.C_InitPIN(session, first.data(), 4), CKR_OK);
  p11.C_Logout(session);
  EXPECT_EQ(p11.C_SetPIN(session, second.data(), 4, second.data(), 4), CKR_PIN_INCORRECT);
  // The old PIN has to be right, but no login is needed.
  EXPECT_EQ(p11.C_SetPIN(session, first.data(), 4, second.data(), 4), CKR_OK);
  EXPECT_EQ(log_in("2222"), CKR_OK);
}

TEST_F(StandIn, CanBeRemovedAndSwapped) {
  import(answers[0]);
  token->remove();
  CK_SLOT_INFO slot{};
  EXPECT_EQ(p11.C_GetSlotInfo(TokenControl::slot, &slot), CKR_OK);
  EXPECT_EQ(slot.flags & CKF_TOKEN_PRESENT, 0u);
  // A session of a removed token is answered with CKR_DEVICE_REMOVED; once the token is back, the
  // old handle is unknown.
  EXPECT_EQ(state_of(session), CKR_DEVICE_REMOVED);

  token->insert();
  EXPECT_EQ(state_of(session), CKR_SESSION_HANDLE_INVALID);
  session = open(read_write);
  // The new session is not logged in and sees the public key alone.
  EXPECT_EQ(find().size(), 1u);

  // Another, empty token takes the place; the second swap brings back the first with both of its
  // keys.
  token->swap();
  EXPECT_EQ(token->open_sessions(), 0);
  EXPECT_TRUE(token->objects().empty());
  token->swap();
  EXPECT_EQ(token->objects().size(), 2u);
}

TEST_F(StandIn, WithholdsMechanismsAndFailsTheCallThatItIsTold) {
  const CK_OBJECT_HANDLE key = import(answers[0]);
  token->withhold({CKM_GOSTR3410});
  CK_ULONG count = 0;
  EXPECT_EQ(p11.C_GetMechanismList(TokenControl::slot, nullptr, &count), CKR_OK);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(begin_signing(CKM_GOSTR3410, key), CKR_MECHANISM_INVALID);
  token->withhold({});

  // Counted from here: the start of the signing is the first call and C_Sign the second. That
  // failure ends the operation, or the next start would find it active.
  token->fail_call(2);
  EXPECT_EQ(begin_signing(CKM_GOSTR3410, key), CKR_OK);
  EXPECT_EQ(p11.C_Sign(session, Bytes(32).data(), 32, nullptr, &count), CKR_DEVICE_ERROR);
  EXPECT_EQ(begin_signing(CKM_GOSTR3410, key), CKR_OK);
  // True once, because a failure took place, and the question also clears the setting.
  EXPECT_TRUE(token->stop_failing());
  EXPECT_FALSE(token->stop_failing());

  // With a name given, calls of other functions do not count, so state_of goes through and the
  // first two C_CreateObject calls fail.
  token->fail_call(1, CKR_DEVICE_MEMORY, "C_CreateObject", 2);
  EXPECT_EQ(state_of(session), CKS_RW_USER_FUNCTIONS);
  for (const CK_RV result : {CKR_DEVICE_MEMORY, CKR_DEVICE_MEMORY, CKR_OK}) {
    EXPECT_EQ(create(of_class(CKO_DATA)), result);
  }
  EXPECT_EQ(token->objects(of_class(CKO_DATA)).size(), 1u);
}

TEST_F(StandIn, ServesThreadsAtOnce) {
  const KnownAnswer& answer = answers[1];
  const CK_OBJECT_HANDLE key = import(answer);
  std::array<Bytes, 4> signatures;
  std::vector<std::jthread> threads;
  // Each thread has its own session, as a session holds one signature at a time, and its own
  // element of the array, so no lock is needed. The key handle and the login are shared.
  for (Bytes& signature : signatures) {
    threads.emplace_back([&] {
      const CK_SESSION_HANDLE own = open(read_only);
      CK_MECHANISM mechanism{CKM_GOSTR3410};
      EXPECT_EQ(p11.C_SignInit(own, &mechanism, key), CKR_OK);
      signature = finish(p11.C_Sign, own, answer.bytes("digest"));
      p11.C_CloseSession(own);
    });
  }
  // Destroying a jthread joins it, so the signatures are complete before they are read.
  threads.clear();
  for (const Bytes& signature : signatures) {
    EXPECT_TRUE(verifies(algorithms[1], answer.bytes("public_value"), answer.bytes("digest"), signature));
  }
  EXPECT_EQ(token->open_sessions(), 1);
}

}  // namespace
}  // namespace tarnwell
