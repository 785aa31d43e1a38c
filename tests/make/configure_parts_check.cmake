# Configures Brindle as a newcomer would, on a machine with only a compiler and CMake, and checks what
# each optional part does. Takes -D: SOURCE_DIR, WORK_DIR, C_COMPILER, CXX_COMPILER.
#
# The packages are hidden by making CMake ignore the system prefixes, where Debian puts every
# package's CMake files and headers. Then the library alone must configure and build, each optional
# part saying in one status line which package it lacks; a part asked for with ON must stop the
# configure naming the Debian package; and with the packages visible no part is skipped.
cmake_minimum_required(VERSION 3.25)

# (/ as well as /usr: with merged /usr, packages are also found through /lib.)
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/hide-packages.cmake
     "set(CMAKE_IGNORE_PREFIX_PATH / /usr /usr/local CACHE STRING \"\")\n"
     "set(CMAKE_SYSTEM_IGNORE_PREFIX_PATH / /usr /usr/local CACHE STRING \"\")\n")
set(hidden -C ${WORK_DIR}/hide-packages.cmake)
set(compilers -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})

function(configure out_rc out_text build_dir)
  file(REMOVE_RECURSE ${build_dir})
  # -C must come before the source and build folders' own options.
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -S ${SOURCE_DIR} -B ${build_dir} ${compilers}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

# CMake folds its messages' lines, so blanks and line ends count as one blank.
function(expect_text text expected what)
  string(REGEX REPLACE "[ \n]+" " " flat "${text}")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: expected \"${expected}\" in:\n${text}")
  endif()
endfunction()

# Each part, the package it lacks and the Debian packages the message names.
set(parts
  "BRINDLE_TESTS|GoogleTest and GoogleMock|libgtest-dev libgmock-dev"
  "BRINDLE_BENCH|Google Benchmark and fast_float|libbenchmark-dev libfast-float-dev"
  "BRINDLE_CLI|CLI11|libcli11-dev"
  "BRINDLE_WORKBENCH|Qt 6 Widgets|qt6-base-dev"
  "BRINDLE_PYTHON|Python 3 and pybind11|python3-dev pybind11-dev python3-numpy")

# Only a compiler: the library configures and builds, each part skipped with its one line, and
# installs (the README's package command, in folders of this test's own).
configure(rc text ${WORK_DIR}/bare ${hidden})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring with the packages hidden failed:\n${text}")
endif()
foreach(part IN LISTS parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 option)
  list(GET fields 1 label)
  list(GET fields 2 packages)
  expect_text("${text}" "Brindle: ${label} not found (Debian: ${packages}): ${option} is off"
              "the bare configure")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/bare --parallel 4
                RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building with the packages hidden failed:\n${stdout}${stderr}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK_DIR}/bare --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing the bare build failed:\n${stdout}${stderr}")
endif()
foreach(installed include/brindle/brindle.h lib/libbrindle.a lib/cmake/Brindle/BrindleConfig.cmake
                  lib/pkgconfig/brindle.pc)
  if(NOT EXISTS ${WORK_DIR}/prefix/${installed})
    message(FATAL_ERROR "the bare build did not install ${installed}")
  endif()
endforeach()
foreach(target brindle-scan brindle brindle_bench _brindle*.so)
  file(GLOB_RECURSE made ${WORK_DIR}/bare/*/${target})
  if(made)
    message(FATAL_ERROR "the bare build made ${made}, whose dependencies were hidden")
  endif()
endforeach()

# A part asked for explicitly: an error that names what to install.
foreach(part IN LISTS parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 option)
  list(GET fields 1 label)
  list(GET fields 2 packages)
  configure(rc text ${WORK_DIR}/explicit ${hidden} -D${option}=ON)
  if(rc EQUAL 0)
    message(FATAL_ERROR "-D${option}=ON with its packages hidden configured:\n${text}")
  endif()
  expect_text("${text}" "${option}=ON: ${label} not found; install it (Debian: apt-get install ${packages})"
              "-D${option}=ON")
endforeach()

# The packages in sight: nothing is skipped.
configure(rc text ${WORK_DIR}/full)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring with the packages in sight failed:\n${text}")
endif()
string(FIND "${text}" "not found (Debian:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "with the packages in sight a part was skipped:\n${text}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
