# Compiles cases.cpp with -DCASE_${CASE} and checks the outcome: CASE FITS must
# compile; every other case must fail, and the compiler's message must spell
# the directive (number and text, from the chain of directive_number<'.'> and
# directive_text<'.'> calls), the numbers that follow it, and contain each
# text of EXPECT_CONTAINS.
#
#   cmake -DCOMPILER=... -DINCLUDE_DIR=... -DSOURCE=... -DCASE=...
#         [-DEXPECT_DIRECTIVE=2] [-DEXPECT_TEXT=%d] [-DEXPECT_ARGUMENT_NUMBER=2]
#         [-DEXPECT_ARRAY_SIZE=21] [-DEXPECT_CONTAINS=a;b] -P check_compile_failure.cmake

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
          ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_DIR} -DCASE_${CASE} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(CASE STREQUAL "FITS")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the control case does not compile:\n${output}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled; it must not")
endif()

# The characters a chain of layers named LAYER spells, in order.
function(spelled layer result)
  string(REGEX MATCHALL "${layer}<'[^']+'>" calls "${output}")
  set(text "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^${layer}<'(.+)'>$" "\\1" character "${call}")
    string(APPEND text "${character}")
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(pair "directive_number;EXPECT_DIRECTIVE" "directive_text;EXPECT_TEXT"
             "argument_number;EXPECT_ARGUMENT_NUMBER" "array_size;EXPECT_ARRAY_SIZE")
  list(GET pair 0 layer)
  list(GET pair 1 expected)
  if(DEFINED ${expected})
    spelled(${layer} got)
    if(NOT got STREQUAL "${${expected}}")
      string(APPEND failures "  ${layer} spells '${got}', expected '${${expected}}'\n")
    endif()
  endif()
endforeach()
foreach(text IN LISTS EXPECT_CONTAINS)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND failures "  the message lacks '${text}'\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "case ${CASE}:\n${failures}compiler output:\n${output}")
endif()
