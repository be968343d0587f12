#include "gost/key/print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "frame/error/codes/ecgost.h"
#include "frame/error/codes/r3410.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

constexpr size_t indent_step = 4;
constexpr size_t bytes_per_line = 15;

[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...) {
  std::array<char, 64> text{};
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(text.data(), text.size(), format, values);
  va_end(values);
  return text.data();
}

std::string byte_lines(const std::string& label, ByteView bytes) {
  std::string text = std::string(indent_step, ' ') + label;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % bytes_per_line == 0) text.append("\n").append(2 * indent_step, ' ');
    text += formatted("%02x%s", bytes[i], i + 1 < bytes.size() ? ":" : "");
  }
  return text + '\n';
}

/// As in DER, a zero byte precedes a first byte whose top bit is set.
std::string number_lines(const char* label, const BIGNUM* number) {
  if (number == nullptr) return {};
  const int bits = ::BN_num_bits(number);
  Bytes bytes(bits == 0 ? 0 : bits / 8 + 1);
  ::BN_bn2binpad(number, bytes.data(), static_cast<int>(bytes.size()));
  const char* sign = ::BN_is_negative(number) ? " (Negative)" : "";
  return byte_lines(formatted("%s%s (%i bit%s)", label, sign, bits, bits > 1 ? "s" : ""), bytes);
}

bool write_text(BIO* stream, const std::string& text) {
  const LibcryptoErrorScope scope;
  return ::BIO_write(stream, text.data(), static_cast<int>(text.size())) == std::ssize(text);
}

}  // namespace

int R3410params_print(BIO* stream, const GOSTS* key) {
  const Failure fail{Lib::r3410, R3410Function::R3410params_print};
  if (stream == nullptr || key == nullptr) return fail(Lib::buf);

  std::string text = formatted("R3410-Parameters: (%d bits)\n", key->p ? ::BN_num_bits(key->p.get()) : 0);
  if (const unsigned x0 = key->x0, c = key->c; x0 != 0 && c != 0) {
    text += formatted("    x0: %u (0x%x)\n    c:  %u (0x%x)\n", x0, x0, c, c);
  }
  text +=
      number_lines("p:", key->p.get()) + number_lines("q:", key->q.get()) + number_lines("a:", key->a.get());
  if (!write_text(stream, text)) return fail(Lib::buf);
  return 1;
}

int ECGOSTparams_print(BIO* stream, const ECGOST* key) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOSTparams_print};
  if (stream == nullptr || key == nullptr) return fail(Lib::buf);
  const ECURVE& curve = *key->curve();
  const Owned<BUFFER> base{ECPOINT_point2bin(curve.generator(), PointForm::uncompressed)};
  if (!base) return fail(Lib::buf);

  std::string text = formatted("ECGOST-Parameters: (%d bits)\n", ::BN_num_bits(curve.p()));
  text +=
      number_lines("prime: ", curve.p()) + number_lines("a: ", curve.a()) + number_lines("b: ", curve.b());
  text += byte_lines("base: ", base->bytes());
  text += number_lines("order: ", curve.q()) + number_lines("cofactor: ", curve.cofactor());
  if (!write_text(stream, text)) return fail(Lib::buf);
  return 1;
}

}  // namespace tarnwell
