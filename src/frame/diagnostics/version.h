// What the library says of itself.
#pragma once

namespace tarnwell {

/// Three lines: the product and its version, the time of the build, and the maker.
const char* TARNLIB_get_copyright();

/// The time of the build, as in "Jan  1 2027 12:00:00".
const char* TARNLIB_get_lastupdate();

/// The product's name for the subjectSignTool extension of qualified certificates, in the input character
/// set, with a zero byte. `*length` gives the room and receives the size, that byte included. A null
/// destination asks for the size; too little room gives 0.
int TARNLIB_get_subjectSignTool(char* destination, int* length);

}  // namespace tarnwell
