/*
 * Converts signature pairs between numbers and bytes, and turns a digest into the number that is
 * signed. The public i2d and d2i functions only choose a form and an error code; one shared writer
 * and one shared reader check the arguments and branch to DER or raw code. Reading builds a
 * complete pair first and touches the caller's object only after that has succeeded.
 */
#include "gost/signature/value.h"

#include <optional>
#include <utility>

#include "frame/error/codes/gosts.h"
#include "frame/error/codes/r3410.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

// Two numbers of 32 bytes; the constant below stands for two of 64.
constexpr long cryptopro_256_length = 64;
constexpr long cryptopro_512_length = 128;

// The C layout that the ASN.1 template describes. It owns nothing by itself: the writer lends it
// pointers, and the reader has libcrypto free the decoded one.
struct SIGNATURE_DER {
  ASN1_INTEGER* r;
  ASN1_INTEGER* s;
};

// The shape of RFC 3279's Dss-Sig-Value ::= SEQUENCE { r INTEGER, s INTEGER }
ASN1_SEQUENCE(SIGNATURE_DER) = {
    ASN1_SIMPLE(SIGNATURE_DER, r, ASN1_INTEGER),
    ASN1_SIMPLE(SIGNATURE_DER, s, ASN1_INTEGER),
} static_ASN1_SEQUENCE_END(SIGNATURE_DER);

int write_der(const R3410_SIG& value, uint8_t** out) {
  const Owned<ASN1_INTEGER> r{allocated(::BN_to_ASN1_INTEGER(value.r.get(), nullptr))};
  const Owned<ASN1_INTEGER> s{allocated(::BN_to_ASN1_INTEGER(value.s.get(), nullptr))};
  // Borrows both integers, which stay owned by the locals above until the encoding is done.
  const SIGNATURE_DER pair{r.get(), s.get()};
  return ::ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE*>(&pair), out, ASN1_ITEM_rptr(SIGNATURE_DER));
}

std::optional<R3410_SIG> read_der(const uint8_t** in, long length) {
  const LibcryptoErrorScope scope;
  // Decoding moves this copy, so a negative number found afterwards still leaves the caller's
  // pointer where it was.
  const uint8_t* next = *in;
  ASN1_VALUE* decoded = ::ASN1_item_d2i(nullptr, &next, length, ASN1_ITEM_rptr(SIGNATURE_DER));
  if (decoded == nullptr) return std::nullopt;

  const auto* pair = reinterpret_cast<const SIGNATURE_DER*>(decoded);
  // The numbers are copied out of the decoded structure, so it can be freed before the checks and
  // no return path leaks it.
  R3410_SIG value{Owned<BIGNUM>{::ASN1_INTEGER_to_BN(pair->r, nullptr)},
                  Owned<BIGNUM>{::ASN1_INTEGER_to_BN(pair->s, nullptr)}};
  ::ASN1_item_free(decoded, ASN1_ITEM_rptr(SIGNATURE_DER));
  if (::BN_is_negative(allocated(value.r.get())) || ::BN_is_negative(allocated(value.s.get()))) {
    return std::nullopt;
  }
  *in = next;
  return value;
}

int write_raw(const BIGNUM* first, const BIGNUM* second, uint8_t** out, int n) {
  // Both lengths are checked before the first write, so a number that is too long leaves the
  // output untouched. The check also applies when only the length is asked for.
  if (BN_num_bytes(first) > n || BN_num_bytes(second) > n) return 0;
  if (out != nullptr) {
    ::BN_bn2binpad(first, *out, n);
    ::BN_bn2binpad(second, *out + n, n);
  }
  return 2 * n;
}

std::optional<R3410_SIG> read_raw(SignatureForm form, ByteView input) {
  const long length = std::ssize(input);
  const bool fits = form == SignatureForm::tls
                        ? length % 2 == 0
                        : length == cryptopro_256_length || length == cryptopro_512_length;
  if (!fits) return std::nullopt;

  // The halves are taken in the order of the TLS form. In the CryptoPro form the first half is s,
  // so the swap below puts the names right.
  R3410_SIG value{number_from_be(input.first(length / 2)), number_from_be(input.last(length / 2))};
  if (form == SignatureForm::cryptopro) std::swap(value.r, value.s);
  return value;
}

}  // namespace

R3410_SIG* R3410_SIG_new() { return new R3410_SIG; }

void R3410_SIG_free(R3410_SIG* value) { delete value; }

int signature_size(SignatureForm form, int n) {
  if (form != SignatureForm::der) return 2 * n;
  // For n = 32 an integer takes 2 + 33 = 35 bytes and the sequence 2 + 70 = 72. For n = 64 the
  // content of 134 bytes needs a longer length field, which gives 137.
  const int integer_size = ::ASN1_object_size(0, n + 1, V_ASN1_INTEGER);  // A zero byte keeps it positive.
  return ::ASN1_object_size(1, 2 * integer_size, V_ASN1_SEQUENCE);
}

int write_signature(SignatureForm form, const R3410_SIG* value, uint8_t** out, int n) {
  // A null `out` asks for the length alone, while a pointer to a null buffer is refused: nothing
  // is allocated here.
  if (value == nullptr || !value->r || !value->s || (out != nullptr && *out == nullptr)) return 0;
  const BIGNUM* r = value->r.get();
  const BIGNUM* s = value->s.get();
  if (::BN_is_negative(r) || ::BN_is_negative(s)) return 0;

  if (form == SignatureForm::der) return write_der(*value, out);
  // The raw writer knows only a first and a second number, so the CryptoPro order comes from
  // passing s before r.
  return form == SignatureForm::tls ? write_raw(r, s, out, n) : write_raw(s, r, out, n);
}

R3410_SIG* read_signature(SignatureForm form, const Failure& fail, R3410_SIG** target, const uint8_t** in,
                          long length) {
  const bool der = form == SignatureForm::der;
  std::optional<R3410_SIG> read;
  // The length is tested before it is used as the size of a view, so zero and negative lengths end
  // as a failed read.
  if (in != nullptr && *in != nullptr && length > 0) {
    read = der ? read_der(in, length) : read_raw(form, bytes_at(*in, length));
  }
  if (!read) return fail(der ? Reason::nested_asn1_error : Reason::internal_error);

  // An existing object is reused and its old numbers are replaced. Otherwise the caller owns the
  // new one, which is also the return value.
  R3410_SIG* value = target != nullptr && *target != nullptr ? *target : R3410_SIG_new();
  *value = std::move(*read);
  if (target != nullptr) *target = value;
  return value;
}

int i2d_R3410_SIG(const R3410_SIG* value, uint8_t** out) {
  // DER takes its lengths from the numbers themselves, so the 0 for n is not used.
  return write_signature(SignatureForm::der, value, out, 0);
}

int i2d_GOSTS_SIG_TLS(const R3410_SIG* value, uint8_t** out, int n) {
  return write_signature(SignatureForm::tls, value, out, n);
}

int i2d_CP_R3410_SIG(const R3410_SIG* value, uint8_t** out, int n) {
  return write_signature(SignatureForm::cryptopro, value, out, n);
}

R3410_SIG* d2i_R3410_SIG(R3410_SIG** target, const uint8_t** in, long length) {
  return read_signature(SignatureForm::der, {Lib::r3410, R3410Function::d2i_R3410_SIG}, target, in, length);
}

R3410_SIG* d2i_GOSTS_SIG_TLS(R3410_SIG** target, const uint8_t** in, long length) {
  return read_signature(SignatureForm::tls, {Lib::gosts, GostsFunction::d2i_GOSTS_SIG}, target, in, length);
}

R3410_SIG* d2i_CP_R3410_SIG(R3410_SIG** target, const uint8_t** in, long length) {
  return read_signature(SignatureForm::cryptopro, {Lib::gosts, GostsFunction::d2i_GOSTS_SIG}, target, in,
                        length);
}

Owned<BIGNUM> number_to_sign(ByteView digest, const BIGNUM* q) {
  Owned<BIGNUM> e = number_from_be(digest);
  // With q = 11 a digest of 25 gives 3, while 22 gives 0 and is then replaced by 1.
  completed(::BN_nnmod(e.get(), e.get(), q, new_number_context().get()));
  if (::BN_is_zero(e.get())) completed(::BN_set_word(e.get(), 1));
  return e;
}

}  // namespace tarnwell
