# LIBRARY exports the native methods of CLASSES and the two load hooks, and nothing else. It holds the whole
# of Tarnwell, none of which calls the process's shared generators or libcrypto's object numbering.
cmake_minimum_required(VERSION 3.25)

function(symbols_of result)
  execute_process(COMMAND ${NM} --format=just-symbols ${ARGN} ${LIBRARY}
                  OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "@[^\n]*" "" listing "${listing}")
  string(REGEX MATCHALL "[^\n]+" symbols "${listing}")
  list(SORT symbols)
  set(${result} ${symbols} PARENT_SCOPE)
endfunction()

set(expected JNI_OnLoad JNI_OnUnload)
foreach(class IN LISTS CLASSES)
  execute_process(COMMAND ${JAVAP} -private -cp ${JAR} ${class} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL " native [^(]+" methods "${listing}")
  string(REPLACE . _ prefix Java.${class}.)
  list(TRANSFORM methods REPLACE "^.* " ${prefix})
  list(APPEND expected ${methods})
endforeach()
list(SORT expected)

symbols_of(exports --dynamic --defined-only)
if(NOT exports STREQUAL expected)
  message(SEND_ERROR "exported: ${exports}\nexpected: ${expected}")
endif()

symbols_of(contents --defined-only)
if(NOT contents MATCHES "TARN_loaded")
  message(SEND_ERROR "code that no native method calls was left out")
endif()

symbols_of(imports --dynamic --undefined-only)
if(NOT "BIO_new" IN_LIST imports)
  message(SEND_ERROR "libcrypto is not among the imports: ${imports}")
endif()
list(FILTER imports INCLUDE REGEX "^(RAND_.*|OBJ_create|OBJ_obj2nid|s?rand|setlocale|select)$")
if(imports)
  message(SEND_ERROR "forbidden imports: ${imports}")
endif()
