/*
 * Defines the DER layouts of the GOST key transport as libcrypto ASN.1 templates, and hand-writes
 * the codec of the TLS blob that wraps it. The blob functions hand the inner element to the
 * functions of the key transport item and deal themselves only with the outer SEQUENCE and the
 * optional extra one. Decoding fills a local record and moves `*in` only after the last check.
 */
#include "messages/recipient/key_transport.h"

#include <utility>

#include "frame/asn1/item.h"
#include "frame/asn1/values.h"

namespace tarnwell {
namespace {

/// A new key transport holds its parameters too, as the sender always writes them.
int key_transport_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  // libcrypto calls this at several stages of a record's life; 1 lets the other stages go on as
  // usual.
  if (operation != ASN1_OP_NEW_POST) return 1;
  auto* transport = reinterpret_cast<PKCS7_CP_KEY_TRANSPORT*>(*value);
  // The decoder creates its record through here as well, then frees and nulls the optional member
  // when the input lacks it, so `transport` can still be null after decoding.
  transport->transport =
      reinterpret_cast<PKCS7_CP_TRANSPORT_PARAMS*>(::ASN1_item_new(PKCS7_CP_TRANSPORT_PARAMS_it()));
  // A 0 makes the creation of the whole record fail.
  return transport->transport != nullptr ? 1 : 0;
}

}  // namespace

// clang-format off
// RFC 4357, 4.2: Gost28147-89-EncryptedKey ::= SEQUENCE { encryptedKey Gost28147-89-Key,
//   maskKey [0] IMPLICIT Gost28147-89-Key OPTIONAL, macKey Gost28147-89-MAC }
ASN1_SEQUENCE(PKCS7_CP_ENCRYPTED_KEY) = {
    ASN1_SIMPLE(PKCS7_CP_ENCRYPTED_KEY, encrypted_key, ASN1_OCTET_STRING),
    ASN1_SIMPLE(PKCS7_CP_ENCRYPTED_KEY, mac_key, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END(PKCS7_CP_ENCRYPTED_KEY)

// RFC 4490, 4.2.1: GostR3410-TransportParameters ::= SEQUENCE { encryptionParamSet OBJECT IDENTIFIER,
//   ephemeralPublicKey [0] IMPLICIT SubjectPublicKeyInfo OPTIONAL, ukm OCTET STRING }
ASN1_SEQUENCE(PKCS7_CP_TRANSPORT_PARAMS) = {
    ASN1_SIMPLE(PKCS7_CP_TRANSPORT_PARAMS, cipher, ASN1_OBJECT),
    ASN1_IMP_OPT(PKCS7_CP_TRANSPORT_PARAMS, ephem_key, X509_PUBKEY, 0),
    ASN1_SIMPLE(PKCS7_CP_TRANSPORT_PARAMS, ukm, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END(PKCS7_CP_TRANSPORT_PARAMS)

// RFC 4490, 4.2.1: GostR3410-KeyTransport ::= SEQUENCE { sessionEncryptedKey Gost28147-89-EncryptedKey,
//   transportParameters [0] IMPLICIT GostR3410-TransportParameters OPTIONAL }
ASN1_SEQUENCE_cb(PKCS7_CP_KEY_TRANSPORT, key_transport_callback) = {
    ASN1_SIMPLE(PKCS7_CP_KEY_TRANSPORT, key_info, PKCS7_CP_ENCRYPTED_KEY),
    ASN1_IMP_OPT(PKCS7_CP_KEY_TRANSPORT, transport, PKCS7_CP_TRANSPORT_PARAMS, 0),
} ASN1_SEQUENCE_END_cb(PKCS7_CP_KEY_TRANSPORT, PKCS7_CP_KEY_TRANSPORT)

TARNWELL_ITEM_FUNCTIONS(PKCS7_CP_ENCRYPTED_KEY);
TARNWELL_ITEM_FUNCTIONS(PKCS7_CP_TRANSPORT_PARAMS);
TARNWELL_ITEM_FUNCTIONS(PKCS7_CP_KEY_TRANSPORT);
// clang-format on

TLS_CP_KEY_TRANSPORT* TLS_CP_KEY_TRANSPORT_new() {
  Owned<TLS_CP_KEY_TRANSPORT> blob{new TLS_CP_KEY_TRANSPORT};
  blob->transport.reset(PKCS7_CP_KEY_TRANSPORT_new());
  return blob.release();
}

void TLS_CP_KEY_TRANSPORT_free(TLS_CP_KEY_TRANSPORT* record) { delete record; }

int i2d_TLS_CP_KEY_TRANSPORT(const TLS_CP_KEY_TRANSPORT* record, uint8_t** out) {
  if (record == nullptr) return 0;
  // `extra` is not looked at, so a blob that was read with one encodes shorter than it came in.
  const Der transport = der_of(i2d_PKCS7_CP_KEY_TRANSPORT, record->transport.get());
  if (transport.empty()) return 0;
  return emit(der_sequence({transport}), out);
}

// RFC 9189, 8.2: GostR3410-KeyTransport inside a SEQUENCE, which some peers follow with one more SEQUENCE.
TLS_CP_KEY_TRANSPORT* d2i_TLS_CP_KEY_TRANSPORT(TLS_CP_KEY_TRANSPORT** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_TLS_CP_KEY_TRANSPORT, input.data()};
  const auto blob = read_sequence_element(input, fail);
  if (!blob) return nullptr;
  BerReader members{blob->contents};
  // Offsets count from the start of the input, not of the contents: after a two-byte outer header
  // the first member lies at 2.
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  TLS_CP_KEY_TRANSPORT read;
  read.transport = decode_element(members, d2i_PKCS7_CP_KEY_TRANSPORT);
  if (!read.transport) return failed(Reason::nested_asn1_error);
  if (members.next_is(tag::sequence)) {
    read.extra = decode_element(members, ::d2i_ASN1_TYPE);
    if (!read.extra) return failed(Reason::nested_asn1_error);
  }
  // An element of another type than SEQUENCE, or a third element, ends up here.
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = blob->encoding.data() + blob->encoding.size();
  // `*in` now stands just past the blob; bytes that follow it are left to the caller.
  return deliver_decoded(std::move(read), slot);
}

}  // namespace tarnwell
