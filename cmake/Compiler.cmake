# Language level, warnings and hardening: the same for every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_definitions(_FILE_OFFSET_BITS=64)
# Error entries name their source file; this keeps the builder's directories out of them.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

if(TARNWELL_FUZZ OR TARNWELL_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "Fuzzing and its coverage need Clang's libFuzzer and profile runtime")
  endif()
endif()
# Every file feeds libFuzzer's coverage, so that it learns the paths of the readers too.
if(TARNWELL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(TARNWELL_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()

if(TARNWELL_SANITIZE)
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1")
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_compile_options(-fsanitize=${TARNWELL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TARNWELL_SANITIZE})
else()
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1")
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
endif()
add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack)

# Kept apart so that GoogleTest, which is built from source, does not get them.
# GCC 12 reports overlapping copies inside std::string's operator+ that cannot happen (GCC bug 105329).
add_library(tarnwell_warnings INTERFACE)
target_compile_options(tarnwell_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-qual -Wvla -Wnon-virtual-dtor -Werror
  -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# Some x86-64 kernels refuse 32-bit programs; the tests then run under QEMU's user-mode emulator.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
  if(refused)
    find_program(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 REQUIRED)
  endif()
endif()
