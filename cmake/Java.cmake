# The JDK, and jars. Class files are the same for every architecture, so the native JDK builds them all.

set(TARNWELL_JDK /usr/lib/jvm/java-17-openjdk-amd64 CACHE PATH "The JDK to build with")

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/java)

# add_java_archive(<target> <file name> SOURCES ... [OPTIONS <for javac>...] [DEPENDS ...])
# The jar goes to java/ in the build directory.
function(add_java_archive target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;OPTIONS;DEPENDS")
  set(jar ${PROJECT_BINARY_DIR}/java/${name})
  set(classes ${CMAKE_CURRENT_BINARY_DIR}/${target}.classes)
  add_custom_command(OUTPUT ${jar}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${classes}
    COMMAND ${TARNWELL_JDK}/bin/javac -encoding UTF-8 -Xlint:all -Werror ${arg_OPTIONS} -d ${classes} ${arg_SOURCES}
    COMMAND ${TARNWELL_JDK}/bin/jar --create --file ${jar} -C ${classes} .
    DEPENDS ${arg_SOURCES} ${arg_DEPENDS}
    COMMENT "Building ${name}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${jar})
endfunction()
