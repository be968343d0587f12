// A small bounded reader and writer of BER (X.690), for where libcrypto's template engine cannot serve.
#pragma once

#include <optional>

#include "frame/base/bytes.h"
#include "frame/base/secret.h"

namespace tarnwell {

/// The values are the two top bits of the first identifier octet.
enum class TagClass : uint8_t { universal = 0x00, application = 0x40, context = 0x80, private_use = 0xC0 };

struct Tag {
  int number = 0;
  bool constructed = false;
  TagClass tag_class = TagClass::universal;

  bool operator==(const Tag&) const = default;
};

namespace tag {
inline constexpr Tag integer{2};
inline constexpr Tag bit_string{3};
inline constexpr Tag octet_string{4};
inline constexpr Tag null{5};
inline constexpr Tag object_identifier{6};
inline constexpr Tag sequence{16, true};
inline constexpr Tag set{17, true};
}  // namespace tag

struct BerHeader {
  Tag tag;
  std::optional<size_t> length;  ///< Of the contents; none in the indefinite form.
  size_t size = 0;               ///< Of the header itself.
};

/// The header at the start of `input`, whether or not its contents follow; none if it is cut or malformed.
std::optional<BerHeader> read_ber_header(ByteView input);

/// Both views point into the reader's input.
struct BerElement {
  Tag tag;
  ByteView contents;  ///< Without the end-of-contents octets.
  ByteView encoding;  ///< The whole element.
};

/// Reads the elements of one level, of definite or indefinite length. To go down a level, make a reader of
/// an element's contents. A read that fails consumes nothing.
class BerReader {
 public:
  /// How deep indefinite lengths may nest. It bounds the work of finding their ends.
  static constexpr int max_depth = 32;

  explicit BerReader(ByteView input) : rest_{input} {}

  bool at_end() const { return rest_.empty(); }
  ByteView rest() const { return rest_; }

  /// Looks at the header alone.
  bool next_is(Tag expected) const;

  std::optional<BerElement> read();

  /// Fails also for another tag.
  std::optional<BerElement> read(Tag expected);

 private:
  ByteView rest_;
};

/// A reader of the input of a `d2i_`; it is at its end for a null pointer or a negative length.
inline BerReader reader_at(const uint8_t* const* in, long length) {
  return BerReader{in == nullptr || *in == nullptr || length < 0 ? ByteView{} : bytes_at(*in, length)};
}

/// Writes elements one after another, with the definite and shortest lengths of DER.
class BerWriter {
 public:
  /// `contents` must not lie in this writer: a constructed element takes the bytes of another.
  BerWriter& write(Tag tag, ByteView contents);

  ByteView bytes() const { return bytes_; }

 private:
  void write_identifier(Tag tag);
  void write_length(size_t length);

  SecretBytes bytes_;
};

/// The end of every `i2d_`: returns the size of `der` and, unless `out` is null, writes it at `*out` and
/// moves that past it. A null `*out` gives 0 and stays null: no room is allocated.
int emit(ByteView der, uint8_t** out);

}  // namespace tarnwell
