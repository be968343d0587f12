// Hexadecimal dumps, for debugging. The library never writes one unasked.
#pragma once

#include <cstdio>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// One line on standard output: the thread id, the title, the length and the bytes.
void TARNLIB_display(const char* title, const void* bytes, int length);

/// The bytes as a C array or a Java array called `name`, on standard output; nothing when there are none.
void TARNLIB_display_c(const char* name, const void* bytes, int length);
void TARNLIB_display_byte(const char* name, const void* bytes, int length);

/// The title, the length and the lines of `BIO_dump`; nothing for null bytes. A null file is standard output.
void TARNLIB_dump_fp(std::FILE* file, const char* title, const void* bytes, int length);
void TARNLIB_dump(const char* title, const void* bytes, int length);

/// Lines of `width` bytes, in hexadecimal and as characters, each after `indent` spaces or, for an indent of
/// 0, after its offset. Returns the number of characters written; a width below 1 writes none.
int BIO_dump_ex(BIO* stream, const void* bytes, int length, int width, int indent);

/// `BIO_dump_ex` with 16 bytes a line and offsets.
int BIO_dump(BIO* stream, const void* bytes, int length);

}  // namespace tarnwell
