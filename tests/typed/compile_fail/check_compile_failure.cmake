# Compiles cases.cpp with -DCASE_${CASE} and checks the outcome: CASE FITS must
# compile; every other case must fail, and the compiler's message must spell
# the directive (number and text, from the chain of directive_number<'.'> and
# directive_text<'.'> calls), the numbers that follow it, and contain each
# text of EXPECT_CONTAINS. With README, the README's text block that starts
# with README_START is the case's code (each of its lines in SOURCE), a
# blank line, and lines of the compiler's message (each in the message).
#
#   cmake -DCOMPILER=... -DINCLUDE_DIR=... -DSOURCE=... -DCASE=...
#         [-DEXPECT_DIRECTIVE=2] [-DEXPECT_TEXT=%d] [-DEXPECT_ARGUMENT_NUMBER=2]
#         [-DEXPECT_ARRAY_SIZE=21] [-DEXPECT_CONTAINS=a;b]
#         [-DREADME=.../README.md -DREADME_START=...] -P check_compile_failure.cmake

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
# Appends to failures each line of text (stripped) that within does not hold.
function(each_line_in text within what)
  set(missing "${failures}")
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    string(STRIP "${line}" line)
    string(FIND "${within}" "${line}" at)
    if(NOT line STREQUAL "" AND at EQUAL -1)
      string(APPEND missing "  the README's line '${line}' is not in the ${what}\n")
    endif()
  endwhile()
  set(failures "${missing}" PARENT_SCOPE)
endfunction()

if(DEFINED README)
  file(READ ${README} readme)
  string(FIND "${readme}" "```text\n${README_START}" start)
  if(start EQUAL -1)
    string(APPEND failures "  README.md has no text block starting '${README_START}'\n")
  else()
    string(SUBSTRING "${readme}" ${start} -1 block)
    string(FIND "${block}" "\n```" end)
    math(EXPR end "${end} - 8")
    string(SUBSTRING "${block}" 8 ${end} block)
    string(FIND "${block}" "\n\n" blank)
    string(SUBSTRING "${block}" 0 ${blank} code)
    math(EXPR blank "${blank} + 2")
    string(SUBSTRING "${block}" ${blank} -1 shown)
    file(READ ${SOURCE} source)
    each_line_in("${code}" "${source}" "case's source")
    each_line_in("${shown}" "${output}" "compiler's message")
  endif()
endif()
if(failures)
  message(FATAL_ERROR "case ${CASE}:\n${failures}compiler output:\n${output}")
endif()
