/*
 * Carries a time-stamp token through its two forms: the TSTInfo content, which setters fill and
 * getters read, and the CMS message, which is what gets encoded. TIME_STAMP_TOKEN_sign turns the
 * first into the second, using the certificates and the flag gathered here; decoding goes the
 * other way and recovers the content from a received message. Most field operations pass through
 * three helpers that check the token, find the content and report a failure under the public
 * function's own code. The field rules themselves lie with the TST_INFO functions they call.
 */
#include "tsp/token.h"

#include "frame/encoding/copy_out.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "messages/cms/verify.h"
#include "pki/store/store.h"
#include "tsp/content.h"
#include "tsp/imprint.h"

namespace tarnwell {
namespace {

/// The token's content, made by the first setter that needs it; null when it cannot be made.
TST_INFO* content_of(TIME_STAMP_TOKEN& token) {
  // Because of this the setters need no particular order on a new token.
  if (!token.content) token.content.reset(TST_INFO_new());
  return token.content.get();
}

/// A setter: the content made when missing, then `set` on it, whose failure adds reason 80.
int set_field(TIME_STAMP_TOKEN* token, TspFunction function, auto&& set) {
  // The entry names the public setter that was called, not this helper, which is why `function` is
  // passed in.
  const Failure fail{Lib::tsp, function};
  if (token == nullptr) return fail(TspReason::missing_parameter);
  TST_INFO* info = content_of(*token);
  if (info == nullptr) return fail(Reason::out_of_memory);
  // A content made just above stays on the token even when `set` fails.
  if (set(info) != 1) return fail(Lib::tsp);
  return 1;
}

/// A getter of the content, which fails with reason 100 when the token has none; its failure adds reason
/// 80 unless `quiet`.
int get_field(const TIME_STAMP_TOKEN* token, TspFunction function, bool quiet, auto&& get) {
  const Failure fail{Lib::tsp, function};
  if (token == nullptr) return fail(TspReason::missing_parameter);
  // A missing content is passed on as null, and it is the TST_INFO getter that refuses it.
  const int result = get(static_cast<const TST_INFO*>(token->content.get()));
  if (result == 1 || quiet) return result;
  return fail(Lib::tsp);
}

/// The same for a getter that copies out: an area found too small (the length grew past what was given)
/// is told by the length alone, without an entry.
int copy_field(const TIME_STAMP_TOKEN* token, TspFunction function, bool quiet, void* destination,
               int* length, auto&& get) {
  const Failure fail{Lib::tsp, function};
  if (token == nullptr) return fail(TspReason::missing_parameter);
  // Read before the call, since the getter may write the needed length over it.
  const int given = length == nullptr ? 0 : *length;
  const int result = get(static_cast<const TST_INFO*>(token->content.get()));
  if (result == 1 || quiet) return result;
  // With an area of 4 for a value of 9, `*length` comes back as 9, above the 4 given, and the
  // failure is returned without a new entry. A failure with a null destination, a null length or a
  // length that did not grow goes on to the entry.
  if (destination != nullptr && length != nullptr && *length > given) return result;
  return fail(Lib::tsp);
}

}  // namespace

TIME_STAMP_TOKEN* TIME_STAMP_TOKEN_new() { return new TIME_STAMP_TOKEN{}; }

// Tokens are counted: the results of a verification hold one too, so this gives up one reference,
// and the object may live on.
void TIME_STAMP_TOKEN_free(TIME_STAMP_TOKEN* token) { drop_reference(token); }

int TIME_STAMP_TOKEN_set_tst_info(TIME_STAMP_TOKEN* token, TST_INFO* info) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_tst_info};
  if (token == nullptr || info == nullptr) return fail(TspReason::missing_parameter);
  // The whole content is exchanged, so values set earlier through the field setters do not carry
  // over.
  token->content = share(info);
  return 1;
}

int TIME_STAMP_TOKEN_add_cert(TIME_STAMP_TOKEN* token, const CERT* cert) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_add_cert};
  if (token == nullptr || cert == nullptr || !cert->certificate) return fail(TspReason::missing_parameter);
  // A list that holds certificates also affects signing: TIME_STAMP_TOKEN_sign then ships the
  // signer's certificate as well, unless the list has it. With no list it ships it on request
  // alone.
  if (!token->certificates) token->certificates.reset(sk_X509_new_null());
  if (!token->certificates) return fail(Reason::out_of_memory);
  // The list owns what it adopts, so it gets a reference of its own and `cert` keeps its one.
  // Certificates go into the signed message in the order of the list, and nothing here looks for
  // duplicates.
  token->certificates->adopt(Owned<X509>{add_reference(cert->certificate.get())});
  return 1;
}

int TIME_STAMP_TOKEN_include_tsa(TIME_STAMP_TOKEN* token, int flag) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_include_tsa};
  if (token == nullptr) return fail(TspReason::missing_parameter);
  // Only the wish is kept. The name is written when TIME_STAMP_TOKEN_sign runs, over one given by
  // TIME_STAMP_TOKEN_set_tsa; clearing the flag does not remove a name already in the content.
  token->flags = flag != 0 ? token->flags | TokenFlag::include_tsa : token->flags & ~TokenFlag::include_tsa;
  return 1;
}

int TIME_STAMP_TOKEN_set_policy(TIME_STAMP_TOKEN* token, const char* policy, int length) {
  // `set_field` knows only the token, so the other arguments are checked before it, under the same
  // function code. A null policy thus fails before a content is made.
  if (policy == nullptr) {
    return Failure{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_policy}(TspReason::missing_parameter);
  }
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_policy,
                   [&](TST_INFO* info) { return TST_INFO_set_policy(info, policy, length); });
}

int TIME_STAMP_TOKEN_set_message_imprint(TIME_STAMP_TOKEN* token, const void* der, int length) {
  if (der == nullptr || length < 0) {
    return Failure{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_message_imprint}(TspReason::missing_parameter);
  }
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_message_imprint, [&](TST_INFO* info) {
    // The DER is decoded first, and a failure there gives 0 before the content's imprint is
    // touched. The decoded object belongs to this call and is freed when the lambda returns.
    const Owned<MESSAGE_IMPRINT> imprint{MESSAGE_IMPRINT_decode(der, length)};
    return imprint ? TST_INFO_set_message_imprint(info, imprint.get()) : 0;
  });
}

int TIME_STAMP_TOKEN_set_serial_number(TIME_STAMP_TOKEN* token, const void* bytes, int length) {
  // Length 0 passes this check; whether it makes a serial number is left to
  // TST_INFO_set_serial_number.
  if (bytes == nullptr || length < 0) {
    return Failure{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_serial_number}(TspReason::missing_parameter);
  }
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_serial_number,
                   [&](TST_INFO* info) { return TST_INFO_set_serial_number(info, bytes, length); });
}

int TIME_STAMP_TOKEN_set_gen_time(TIME_STAMP_TOKEN* token, const char* time) {
  // A null time is passed on rather than refused: TIME_STAMP_TOKEN_sign relies on it to stamp the
  // current time on a content that has none.
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_gen_time,
                   [&](TST_INFO* info) { return TST_INFO_set_gen_time(info, time); });
}

int TIME_STAMP_TOKEN_set_accuracy(TIME_STAMP_TOKEN* token, int seconds, int millis, int micros) {
  // The three numbers go on unchecked; any limit on them is for TST_INFO_set_accuracy to apply.
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_accuracy,
                   [&](TST_INFO* info) { return TST_INFO_set_accuracy(info, seconds, millis, micros); });
}

int TIME_STAMP_TOKEN_set_ordering(TIME_STAMP_TOKEN* token, int flag) {
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_ordering,
                   [&](TST_INFO* info) { return TST_INFO_set_ordering(info, flag); });
}

int TIME_STAMP_TOKEN_set_nonce(TIME_STAMP_TOKEN* token, const void* octets, int length) {
  if (octets == nullptr || length < 0) {
    return Failure{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_nonce}(TspReason::missing_parameter);
  }
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_nonce,
                   [&](TST_INFO* info) { return TST_INFO_set_nonce(info, octets, length); });
}

int TIME_STAMP_TOKEN_copy_nonce(TIME_STAMP_TOKEN* token, const TIME_STAMP_REQ* request) {
  // Failures are reported under the code of TIME_STAMP_TOKEN_set_nonce, as there is one code for
  // both ways of setting a nonce.
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_nonce};
  if (token == nullptr || request == nullptr) return fail(TspReason::missing_parameter);
  // A request without a nonce is no failure, and a nonce that the token already has stays.
  if (!request->nonce) return 1;
  TST_INFO* info = content_of(*token);
  if (info == nullptr) return fail(Reason::out_of_memory);
  const LibcryptoErrorScope scope;
  // RFC 3161 wants the request's nonce back with the same value, so the INTEGER is duplicated
  // whole, sign included, without a detour through octets. It replaces the old one only after the
  // copy succeeded.
  Owned<ASN1_INTEGER> nonce{::ASN1_INTEGER_dup(request->nonce.get())};
  if (!nonce) return fail(Lib::bn);
  info->nonce = std::move(nonce);
  return 1;
}

int TIME_STAMP_TOKEN_set_tsa(TIME_STAMP_TOKEN* token, const X509_NAME* name) {
  // The name given here lasts until signing only without `TokenFlag::include_tsa`, which puts the
  // certificate's subject in its place.
  if (name == nullptr) {
    return Failure{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_set_tsa}(TspReason::missing_parameter);
  }
  return set_field(token, TspFunction::TIME_STAMP_TOKEN_set_tsa,
                   [&](TST_INFO* info) { return TST_INFO_set_tsa(info, name); });
}

int TIME_STAMP_TOKEN_encode(TIME_STAMP_TOKEN* token, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_encode};
  if (token == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  // The message comes from signing or decoding; a filled content alone cannot be encoded. Since
  // setters touch the content and not the message, a value changed after signing reaches the
  // output only when the token is signed again.
  if (!token->message) return fail(TspReason::illegal_state);
  // Tokens go out as the CMS object writes a signedData: BER of indefinite lengths (X.690, 8.1.3.6).
  const Owned<BUFFER> encoding{CMS_get(token->message.get(), Format::der)};
  if (!encoding) return fail(Reason::out_of_memory);
  // Too small an area is told by the length alone.
  return copy_out_quietly(encoding->bytes(), destination, length);
}

TIME_STAMP_TOKEN* TIME_STAMP_TOKEN_decode(const void* data, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_decode};
  if (data == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // Owned from the start, so that every failure below frees the token with whatever it has
  // gathered.
  Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};

  token->message.reset(CMS_new());
  // The data must parse and be a signedData. A failure of either kind gets the same reason as a
  // failed allocation, so the reason alone does not tell them apart.
  if (!token->message || !CMS_update(token->message.get(), data, length) ||
      CMS_get_type(token->message.get()) != Nid::pkcs7_signed) {
    return fail(Reason::out_of_memory);
  }

  // Only verification reads the encapsulated content through the digests (RFC 5652, 5.4); a second
  // object does so, and leaves the token's own message unverified for TIME_STAMP_TOKEN_verify.
  const Owned<CMS> opened{CMS_new()};
  // The store is left empty: no trusted certificate is needed, because the outcome of the
  // verification is not used.
  const Owned<X509_STORE> store{X509_STORE_new()};
  if (!opened || !store || !CMS_update(opened.get(), data, length)) return fail(Reason::out_of_memory);
  {
    // Whether the signature holds is not asked here: what the verification pushes is taken back, and what
    // the caller's queue held stays.
    const ErrorMark mark;
    // Called for its side effect, the content read into `opened`. A decoded token has therefore
    // not been verified; that remains the task of TIME_STAMP_TOKEN_verify.
    static_cast<void>(CMS_verify(opened.get(), store.get(), 0, nullptr));
    // Must follow the verification directly: the entries of the steps after it are meant for the
    // caller and have to stay.
    mark.restore();
  }
  // Taken from `opened`, since the token's own message has not been through the digests.
  const Owned<BUFFER> content{CMS_get_content(opened.get())};
  if (!content) return fail(Reason::out_of_memory);

  // The content is the encoded TSTInfo. From here on the getters read this decoded copy and not
  // the message.
  token->content.reset(TST_INFO_decode(content->data, static_cast<int>(content->length)));
  if (!token->content) return fail(Lib::tsp);
  return token.release();
}

int TIME_STAMP_TOKEN_get_version(const TIME_STAMP_TOKEN* token, int* version) {
  return get_field(token, TspFunction::TIME_STAMP_TOKEN_get_version, false,
                   [&](const TST_INFO* info) { return TST_INFO_get_version(info, version); });
}

int TIME_STAMP_TOKEN_get_policy(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return copy_field(token, TspFunction::TIME_STAMP_TOKEN_get_policy, false, destination, length,
                    [&](const TST_INFO* info) { return TST_INFO_get_policy(info, destination, length); });
}

int TIME_STAMP_TOKEN_get_message_imprint(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  // Quiet: a failure comes back just as TST_INFO_get_message_imprint left it, with no second entry
  // on top.
  return copy_field(
      token, TspFunction::TIME_STAMP_TOKEN_get_message_imprint, true, destination, length,
      [&](const TST_INFO* info) { return TST_INFO_get_message_imprint(info, destination, length); });
}

int TIME_STAMP_TOKEN_get_serial_number(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  // The plain getters are the `_ex` ones with form 0, and both report under the plain function's
  // code.
  return TIME_STAMP_TOKEN_get_serial_number_ex(token, destination, length, 0);
}

int TIME_STAMP_TOKEN_get_serial_number_ex(const TIME_STAMP_TOKEN* token, void* destination, int* length,
                                          int form) {
  return copy_field(
      token, TspFunction::TIME_STAMP_TOKEN_get_serial_number, false, destination, length,
      [&](const TST_INFO* info) { return TST_INFO_get_serial_number(info, destination, length, form); });
}

int TIME_STAMP_TOKEN_get_gen_time(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return TIME_STAMP_TOKEN_get_gen_time_ex(token, destination, length, 0);
}

int TIME_STAMP_TOKEN_get_gen_time_ex(const TIME_STAMP_TOKEN* token, void* destination, int* length,
                                     int form) {
  return copy_field(
      token, TspFunction::TIME_STAMP_TOKEN_get_gen_time, false, destination, length,
      [&](const TST_INFO* info) { return TST_INFO_get_gen_time(info, destination, length, form); });
}

int TIME_STAMP_TOKEN_get_accuracy(const TIME_STAMP_TOKEN* token, int* seconds, int* millis, int* micros) {
  // Quiet as well, so a caller finds no entry of this function when the accuracy cannot be read.
  return get_field(token, TspFunction::TIME_STAMP_TOKEN_get_accuracy, true, [&](const TST_INFO* info) {
    return TST_INFO_get_accuracy(info, seconds, millis, micros);
  });
}

int TIME_STAMP_TOKEN_get_ordering(const TIME_STAMP_TOKEN* token, int* flag) {
  return get_field(token, TspFunction::TIME_STAMP_TOKEN_get_ordering, false,
                   [&](const TST_INFO* info) { return TST_INFO_get_ordering(info, flag); });
}

int TIME_STAMP_TOKEN_get_nonce(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return copy_field(token, TspFunction::TIME_STAMP_TOKEN_get_nonce, false, destination, length,
                    [&](const TST_INFO* info) { return TST_INFO_get_nonce(info, destination, length); });
}

int TIME_STAMP_TOKEN_get_tsa(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return TIME_STAMP_TOKEN_get_tsa_ex(token, destination, length, 0);
}

int TIME_STAMP_TOKEN_get_tsa_ex(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form) {
  // Form and area are judged by TST_INFO_get_tsa; its failure is passed on without an entry from
  // here.
  return copy_field(token, TspFunction::TIME_STAMP_TOKEN_get_tsa, true, destination, length,
                    [&](const TST_INFO* info) { return TST_INFO_get_tsa(info, destination, length, form); });
}

TST_INFO* TIME_STAMP_TOKEN_get_tst_info(const TIME_STAMP_TOKEN* token) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_get_tst_info};
  if (token == nullptr) return fail(TspReason::missing_parameter);
  // The token keeps ownership: the pointer must not be freed by the caller and holds only while
  // the token lives and keeps this content, which TIME_STAMP_TOKEN_set_tst_info replaces. A token
  // without content gives null with no entry, unlike a null token.
  return token->content.get();
}

}  // namespace tarnwell
