// The fixed material that the targets check hostile input against: the keys, certificates and CRLs of test
// parties that protect nothing, and the stores that trust them. The committed seeds were signed, issued and
// enveloped under the same keys, so that a mutated seed goes through the whole check or opening. Each item
// is its DER in hexadecimal, read by the library's own reader; the keys are PKCS #8 in the library's own
// form, the private value an INTEGER (big-endian).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <initializer_list>

#include "frame/base/hex_constant.h"
#include "keystore/key/encoding.h"
#include "pki/objects/certificate.h"
#include "pki/objects/crl.h"
#include "pki/store/methods.h"
#include "pki/store/store.h"
#include "pki/verify/error.h"

namespace tarnwell::fuzz {

/// The ignore mask of the message targets' path checks: their parties have no CRL, and sign with the key of
/// a self-signed certificate.
constexpr int no_crl_self_signed =
    ignore_bit(VerifyCode::unable_to_get_crl) | ignore_bit(VerifyCode::depth_zero_self_signed_cert);

/// June 1st of `year`: the check time of every fixed party, inside the validity of its certificates.
constexpr tm june_first(int year) { return tm{.tm_mday = 1, .tm_mon = 5, .tm_year = year - 1900}; }

/// Fixed material that does not read is a fault of the target, not of the input: stop at once.
template <class Record, std::size_t Size>
Owned<Record> fixed(Record* (*read)(const void*, int), const std::array<std::uint8_t, Size>& der) {
  // `Size` is deduced from the array that hex_constant returns, so each literal carries its own
  // length and none is written by hand. The readers take an int, hence the cast from size_t. The
  // raw result goes into an owner at once, so that this function's test and its return both work
  // on something that already has someone to release it.
  Owned<Record> record{read(der.data(), static_cast<int>(der.size()))};
  // Callers use the record without a test of their own: store_of, for one, goes straight through
  // `cert->certificate`. This is the one place where null is stopped. A trap, unlike an assert,
  // also stays in builds with NDEBUG, and the fuzzer reports it as a crash on the very first input
  // that needs the material.
  if (!record) __builtin_trap();
  // Ownership passes to the caller, which places the record in a field of Authority, Signers or
  // Party.
  return record;
}

// Gives PKEY_read, which takes five arguments, the two-argument form that fixed() calls; CERT_read
// and CRL_read are handed over as they are. It has to be a named function and not a lambda:
// fixed() deduces `Record` from the pointer type of its reader, and a lambda is not converted to a
// function pointer during deduction.
inline PKEY* read_clear_key(const void* bytes, int length) {
  return PKEY_read(bytes, length, nullptr, nullptr, 0);
}

/// A store that trusts the `trusted` certificates, with a lookup of untrusted ones for the others and the
/// CRLs when there are any.
inline Owned<X509_STORE> store_of(std::initializer_list<const CERT*> trusted,
                                  std::initializer_list<const CERT*> untrusted = {},
                                  std::initializer_list<const CRL*> crls = {}) {
  // The lists hold raw pointers to records that the caller goes on owning, and store_of keeps no
  // list after it returns. The lookups that the store hands back below are raw pointers too, and
  // nothing here releases them.
  Owned<X509_STORE> store{X509_STORE_new()};
  // This lookup is added for each store, whatever the lists hold. It differs from the second one
  // in three arguments together, the method, the name and the closing 1 or 0; a new kind of lookup
  // has to set all three consistently.
  X509_LOOKUP* trusting = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
  // `added` gathers the outcome of all the steps below. Since each step is written `added = added
  // && ...`, the first failure sticks and the later library calls are skipped. That is also what
  // keeps a null `trusting` from being passed to X509_LOOKUP_add_cert.
  bool added = trusting != nullptr;
  // Each entry is dereferenced to reach the libcrypto certificate inside the CERT, so the lists
  // must not hold null. Entries that come from fixed() meet this, because a record that did not
  // read has already stopped the process.
  for (const CERT* cert : trusted)
    added = added && X509_LOOKUP_add_cert(trusting, cert->certificate.get()) == 1;
  // One second lookup serves both lists, so the sizes are summed. For a Party both are empty, 0 +
  // 0, and the store keeps its trusted lookup alone; for the Authority the sum is 1 + 2 = 3 and
  // the lookup is made.
  if (untrusted.size() + crls.size() > 0) {
    // What goes in here can be found while a path is built, but does not become an anchor by being
    // found. Moving the authority to the trusted list would let its certificates verify without
    // the root, and that part of the path check would no longer run.
    X509_LOOKUP* holding = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "untrusted", 0);
    // Tested before the loops for the same reason as `trusting`: with `added` false, neither loop
    // touches a null `holding`. An earlier failure is kept as well, since the old value stands
    // first in the expression.
    added = added && holding != nullptr;
    // The order of the two loops does not matter to the result, as both fill the same lookup and
    // share the one flag.
    for (const CERT* cert : untrusted)
      added = added && X509_LOOKUP_add_cert(holding, cert->certificate.get()) == 1;
    // CRLs go beside the untrusted certificates even when a trusted certificate issued them: the
    // root's CRL and the authority's end up in the same lookup.
    for (const CRL* crl : crls) added = added && X509_LOOKUP_add_crl(holding, crl->crl.get()) == 1;
  }
  // One test at the end is enough, because `added` cannot become true again once it was false. A
  // store that lacked an entry would still be usable, and the targets would quietly get failures
  // early in the path check where the seeds are meant to go through it; stopping here makes that
  // visible.
  if (!added) __builtin_trap();
  // The caller becomes the owner of the store, and with it must keep the store for as long as a
  // target verifies against it; the users in this header put it in an object that is never freed.
  return store;
}

// Everything below is made on first use and never freed: a static's destructor would run after libcrypto's.

/// The authority that the certificate, CRL, request and SPKAC targets verify against: a GOST R 34.10-2012
/// root (256 bits, parameter set A), an authority that it issued, and the CRL of each, valid 2020 to 2040.
struct Authority {
  // The only certificate that `store` trusts, so a path through the authority has to end here. The
  // order of these fields matters to the code below: designated initializers must name fields in
  // the order of their declaration.
  Owned<CERT> root;
  // Used in two ways: the certificate and CRL targets check a signature directly with its key, and
  // path building finds it through the untrusted lookup of `store`. It is therefore kept as a
  // field as well as being added to the store.
  Owned<CERT> authority;
  // Answers whether the authority itself was revoked. The CRL target sets the input beside the
  // store for a check of the authority's certificate, where the two can compete.
  Owned<CRL> root_crl;
  // Answers for certificates that the authority issued, which is what an input that follows the
  // seeds claims to be. `check_time` depends on its entries: move that time before the revocations
  // it lists, and the listed certificates would no longer be tested as revoked.
  Owned<CRL> authority_crl;
  /// The root trusted, the authority and both CRLs untrusted.
  Owned<X509_STORE> store;
  /// Inside the validity of all four, after the authority's CRL lists its revocations.
  tm check_time = june_first(2027);
};

// Every call yields the same object, shared by all inputs of a run. The const covers the owners,
// not what they point at: a const Owned still gives out a mutable pointer through get(), as the
// targets do with the store. A caller must therefore leave the material as it found it, or the
// outcome of an input would come to depend on those that ran before.
inline const Authority& authority() {
  // The language runs the initializer of a local static once, also when several threads arrive
  // together. What is static is only a pointer, so no destructor is registered for the object at
  // exit, and since the pointer still reaches the object, a leak checker does not count it as
  // lost. The lambda gives room for statements, which the store needs after the four records.
  static const Authority* const made = [] {
    // Neighbouring string literals join before hex_constant sees them, so only the joined text has
    // to be whole bytes. The first line of the authority's literal ends in the middle of one: its
    // last digit 0 and the 5 that opens the next line are the byte 05. Rewrapping is harmless,
    // losing a single digit is not. `store` is left out and starts empty; `check_time` takes its
    // default, where 2027 becomes tm_year 127 and June is tm_mon 5, as months count from 0.
    auto* fixed_authority = new Authority{
        .root = fixed(CERT_read, hex_constant("3082019b30820146a00302010202010a300c06082a85030701010302050030"
                                              "30311b301906035504030c125461726e7765"
                                              "6c6c2046757a7a20526f6f743111300f060355040a0c085461726e77656c6c"
                                              "301e170d3230303130313030303030305a17"
                                              "0d3430303130313030303030305a3030311b301906035504030c125461726e"
                                              "77656c6c2046757a7a20526f6f743111300f"
                                              "060355040a0c085461726e77656c6c3066301f06082a850307010101013013"
                                              "06072a85030202230106082a850307010102"
                                              "02034300044078e65f8eef8061c629057a93a1ced93fdec0f3046d61bfd8cc"
                                              "82ae0762bd3410ccba7cef1f15d8f179bc25"
                                              "48563923d9cbb0bdf2994a09b55deb4f47f2ca2619a3423040300f0603551d"
                                              "130101ff040530030101ff300e0603551d0f"
                                              "0101ff040403020106301d0603551d0e04160414e41145626298e1a80b2e8a"
                                              "6bda6cac087d6ec816300c06082a85030701"
                                              "01030205000341007b8b79eb0a451b3f01dea67365ca4032da2ef0a5c0c813"
                                              "09ea956a538361f6d35804abadc32c662b92"
                                              "e7c01773aa51d61d088e9762e161ca0d49c31b7522f8fa")),
        .authority = fixed(CERT_read, hex_constant("308201bd30820168a00302010202010b300c06082a850307010103020"
                                                   "5003030311b301906035504030c125461726e7765"
                                                   "6c6c2046757a7a20526f6f743111300f060355040a0c085461726e776"
                                                   "56c6c301e170d3230303130313030303030305a17"
                                                   "0d3430303130313030303030305a302e3119301706035504030c10546"
                                                   "1726e77656c6c2046757a7a2043413111300f0603"
                                                   "55040a0c085461726e77656c6c3066301f06082a85030701010101301"
                                                   "306072a85030202230106082a8503070101020203"
                                                   "430004404bfff0e4672664365db3c324dd86dbc3ca71b98bbccd80a90"
                                                   "a80fcd3dff9a7bc4a988f8b8b7c55d05938ad270f"
                                                   "5cfbf307e29b87fa49caea66c22c6412d2a4a6a366306430120603551"
                                                   "d130101ff040830060101ff020101300e0603551d"
                                                   "0f0101ff040403020106301d0603551d0e04160414959f8c3b32c04a8"
                                                   "0b3da2b59cfb538439dffbf42301f0603551d2304"
                                                   "1830168014e41145626298e1a80b2e8a6bda6cac087d6ec816300c060"
                                                   "82a850307010103020500034100c25ea3be3179c4"
                                                   "ab1cbbd8bca8dd78d9cb3510a59d309e90fe331db1a2874a7cdfeba58"
                                                   "67ab20a8999944e44ca2bc0611afc0def4debacd1"
                                                   "b4f2efd3a545ccc3")),
        .root_crl =
            fixed(CRL_read,
                  hex_constant("3081e6308192020101300c06082a8503070101030205003030311b301906035504030c1254617"
                               "26e77656c6c2046757a7a"
                               "20526f6f743111300f060355040a0c085461726e77656c6c170d3234303130313030303030305"
                               "a170d3334303130313030"
                               "303030305aa02f302d301f0603551d23041830168014e41145626298e1a80b2e8a6bda6cac087"
                               "d6ec816300a0603551d14"
                               "040302012a300c06082a850307010103020500034100cfddabbc52fdd909d5f8a8c1381aa564a"
                               "5ef0a396c5b882c7fe27e"
                               "a93e151468cb19258938b2612ad1a9c1f800a10e13c98bf9dbc90b8b589c4ce9fb903c60a1")),
        .authority_crl = fixed(CRL_read, hex_constant("3082012a3081d6020101300c06082a850307010103020500302e31"
                                                      "19301706035504030c105461726e77656c6c2046757a"
                                                      "7a2043413111300f060355040a0c085461726e77656c6c170d3234"
                                                      "303130313030303030305a170d333430313031303030"
                                                      "3030305a3044302002010d170d3236313232393230353530395a30"
                                                      "0c300a0603551d1504030a01013020020110170d3236"
                                                      "313232393230353530395a300c300a0603551d1504030a0104a02f"
                                                      "302d301f0603551d23041830168014959f8c3b32c04a"
                                                      "80b3da2b59cfb538439dffbf42300a0603551d14040302012b300c"
                                                      "06082a850307010103020500034100377ee89aa876e5"
                                                      "d802ffc9d22a2ee642ca8db9b12f68172bd5a7423a58b729fd1fbc"
                                                      "2e9909d02e3c9d02cc34ea2b20327567b0d2e231073c"
                                                      "4fa32ff8addf5d61")),
    };
    // This has to follow the initializer, because it borrows the pointers that the four fields now
    // own. The three lists are, in order, the trusted certificates, the untrusted ones and the
    // CRLs. Swapping the first two would compile, as both are lists of CERT pointers, and would
    // make the authority the anchor instead of the root.
    fixed_authority->store =
        store_of({fixed_authority->root.get()}, {fixed_authority->authority.get()},
                 {fixed_authority->root_crl.get(), fixed_authority->authority_crl.get()});
    // The object is complete only from here on. The pointer turns into one to const, so the store
    // is the last field that this code sets.
    return fixed_authority;
  }();
  // The reference stays valid until the process ends, so a target may bind it once per input
  // without a copy; the owners inside could not be copied along anyway.
  return *made;
}

/// The signers of the time-stamp and form seeds: a self-signed GOST R 34.10-2012 (256 bits) root,
/// "CN=Fuzz TSA Root, O=Tarnwell", which issued the time-stamping certificate that the seed tokens ship and
/// signed the CMS of the seed forms itself; and a self-signed 1024-bit RSA certificate, "CN=Fuzz form RSA,
/// O=Tarnwell", of the plain form signatures (versions 1 and 2), which RFC 4491 gives no GOST R 34.10-2012
/// algorithm.
struct Signers {
  // The anchor for time-stamp tokens: the token brings the certificate that signed it, and this
  // root is what that certificate leads to. For the seed forms it is the signer itself, so there
  // the path is this one certificate.
  Owned<CERT> gost_root;
  // Nothing else in this header issued it or is issued by it, so a path for it starts and ends
  // with this certificate.
  Owned<CERT> rsa;
};

// Unlike Authority and Party, this gives certificates alone, with no store, key or check time. A
// target that verifies with them brings its own, for instance from store_of and june_first.
inline const Signers& signers() {
  // Made once and never freed, like the authority. No lambda is needed, since neither field
  // depends on the other and nothing remains to be done after the initializer. Both certificates
  // are read on the first call, even if a target uses only one, so a literal that does not read
  // stops any target that comes here.
  static const Signers* const made = new Signers{
      .gost_root =
          fixed(CERT_read, hex_constant("308201a43082014fa003020102021466cd576d93609be611ba8000719870bacf0973"
                                        "a6300c06082a850307010103020500"
                                        "302b3116301406035504030c0d46757a7a2054534120526f6f743111300f06035504"
                                        "0a0c085461726e77656c6c301e170d"
                                        "3236313232393230353333395a170d3436313232343230353333395a302b31163014"
                                        "06035504030c0d46757a7a20545341"
                                        "20526f6f743111300f060355040a0c085461726e77656c6c3066301f06082a850307"
                                        "01010101301306072a850302022301"
                                        "06082a85030701010202034300044030a719aad12f993c9b1144215b1718ec333371"
                                        "c95f7722aa32f91bec2660529dc287"
                                        "1396c4c2e4f0bbe88d2366abb5c5b76afcf57fc01661feeb6e2d38f8cbafa3423040"
                                        "300f0603551d130101ff0405300301"
                                        "01ff300e0603551d0f0101ff040403020106301d0603551d0e04160414f82c8d849e"
                                        "a21cf66e4c59c09b2be6f243695aae"
                                        "300c06082a850307010103020500034100365230b0fea6f65b84472d68cda19bed4f"
                                        "30a276fc2ba73e3f7e21a24b2493d7"
                                        "66e11c2167e66408f9ed4cc454e11125785a9f56dd0c82ace2c204edb7a7724f")),
      .rsa = fixed(CERT_read,
                   hex_constant("308201d83082014102146615f65578e70c0562ee8d0841fd61168ebdc313300d06092a864886"
                                "f70d01010b0500302b3116"
                                "301406035504030c0d46757a7a20666f726d205253413111300f060355040a0c085461726e77"
                                "656c6c301e170d32363132"
                                "32393230353530355a170d3436313232343230353530355a302b3116301406035504030c0d46"
                                "757a7a20666f726d205253"
                                "413111300f060355040a0c085461726e77656c6c30819f300d06092a864886f70d0101010500"
                                "03818d0030818902818100"
                                "d5de3649bdc228b0b977db4b261b143d900d4c25211973f08b8bee442d7816df2c2ab63e81fe"
                                "fc10d347074f7497ff32ec"
                                "aaae5246f4fa4b4894acf4f600fc1df6ba17b99fe5571fbe01af9a6607a1f809e39ea5c9a821"
                                "854de069e9104c490b2674"
                                "4afe09e6bfb5acfffa5cd457d9684132f353889eb47183172c35ccec08b90203010001300d06"
                                "092a864886f70d01010b05"
                                "0003818100b829ecff79e7e78d969ce3ac47f2f63f636ac799c1fb1a9822ce5830c4d91c92d3"
                                "3dbde75b78a56783bf50c1"
                                "c1c14974eeb78cbac6295ca1682b43d5a3791c25a35a7c614dfb2847df47ac93fa0a49863aaf"
                                "ee91c804f5c000c44cfd9e"
                                "a36e503d779cf701c5bdff177314e3e0678ff44ad2a5f8f1d1330b5a672194b23528ad")),
  };
  // The pointer cannot be null: `new` throws when it fails, and fixed() stops the process on a
  // record that does not read.
  return *made;
}

/// The owner of a key that the message targets verify and open with: the key, its certificate, a store that
/// trusts that certificate and a time inside its validity.
struct Party {
  // The private half, with which a target opens envelopes. It is read from its own literal, apart
  // from the certificate, so the two must be replaced together: each would still read alone, but
  // messages enveloped to the certificate would no longer open.
  Owned<PKEY> key;
  // Serves both as the anchor of `store` and as the name of the recipient when a message is
  // opened. The CMS target also opens with the key and a null certificate, so that the search for
  // the recipient runs too.
  Owned<CERT> cert;
  // Holds this party's certificate and nothing else. For parties 2 and 5 that means their issuer,
  // party 3, is not in it: they are accepted because they are trusted themselves. With no CRL here
  // either, path checks against it go with the mask `no_crl_self_signed`.
  Owned<X509_STORE> store;
  // Has no default, unlike the Authority's, because one time does not suit all parties: party 0 is
  // checked in 2010, while parties 2 to 5 are valid only from 2020 and are checked in 2027. Checks
  // take this time and not the clock, so an input gives the same result on whatever day it is run
  // again.
  tm check_time;
};

// Certificate and key have separate size parameters because their encodings differ in length, and
// both are deduced from the literals. The two arguments have the same kind of type, so the
// compiler does not notice when they are swapped; that shows only at run time, when a reader
// refuses the bytes and fixed() traps.
template <std::size_t CertSize, std::size_t KeySize>
Party party_of(const std::array<std::uint8_t, CertSize>& cert, const std::array<std::uint8_t, KeySize>& key,
               int year) {
  // Reads the key first and then the certificate, since a braced initializer is evaluated in
  // order. `store` is skipped between `cert` and `check_time` and starts empty, as it needs the
  // certificate that is only being read here.
  Party party{
      .key = fixed(read_clear_key, key), .cert = fixed(CERT_read, cert), .check_time = june_first(year)};
  // Only the trusted list is given, so store_of makes no second lookup. The certificate is lent by
  // pointer and stays owned by `party.cert`, which is why this cannot come before the line above.
  party.store = store_of({party.cert.get()});
  // Handed over by value: a Party has owners as fields, so it is moved or built in place and not
  // copied.
  return party;
}

/// The parties by index:
/// 0. the published GOST R 34.10-2001 example of RFC 4491, 4.2, whose messages RFC 4490, 9 signs and
///    envelopes;
/// 1. a GOST R 34.10-2012 256-bit key on the CryptoPro-A curve;
/// 2. a GOST R 34.10-94 key of the library's own type, on its own parameter set, which agrees by
///    Diffie-Hellman (RFC 2631) in the current and the legacy recipient form;
/// 3. an elliptic GOST R 34.10-2001 key of the library's own type, on the CryptoPro-A curve, which agrees by
///    elliptic-curve Diffie-Hellman, in both forms;
/// 4. a DSA key on the library's built-in parameters, which agrees by Diffie-Hellman, in both forms;
/// 5. a CryptoPro GOST R 34.10-94 key on parameter set A, which receives the CryptoPro key transport of
///    RFC 4490, 5.1 (its KEK by RFC 4357, 5.2).
/// The certificates of parties 2 to 5, "CN=Fuzz <type>, O=Tarnwell", are valid 2020 to 2040; those of 3 and 4
/// are self-signed, and party 3 issued those of 2 and 5, as the library signs with no GOST R 34.10-94 key.
inline const Party& party(std::size_t index) {
  // The position in this list is the party's index, and the first call reads all six, so one bad
  // literal stops a target whichever party its input names. To add a party, append it and raise
  // the 6. A size larger than the list would compile and leave a Party with null fields at the
  // end. Raising it also changes the remainder taken below: index 6 means party 0 now and would
  // mean the new party then, so seeds that use indices from 6 up would change their party.
  static const std::array<Party, 6>* const parties = new std::array<Party, 6>{
      party_of(hex_constant("308201d03082017f02102bf5c61ec211bd17c7dcd46266b42e21300806062a8503020203306d311f"
                            "301d06035504030c16"
                            "476f737452333431302d32303031206578616d706c6531123010060355040a0c0943727970746f50"
                            "726f310b3009060355"
                            "0406130252553129302706092a864886f70d010901161a476f737452333431302d32303031406578"
                            "616d706c652e636f6d"
                            "301e170d3035303831363134313832305a170d3135303831363134313832305a306d311f301d0603"
                            "5504030c16476f7374"
                            "52333431302d32303031206578616d706c6531123010060355040a0c0943727970746f50726f310b"
                            "300906035504061302"
                            "52553129302706092a864886f70d010901161a476f737452333431302d32303031406578616d706c"
                            "652e636f6d3063301c"
                            "06062a8503020213301206072a85030202240006072a850302021e0103430004408495687560021a"
                            "407508cd138c31892c"
                            "fde505037a435cf46d2b0fe74f327e578febcc16b9958803d09a7c85ae0fe48deaa6bb7e56c7cbb0"
                            "df0f66bccaea1a6030"
                            "0806062a85030202030341003c2fc90944b727a9eca7d5e9fb536dd2c3aa647c442edeed3116454f"
                            "bc543fddc1de176e8d"
                            "1bec71b593f3dd36935577688989176220f4dab131d5b51c33dee2"),
               hex_constant("3045020100301c06062a8503020213301206072a85030202240006072a850302021e01042202200b"
                            "293be050d0082bdae7"
                            "85631a6bab68f35b42786d6dda56afaf169891040f77"),
               2010),
      party_of(hex_constant("308201113081bd020101300c06082a850307010103020500300f310d300b06035504030c046b3235"
                            "363020170d32363132"
                            "32363130323733385a180f32313039303231343130323733385a300f310d300b06035504030c046b"
                            "3235363066301f0608"
                            "2a85030701010101301306072a85030202230106082a850307010102020343000440acb405892994"
                            "dcda84d8fca1b73e1c"
                            "b1d05a30ae37ee9158a974cb1f9e9d1641822630031012fb9d78280dc733f2f50a79130bfdd28f1a"
                            "af6af74710edfd95d9"
                            "300c06082a85030701010302050003410018a002456588c2c9c4dc6026fbfd23007b76da74ef2dbd"
                            "63607fc01043ce03af"
                            "c4c2e62d5ccda5b736af77a5a35f903b85ec76e1d568f3e58f42428a4543ab24"),
               hex_constant("3049020100301f06082a85030701010101301306072a85030202230106082a850307010102020423"
                            "022100c71935182eac"
                            "ca7b0ad3c30a98ee119ea3874da7c4955f3d9cf39e4ed476a054"),
               2027),
      party_of(hex_constant("308202bb3082025ca003020102020115300f060b2b0601040181fd590103020500302a3115301306"
                            "035504030c0c46757a"
                            "7a20454352333431303111300f060355040a0c085461726e77656c6c301e170d3230303130313030"
                            "303030305a170d3430"
                            "303130313030303030305a30283113301106035504030c0a46757a7a2052333431303111300f0603"
                            "55040a0c085461726e"
                            "77656c6c308201c93082013e060b2b0601040181fd590101053082012d02818100d4fbc40b682266"
                            "6ef1aabd740ffbdbd3"
                            "c6f83c65080135a0dad4cf1e6959b23efca3b04dbdc0597312db6db892b2ad33e56a9380947ef422"
                            "27ebc7c53b016a64cb"
                            "1666a2b4ad53edef0b8c7651622a957038cae55a78b31a037c52d5bd190d8ddb8903455001cba30c"
                            "f1113c0b79b5bdefc9"
                            "2001685832f4f6257f94ad555211022100920b7b8a3f1f6f5195bcb0ab5c83850ee7c088461d8b5d"
                            "af27308183dac5c6eb"
                            "02818100cc4824a3ef62787c6740c25cbb4b0fe0c39c017fcdf9548c00be62523b3b10b90163d3cd"
                            "aefbe4feb05cc27586"
                            "d2b336a6aadbccbdc6305c3fe87fa4724e5d04a3c935ad096b555a5de2e6c75ee02e4dc2877add75"
                            "8f96eb4a5c30aa75cd"
                            "fbdfe1e3ce3743ca7242bc82e78411f4cf2e0e82a827cad26002bf8b2b7353c594da050003818400"
                            "0281805afe52eaf49d"
                            "4fc1939294a1b3f672e631e684256b42daeae54b3e7e8d617bdf6d6fd10cf54cd423678282c66efc"
                            "8fb95167acae2b287f"
                            "187e23d37cbf28d5c73a1c3f30ac5fb327376afcf8dcd3f325a0ec3e203a7b271844c51514b4ac52"
                            "bf0d486cf9eb97ce33"
                            "bfe3f6adee50ca7344dc39a01fd8f7b02da48ba239617a3b300f060b2b0601040181fd5901030205"
                            "000348003045022100"
                            "8b15681e1e8064c6580f313f2999c9dfdd6716731a561506761d5f7a5f89c3f202202ef30704f996"
                            "546847236315e5c3e9"
                            "bfb28e45c027a69c294b2c6ad2fa935224"),
               hex_constant("308202060201003082013e060b2b0601040181fd590101053082012d02818100d4fbc40b6822666e"
                            "f1aabd740ffbdbd3c6"
                            "f83c65080135a0dad4cf1e6959b23efca3b04dbdc0597312db6db892b2ad33e56a9380947ef42227"
                            "ebc7c53b016a64cb16"
                            "66a2b4ad53edef0b8c7651622a957038cae55a78b31a037c52d5bd190d8ddb8903455001cba30cf1"
                            "113c0b79b5bdefc920"
                            "01685832f4f6257f94ad555211022100920b7b8a3f1f6f5195bcb0ab5c83850ee7c088461d8b5daf"
                            "27308183dac5c6eb02"
                            "818100cc4824a3ef62787c6740c25cbb4b0fe0c39c017fcdf9548c00be62523b3b10b90163d3cdae"
                            "fbe4feb05cc27586d2"
                            "b336a6aadbccbdc6305c3fe87fa4724e5d04a3c935ad096b555a5de2e6c75ee02e4dc2877add758f"
                            "96eb4a5c30aa75cdfb"
                            "dfe1e3ce3743ca7242bc82e78411f4cf2e0e82a827cad26002bf8b2b7353c594da0500042202201f"
                            "1e1d1c1b1a19181716"
                            "1514131211100f0e0d0c0b0a09080706050403020100a0819a308197060b2b0601040181fd590202"
                            "013181870381840002"
                            "81805afe52eaf49d4fc1939294a1b3f672e631e684256b42daeae54b3e7e8d617bdf6d6fd10cf54c"
                            "d423678282c66efc8f"
                            "b95167acae2b287f187e23d37cbf28d5c73a1c3f30ac5fb327376afcf8dcd3f325a0ec3e203a7b27"
                            "1844c51514b4ac52bf"
                            "0d486cf9eb97ce33bfe3f6adee50ca7344dc39a01fd8f7b02da48ba239617a3b"),
               2027),
      party_of(hex_constant("3082020d308201aea003020102020116300f060b2b0601040181fd590103020500302a3115301306"
                            "035504030c0c46757a"
                            "7a20454352333431303111300f060355040a0c085461726e77656c6c301e170d3230303130313030"
                            "303030305a170d3430"
                            "303130313030303030305a302a3115301306035504030c0c46757a7a20454352333431303111300f"
                            "060355040a0c085461"
                            "726e77656c6c308201193081d0060b2b0601040181fd590106023081c0020101302c06072a8648ce"
                            "3d0101022100ffffff"
                            "fffffffffffffffffffffffffffffffffffffffffffffffffffffffd973027022100ffffffffffff"
                            "ffffffffffffffffff"
                            "fffffffffffffffffffffffffffffffd94020200a604410400000000000000000000000000000000"
                            "000000000000000000"
                            "000000000000018d91e471e0989cda27df505a453f2b7635294f2ddf23e3b122acc99c9e9f1e1402"
                            "2100ffffffffffffff"
                            "ffffffffffffffffff6c611070995ad10045841b09b761b893034400044104aecff1659663ba5593"
                            "742ea10bfe4c0be745"
                            "8f112a1c57c3940dc3e91a20f3698f42073cb55cb0ed6e5ad1c09df429654d3f1dd8cbeb14f2fe3c"
                            "be8214d1aa15300f06"
                            "0b2b0601040181fd59010302050003480030450221009c5f007f65b29b39ba26676a4baab16e879d"
                            "c6e8299bacbaf509cd"
                            "3aaa1a1add0220494ef34dd67d102ff8ca31047444a3f9be60078dc4e3bcf6edacac5565f395f5"),
               hex_constant("308201530201003081d0060b2b0601040181fd590106023081c0020101302c06072a8648ce3d0101"
                            "022100ffffffffffff"
                            "fffffffffffffffffffffffffffffffffffffffffffffffffd973027022100ffffffffffffffffff"
                            "ffffffffffffffffff"
                            "fffffffffffffffffffffffffd94020200a604410400000000000000000000000000000000000000"
                            "000000000000000000"
                            "000000018d91e471e0989cda27df505a453f2b7635294f2ddf23e3b122acc99c9e9f1e14022100ff"
                            "ffffffffffffffffff"
                            "ffffffffffff6c611070995ad10045841b09b761b893042202201f1e1d1c1b1a1918171615141312"
                            "11100f0e0d0c0b0a09"
                            "080706050403020100a0573055060b2b0601040181fd590202013146034400044104aecff1659663"
                            "ba5593742ea10bfe4c"
                            "0be7458f112a1c57c3940dc3e91a20f3698f42073cb55cb0ed6e5ad1c09df429654d3f1dd8cbeb14"
                            "f2fe3cbe8214d1aa15"),
               2027),
      party_of(hex_constant("3082027e3082023ea003020102020117300906072a8648ce38040330263111300f06035504030c08"
                            "46757a7a2044534131"
                            "11300f060355040a0c085461726e77656c6c301e170d3230303130313030303030305a170d343030"
                            "313031303030303030"
                            "5a30263111300f06035504030c0846757a7a204453413111300f060355040a0c085461726e77656c"
                            "6c308201b73082012b"
                            "06072a8648ce3804013082011e02818100a9b94b2e03230acb87e1696412183c65b475b10ca7c702"
                            "d130a80fdaf6a05bd9"
                            "41d1cc8c6b5fe29a0d522b4818fc0197395a777e12b5dc968fd187bfb92b87be274a943a1a707e6d"
                            "8d1f9f6ffc84493a6f"
                            "fbce004355fd96ec901869338a6c51fa517e2cd27ebd92f7500140b07fc92db89df07e27109361dc"
                            "d786b6465778af0215"
                            "00f42a1ea49c8d0dadcf5df31c00f91ea5a5ea3295028180389645d7439ed9a2084cf7f339671937"
                            "a262fce0e91a5a620e"
                            "7dc1edd8a5cac923308c96c009858c75f6200e0b6137ec83392a98e83db3458299621fc20f3212e8"
                            "962c235d1f34ac3091"
                            "f76599bb017fe02ef214674dff6bfcab96eb9b6c2b5aafde3319966077489ddd06017816f75e636e"
                            "026d73b5202e253aa0"
                            "659ba114d703818500028181008f220974ec3e6a714aa078853bf543cd25be6e9eaca203f5875b67"
                            "e7a9628199f91ef11e"
                            "61371397e097885152ef29ad519f3a6dfab2a10add297a4c482670e3a6079d6dd4cb9d784732ed22"
                            "b312c3241fe5b1dbf6"
                            "041dd6851b049ef46aca22cf3398b6c3deec212441a09a1539d227b5bc648919c1af5d9e54b3ba65"
                            "7e5560300906072a86"
                            "48ce380403032f00302c02146c51061fd602183ecbbc389dd08ecd5689c85fe5021404b645f88a1d"
                            "6e2021924f9ae89b2d"
                            "773435b7b0"),
               hex_constant("308201e80201003082012b06072a8648ce3804013082011e02818100a9b94b2e03230acb87e16964"
                            "12183c65b475b10ca7"
                            "c702d130a80fdaf6a05bd941d1cc8c6b5fe29a0d522b4818fc0197395a777e12b5dc968fd187bfb9"
                            "2b87be274a943a1a70"
                            "7e6d8d1f9f6ffc84493a6ffbce004355fd96ec901869338a6c51fa517e2cd27ebd92f7500140b07f"
                            "c92db89df07e271093"
                            "61dcd786b6465778af021500f42a1ea49c8d0dadcf5df31c00f91ea5a5ea3295028180389645d743"
                            "9ed9a2084cf7f33967"
                            "1937a262fce0e91a5a620e7dc1edd8a5cac923308c96c009858c75f6200e0b6137ec83392a98e83d"
                            "b3458299621fc20f32"
                            "12e8962c235d1f34ac3091f76599bb017fe02ef214674dff6bfcab96eb9b6c2b5aafde3319966077"
                            "489ddd06017816f75e"
                            "636e026d73b5202e253aa0659ba114d7041602142d182c1e85adaa22e57dd755c3869bafe1e2524c"
                            "a0819b308198060b2b"
                            "0601040181fd5902020131818803818500028181008f220974ec3e6a714aa078853bf543cd25be6e"
                            "9eaca203f5875b67e7"
                            "a9628199f91ef11e61371397e097885152ef29ad519f3a6dfab2a10add297a4c482670e3a6079d6d"
                            "d4cb9d784732ed22b3"
                            "12c3241fe5b1dbf6041dd6851b049ef46aca22cf3398b6c3deec212441a09a1539d227b5bc648919"
                            "c1af5d9e54b3ba657e"
                            "5560"),
               2027),
      party_of(hex_constant("308201983082013aa003020102020118300f060b2b0601040181fd590103020500302a3115301306"
                            "035504030c0c46757a"
                            "7a20454352333431303111300f060355040a0c085461726e77656c6c301e170d3230303130313030"
                            "303030305a170d3430"
                            "303130313030303030305a302b3116301406035504030c0d46757a7a2052333431302d4350311130"
                            "0f060355040a0c0854"
                            "61726e77656c6c3081a5301c06062a8503020214301206072a85030202200206072a850302021e01"
                            "03818400048180caba"
                            "d5af79e4198f1b95669d6b118712b76651dd0c7b086e22089743aaedda752b67a987d2284c7cc788"
                            "13d4f5956c8322689a"
                            "30db8cfd25d69802ade413c3c2db31259124f369c59e43909b8c2620082a08483570044a466d2173"
                            "aa438308cdfe5adcaf"
                            "1c26f793b65fda084883814109c505fbe19536bcbaad20a94cbf9417300f060b2b0601040181fd59"
                            "010302050003470030"
                            "4402200c7b6f74f5109f3ea7e50b12da88fd0f926595db837378af9583428ec924b03d022046ebb6"
                            "fa17521a9f96d9c394"
                            "71e8f8b7a16138bc4c02ba3e8cb6fdb8374db9f8"),
               hex_constant("3081e2020100301c06062a8503020214301206072a85030202200206072a850302021e0104220220"
                            "1f1e1d1c1b1a191817"
                            "161514131211100f0e0d0c0b0a09080706050403020100a0819a308197060b2b0601040181fd5902"
                            "020131818703818400"
                            "048180cabad5af79e4198f1b95669d6b118712b76651dd0c7b086e22089743aaedda752b67a987d2"
                            "284c7cc78813d4f595"
                            "6c8322689a30db8cfd25d69802ade413c3c2db31259124f369c59e43909b8c2620082a0848357004"
                            "4a466d2173aa438308"
                            "cdfe5adcaf1c26f793b65fda084883814109c505fbe19536bcbaad20a94cbf9417"),
               2027),
  };
  // Any index is accepted: the remainder brings it into 0 to 5, so 7 gives party 1 and at() has no
  // cause to throw. Taking the size from the array keeps this right when a party is added.
  return parties->at(index % parties->size());
}

/// The party that a target's selector byte names: bit 0, and bits 5 to 7 above it, give the index, so that
/// the targets keep bits 1 to 4 for their own choices.
inline const Party& party_selected_by(std::uint8_t selector) {
  // The shift binds tighter than the |, so bits 5 to 7 move down to index bits 1 to 3 and then
  // join bit 0. Selector 0x21 gives 1 | (1 << 1) = 3, party 3; 0xE1 gives 1 | (7 << 1) = 15, and
  // party() reduces 15 to 3 as well. Selectors below 0x20 reach only parties 0 and 1. Bits 1 to 4
  // have no effect here: for the CMS target 0x0B is party 1, opened by naming the recipient, with
  // DER alone. Seeds carry this byte, so a change to the layout would give them to other parties.
  return party((selector & 1U) | (selector >> 5U) << 1U);
}

}  // namespace tarnwell::fuzz
