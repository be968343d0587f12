// Flag words as scoped enumerations.
#pragma once

#include <type_traits>

namespace tarnwell {

/// The number behind an enumerator, for the places where one leaves the library.
template <class Enum>
constexpr std::underlying_type_t<Enum> number_of(Enum value) {
  return static_cast<std::underlying_type_t<Enum>>(value);
}

}  // namespace tarnwell

/// Gives the enumeration `Flag` the operators `|`, `&` and `~`, and `has(flags, flag)`, which is true when
/// any bit of `flag` is set.
#define TARNWELL_FLAGS(Flag)                                                                          \
  constexpr Flag operator|(Flag a, Flag b) { return static_cast<Flag>(number_of(a) | number_of(b)); } \
  constexpr Flag operator&(Flag a, Flag b) { return static_cast<Flag>(number_of(a) & number_of(b)); } \
  constexpr Flag operator~(Flag a) { return static_cast<Flag>(~number_of(a)); }                       \
  constexpr bool has(Flag flags, Flag flag) { return (flags & flag) != Flag{}; }                      \
  static_assert(std::is_enum_v<Flag>)
