/*
 * Builds the text of a GOST key or parameter set in memory and writes it with a single call, so a
 * point that cannot be encoded fails before a byte goes out. Small helpers turn numbers, points
 * and parameter set names into indented lines; the printers join these and pass them to
 * `write_or_fail`. The file forms wrap the `FILE` in a stream and run the matching stream form.
 * `print_key_values` chooses a printer by the key's type, and `print_public_key` writes a heading
 * before calling it.
 */
#include "gost/key/print.h"

#include <algorithm>
#include <string>

#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/ecgost.h"
#include "frame/error/codes/r3410.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/curve/encoding.h"
#include "gost/curve/point.h"

namespace tarnwell {
namespace {

// Bounds the label's indent only: the bytes below it may start at column 132.
constexpr int max_indent = 128;
constexpr int byte_indent = 4;
constexpr size_t bytes_per_line = 15;

/// The label, then the bytes 15 a line below it, each line `byte_indent` further in.
std::string byte_lines(int indent, const std::string& label, ByteView bytes) {
  // Clamped before both uses, so the bytes stay 4 deeper than their label at either limit: an
  // indent of 200 gives 128 and 132, and -3 gives 0 and 4.
  indent = std::clamp(indent, 0, max_indent);
  return spaces(indent) + label + hex_lines(bytes, bytes_per_line, indent + byte_indent);
}

// The plural starts above 1, so zero reads "(0 bit)". A label "pub: " with a 256-bit number gives
// "pub:  (256 bits)". The sign appears only here, since the bytes below hold the magnitude.
std::string size_label(const char* label, const BIGNUM* number) {
  const int bits = ::BN_num_bits(number);
  const char* sign = ::BN_is_negative(number) ? " (Negative)" : "";
  return formatted("%s%s (%i bit%s)", label, sign, bits, bits > 1 ? "s" : "");
}

/// The magnitude, with the zero byte that DER puts before a first byte whose top bit is set.
std::string number_lines(int indent, const char* label, const BIGNUM* number) {
  // Empty text rather than an error, so a caller can join the lines of optional numbers without
  // testing each one.
  if (number == nullptr) return {};
  const int bits = ::BN_num_bits(number);
  // One byte more than the whole bytes in `bits`: 256 bits give 33 bytes, the first of them 00,
  // while 255 bits give 32 and need no padding. Zero gives no bytes at all, only its label.
  Bytes bytes(bits == 0 ? 0 : bits / 8 + 1);
  ::BN_bn2binpad(number, bytes.data(), static_cast<int>(bytes.size()));
  return byte_lines(indent, size_label(label, number), bytes);
}

/// None when the point cannot be written.
std::optional<std::string> point_lines(int indent, const char* label, const BUFFER* encoding) {
  // A failed encoding must stay distinct from a point that the key lacks, so callers test for a
  // missing point before they come here.
  if (encoding == nullptr || encoding->length == 0) return std::nullopt;
  return byte_lines(indent, label, encoding->bytes());
}

// Clamps for itself, because this line does not pass through `byte_lines`.
std::string parameter_set_line(int indent, Nid parameter_set) {
  const std::string oid = dotted_oid(OBJ_nid2obj(parameter_set).get());
  return spaces(std::clamp(indent, 0, max_indent)) + "Parameters OID: " + oid + '\n';
}

/// Each number and point of the curve that it has.
std::optional<std::string> curve_lines(int indent, const ECURVE& curve) {
  // Empty text counts as success here; only a base point that cannot be encoded gives `nullopt`.
  if (!curve.has_values()) return std::string{};
  const Owned<BUFFER> base{ECPOINT_point2bin(curve.generator(), PointForm::uncompressed)};
  const auto base_lines = point_lines(indent, "base: ", base.get());
  if (!base_lines) return std::nullopt;
  return number_lines(indent, "prime: ", curve.p()) + number_lines(indent, "a: ", curve.a()) +
         number_lines(indent, "b: ", curve.b()) + *base_lines + number_lines(indent, "order: ", curve.q()) +
         number_lines(indent, "cofactor: ", curve.cofactor());
}

// Missing text and a failed write end in the same error, so a caller names one cause for both.
int write_or_fail(BIO* stream, const std::optional<std::string>& text, const Failure& fail, Cause cause) {
  if (!text || !write_text(stream, *text)) return fail(cause);
  return 1;
}

/// `print` into a stream on the file.
template <class Key, class... Rest>
int print_into_file(FILE* file, const Key* key, const Failure& fail, int (*print)(BIO*, const Key*, Rest...),
                    Rest... rest) {
  // The stream lasts until the printer returns. This function's own error covers only a stream
  // that could not be made; a null key is left to `print`, which reports it under the stream
  // form's function code. `Rest` is deduced from the printer and from the arguments, so the two
  // must agree: one int for `R3410_print`, nothing for `R3410params_print`.
  const Owned<BIO> stream = stream_of(file);
  if (!stream) return fail(Lib::buf);
  return print(stream.get(), key, rest...);
}

}  // namespace

int R3410_print(BIO* stream, const GOSTS* key, int indent) {
  const Failure fail{Lib::r3410, R3410Function::R3410_print};
  // A null argument is reported with the same reason as a failed write, so the entry does not tell
  // them apart.
  if (stream == nullptr || key == nullptr) return fail(Reason::out_of_memory);
  const std::string text =
      number_lines(indent, "pub: ", key->y.get()) + number_lines(indent, "P:   ", key->p.get()) +
      number_lines(indent, "Q:   ", key->q.get()) + number_lines(indent, "A:   ", key->a.get());
  return write_or_fail(stream, text, fail, Reason::out_of_memory);
}

int R3410_print_fp(FILE* file, const GOSTS* key, int indent) {
  return print_into_file(file, key, {Lib::r3410, R3410Function::R3410_print_fp}, R3410_print, indent);
}

int CP_R3410_print(BIO* stream, const GOSTS* key, int indent) {
  const Failure fail{Lib::r3410, R3410Function::R3410_print};
  if (stream == nullptr || key == nullptr) return fail(Reason::out_of_memory);
  std::string text;
  if (const BIGNUM* y = key->y.get()) {
    // Sized by the number's own bytes, with no zero byte for a set top bit as `number_lines` adds:
    // 0x0180 prints as 80 01. The label still counts bits, here 9.
    Bytes little_endian(BN_num_bytes(y));
    ::BN_bn2lebinpad(y, little_endian.data(), static_cast<int>(little_endian.size()));
    text = byte_lines(indent, size_label("pub: ", y), little_endian);
  }
  return write_or_fail(stream, text + parameter_set_line(indent, key->param_nid), fail,
                       Reason::out_of_memory);
}

int ECGOST_print(BIO* stream, const ECGOST* key, int indent) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_print};
  if (stream == nullptr || key == nullptr) return fail(Reason::out_of_memory);
  std::string text;
  // A key without a public point still prints its curve, but a point that is there and cannot be
  // encoded fails the whole call.
  if (key->Q() != nullptr) {
    const Owned<BUFFER> point{ECPOINT_point2bin(key->Q(), PointForm::uncompressed)};
    const auto lines = point_lines(indent, "pub: ", point.get());
    if (!lines) return fail(Reason::out_of_memory);
    text = *lines;
  }
  const auto curve = curve_lines(indent, *key->curve());
  // Empty curve text still prints the point; only `nullopt` is passed on as a failure.
  return write_or_fail(stream, curve ? std::optional{text + *curve} : std::nullopt, fail,
                       Reason::out_of_memory);
}

int ECGOST_print_fp(FILE* file, const ECGOST* key, int indent) {
  return print_into_file(file, key, {Lib::ecgost, EcgostFunction::ECGOST_print_fp}, ECGOST_print, indent);
}

// Differs from `ECGOST_print` in the point's encoding and in naming the curve by its OID alone, so
// the curve's numbers are not needed.
int CP_ECGOST_print(BIO* stream, const ECGOST* key, int indent) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_print};
  if (stream == nullptr || key == nullptr) return fail(Reason::out_of_memory);
  std::string text;
  if (key->Q() != nullptr) {
    const Owned<BUFFER> point{CP_ECPOINT_point2bin(key->Q())};
    const auto lines = point_lines(indent, "pub: ", point.get());
    if (!lines) return fail(Reason::out_of_memory);
    text = *lines;
  }
  return write_or_fail(stream, text + parameter_set_line(indent, key->curve()->nid), fail,
                       Reason::out_of_memory);
}

int R3410params_print(BIO* stream, const GOSTS* key) {
  const Failure fail{Lib::r3410, R3410Function::R3410params_print};
  if (stream == nullptr || key == nullptr) return fail(Lib::buf);

  // Without p the heading says 0 bits, and the p lines below are left out.
  std::string text = formatted("R3410-Parameters: (%d bits)\n", key->p ? ::BN_num_bits(key->p.get()) : 0);
  // Shown only as a pair: if either is zero, both lines are dropped. Each is given in decimal and
  // hex, so 10 reads "10 (0xa)".
  if (const unsigned x0 = key->x0, c = key->c; x0 != 0 && c != 0) {
    text += formatted("    x0: %u (0x%x)\n    c:  %u (0x%x)\n", x0, x0, c, c);
  }
  text += number_lines(byte_indent, "p:", key->p.get()) + number_lines(byte_indent, "q:", key->q.get()) +
          number_lines(byte_indent, "a:", key->a.get());
  return write_or_fail(stream, text, fail, Lib::buf);
}

int R3410params_print_fp(FILE* file, const GOSTS* key) {
  return print_into_file(file, key, {Lib::r3410, R3410Function::R3410params_print_fp}, R3410params_print);
}

int ECGOSTparams_print(BIO* stream, const ECGOST* key) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOSTparams_print};
  if (stream == nullptr || key == nullptr) return fail(Lib::buf);
  const ECURVE& curve = *key->curve();
  const auto lines = curve_lines(byte_indent, curve);
  if (!lines) return fail(Lib::buf);
  return write_or_fail(stream, formatted("ECGOST-Parameters: (%d bits)\n", ::BN_num_bits(curve.p())) + *lines,
                       fail, Lib::buf);
}

int ECGOSTparams_print_fp(FILE* file, const ECGOST* key) {
  return print_into_file(file, key, {Lib::ecgost, EcgostFunction::ECGOSTparams_print_fp}, ECGOSTparams_print);
}

int print_key_values(BIO* stream, const EVP_PKEY* key, int indent) {
  if (key == nullptr) return 1;
  const LibcryptoErrorScope scope;
  // The type alone decides the layout: the same `GOSTS` record prints its domain parameters under
  // `Nid::r3410` and a parameter set OID under `Nid::gost3410_94`.
  switch (key->type) {
    case Nid::rsa_encryption: return ::RSA_print(stream, key_in<RSA>(key), indent);
    case Nid::dsa: return ::DSA_print(stream, key_in<DSA>(key), indent);
    case Nid::r3410: return R3410_print(stream, key_in<GOSTS>(key), indent);
    case Nid::gost3410_94: return CP_R3410_print(stream, key_in<GOSTS>(key), indent);
    case Nid::ecr3410: return ECGOST_print(stream, key_in<ECGOST>(key), indent);
    case Nid::gost3410_2001:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512: return CP_ECGOST_print(stream, key_in<ECGOST>(key), indent);
    default: return 1;
  }
}

int print_public_key(BIO* stream, const EVP_PKEY* key) {
  constexpr int key_indent = 8;
  // Keep these types in step with the cases of `print_key_values`: a type with a heading but no
  // printer there would give a bare heading and still return 1.
  const auto heading = [key]() -> std::optional<std::string> {
    switch (key == nullptr ? Nid::undef : key->type) {
      case Nid::rsa_encryption: return formatted("RSA Public Key: (%d bit)", EVP_PKEY_bits(key));
      case Nid::dsa: return "DSA Public Key:";
      case Nid::r3410: return "R3410 Public Key:";
      case Nid::ecr3410: return "ECR3410 Public Key:";
      case Nid::gost3410_94:
      case Nid::gost3410_2001:
      case Nid::gost3410_2012_256:
      case Nid::gost3410_2012_512: return "Public Key:";
      default: return std::nullopt;
    }
  }();
  if (!write_text(stream, spaces(byte_indent) + heading.value_or("Unknown Public Key:") + '\n')) return 0;
  // A key with no heading of its own ends here with success. Otherwise the heading is already
  // written when the key's printer fails, so a result of 0 can leave partial output.
  return !heading || print_key_values(stream, key, key_indent) == 1;
}

}  // namespace tarnwell
