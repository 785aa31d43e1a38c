# Runs `make run` as a user would, with and without a display, and checks what it says and returns.
# Takes -D: MAKE, SOURCE_DIR, BUILD_DIR (a scratch build folder, in case a check fails to stop the run).
#
# Without any of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, `make run` must
# fail at once with a message that names the way out, before it installs or
# builds anything; with any one of them the display check lets it go on (only
# the check is run then, not the workbench).
cmake_minimum_required(VERSION 3.25)

set(no_display --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
# The make that runs this test must not lend its job server or flags to the one tested.
set(clean_make --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL)

function(run_make out_rc out_stdout out_stderr)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${no_display} ${clean_make} ${ARGN}
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_stdout} "${stdout}" PARENT_SCOPE)
  set(${out_stderr} "${stderr}" PARENT_SCOPE)
endfunction()

# No display: a clear refusal, nothing done.
run_make(rc stdout stderr ${MAKE} --no-print-directory run BUILD=${BUILD_DIR})
if(rc EQUAL 0)
  message(FATAL_ERROR "make run without a display succeeded:\n${stdout}${stderr}")
endif()
foreach(expected "the workbench needs a display" "neither DISPLAY nor WAYLAND_DISPLAY is set"
                 "xvfb-run make run" "QT_QPA_PLATFORM=offscreen make run")
  string(FIND "${stderr}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "make run without a display does not say \"${expected}\":\n${stderr}")
  endif()
endforeach()
# Word for word what the README shows it printing, before make's own line.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "exits non-zero and prints:\n\n```\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md does not show what make run prints without a display")
endif()
math(EXPR start "${start} + 32")
string(SUBSTRING "${readme}" ${start} -1 shown)
string(FIND "${shown}" "```" end)
string(SUBSTRING "${shown}" 0 ${end} shown)
string(FIND "${stderr}" "${shown}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "make run without a display does not print what the README shows:\n${shown}\nbut:\n${stderr}")
endif()
if(stdout MATCHES "cmake|apt-get|Installing" OR EXISTS ${BUILD_DIR})
  message(FATAL_ERROR "make run without a display went on to install or build:\n${stdout}")
endif()

# Any one way of naming a display passes the check.
foreach(display DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=offscreen)
  run_make(rc stdout stderr ${display} ${MAKE} --no-print-directory need-display)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "with ${display} the display check refused:\n${stderr}")
  endif()
endforeach()
message(STATUS "make run refuses without a display and says what to do; any display lets it on")
