# Builds and runs the consumer against Brindle one way (MODE), from a prefix of its own:
#   static-package  install this build tree, then find_package
#   install-shared  configure, build and install Brindle with BUILD_SHARED_LIBS=ON (the next two use it)
#   shared-package  find_package on what install-shared installed
#   subproject      add_subdirectory on the source tree
#   pkg-config      install this build tree, move the prefix elsewhere, then pkg-config
# Every way also builds the probes (machinery.cmake): none but the control may compile.
# Takes -D: MODE, SOURCE_DIR, BINARY_DIR, WORK_DIR, SHARED_DIR, C_COMPILER, CXX_COMPILER, CXX_FLAGS,
# LINKER_FLAGS, SANITIZE, BUILD_TYPE, VERSION and SOVERSION (the library's), JOBS.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/machinery.cmake)
set(consumer_dir ${CMAKE_CURRENT_LIST_DIR})

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "step failed (${rc}): ${command}")
  endif()
endfunction()

# The flags every build here shares: the compilers and sanitizers of the build tree under test.
set(common_flags --no-warn-unused-cli -G "Unix Makefiles" -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                 "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
                 "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}")

# The installed files under prefix, one per line, for the log and the checks.
function(list_installed prefix out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
  list(SORT files)
  list(JOIN files "\n  " shown)
  message(STATUS "Installed under ${prefix}:\n  ${shown}")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The installed headers are exactly brindle.h and what it includes, directly
# or through another installed header; neither learn's header nor its library
# is installed; the library is of one kind.
function(check_installed prefix kind)
  list_installed(${prefix} files)
  set(expected include/brindle/brindle.h)
  set(pending include/brindle/brindle.h)
  while(pending)
    list(POP_FRONT pending header)
    file(STRINGS ${SOURCE_DIR}/${header} includes REGEX "^#include \"brindle/")
    list(TRANSFORM includes REPLACE "^#include \"(brindle/[^\"]+)\".*$" "include/\\1")
    foreach(included IN LISTS includes)
      if(NOT included IN_LIST expected)
        list(APPEND expected ${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  list(SORT expected)
  set(headers ${files})
  list(FILTER headers INCLUDE REGEX "^include/")
  if(NOT headers STREQUAL expected)
    message(FATAL_ERROR "installed headers differ from brindle.h and what it includes:\n"
                        "  installed: ${headers}\n  expected:  ${expected}")
  endif()
  set(libraries ${files})
  list(FILTER libraries INCLUDE REGEX "^lib[^/]*/[^/]*\\.(a|so)(\\.[0-9.]+)?$")
  list(TRANSFORM libraries REPLACE "^lib[^/]*/" "")
  if(kind STREQUAL "static")
    set(expected libbrindle.a)
  else()
    set(expected libbrindle.so libbrindle.so.${SOVERSION} libbrindle.so.${VERSION})
  endif()
  list(SORT libraries)
  if(NOT libraries STREQUAL expected)
    message(FATAL_ERROR "installed libraries: '${libraries}', expected '${expected}'")
  endif()
endfunction()

# Builds the probes in the consumer build at build_dir: the control must compile, no other probe may.
function(check_probes_built build_dir)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} --target probes --parallel ${JOBS} -- -k
                  OUTPUT_QUIET ERROR_QUIET)
  check_probe_results(${build_dir}/probes)
endfunction()

function(check_probe_results dir)
  if(NOT EXISTS ${dir}/probe_control)
    message(FATAL_ERROR "the probes' control, a program using the public API, did not compile")
  endif()
  brindle_machinery_probes(probes)
  set(index 0)
  set(reached)
  foreach(probe IN LISTS probes)
    math(EXPR index "${index} + 1")
    if(EXISTS ${dir}/probe_${index})
      list(APPEND reached ${probe})
    endif()
  endforeach()
  if(reached)
    message(FATAL_ERROR "a program built against Brindle reaches its machinery: ${reached}")
  endif()
  list(LENGTH probes count)
  message(STATUS "${count} probes of the machinery refused, the control built")
endfunction()

# Configures and builds the consumer from source (extra: how it finds Brindle), runs it, builds the probes.
function(build_consumer source)
  set(build ${WORK_DIR}/consumer)
  run_step(${CMAKE_COMMAND} -S ${source} -B ${build} ${common_flags} ${ARGN})
  run_step(${CMAKE_COMMAND} --build ${build} --parallel ${JOBS})
  run_step(${build}/my_program)
  check_probes_built(${build})
endfunction()

# Checks that the consumer build found the package under prefix and not another one.
function(check_found_in prefix)
  file(STRINGS ${WORK_DIR}/consumer/CMakeCache.txt found REGEX "^Brindle_DIR:")
  string(FIND "${found}" "${prefix}/" at)
  if(NOT at GREATER -1)
    message(FATAL_ERROR "the consumer found another Brindle: ${found}")
  endif()
endfunction()


if(MODE STREQUAL "install-shared")
  file(REMOVE_RECURSE ${SHARED_DIR})
  run_step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SHARED_DIR}/build ${common_flags}
           -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_SHARED_LIBS=ON -DBRINDLE_SANITIZE=${SANITIZE}
           -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF -DBRINDLE_WORKBENCH=OFF)
  run_step(${CMAKE_COMMAND} --build ${SHARED_DIR}/build --parallel ${JOBS})
  run_step(${CMAKE_COMMAND} --install ${SHARED_DIR}/build --prefix ${SHARED_DIR}/prefix)
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(MODE STREQUAL "static-package")
  set(prefix ${WORK_DIR}/prefix)
  run_step(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
  check_installed(${prefix} static)
  build_consumer(${consumer_dir} -DCMAKE_PREFIX_PATH=${prefix})
  check_found_in(${prefix})

elseif(MODE STREQUAL "shared-package")
  set(prefix ${SHARED_DIR}/prefix)
  check_installed(${prefix} shared)
  file(GLOB library ${prefix}/lib*/libbrindle.so.${VERSION})
  find_program(READELF readelf REQUIRED)
  execute_process(COMMAND ${READELF} -d ${library} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Library soname: \\[([^]]*)\\]" _ "${dynamic}")
  if(NOT CMAKE_MATCH_1 STREQUAL "libbrindle.so.${SOVERSION}")
    message(FATAL_ERROR "libbrindle's soname is '${CMAKE_MATCH_1}', not libbrindle.so.${SOVERSION}")
  endif()
  build_consumer(${consumer_dir} -DCMAKE_PREFIX_PATH=${prefix})
  check_found_in(${prefix})

elseif(MODE STREQUAL "subproject")
  # No build type given: Brindle must not choose one for the project around it.
  # The program's folder with Brindle's source tree in it, as a folder named brindle.
  set(source ${WORK_DIR}/source)
  file(COPY ${consumer_dir}/ DESTINATION ${source})
  file(CREATE_LINK ${SOURCE_DIR} ${source}/brindle SYMBOLIC)
  build_consumer(${source} -DBRINDLE_SANITIZE=${SANITIZE})

elseif(MODE STREQUAL "pkg-config")
  # Installed in one place and used from another: brindle.pc must find its
  # prefix from where it lies.
  run_step(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${WORK_DIR}/staging)
  file(RENAME ${WORK_DIR}/staging ${WORK_DIR}/prefix)
  set(prefix ${WORK_DIR}/prefix)
  file(GLOB pc_file ${prefix}/lib*/pkgconfig/brindle.pc)
  if(NOT pc_file)
    message(FATAL_ERROR "brindle.pc was not installed")
  endif()
  get_filename_component(pc_dir ${pc_file} DIRECTORY)
  set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})   # this brindle.pc and no other
  unset(ENV{PKG_CONFIG_PATH})
  find_program(PKG_CONFIG pkg-config REQUIRED)
  foreach(what cflags libs)
    execute_process(COMMAND ${PKG_CONFIG} --${what} brindle OUTPUT_VARIABLE ${what}
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(${what} UNIX_COMMAND "${${what}}")
  endforeach()
  execute_process(COMMAND ${PKG_CONFIG} --variable=includedir brindle OUTPUT_VARIABLE includedir
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(REAL_PATH ${includedir} includedir)
  file(REAL_PATH ${prefix}/include expected)
  if(NOT includedir STREQUAL expected)
    message(FATAL_ERROR "brindle.pc gives the include folder ${includedir}, not ${expected}")
  endif()
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
  run_step(${CXX_COMPILER} ${cxx_flags} ${consumer_dir}/main.cpp ${cflags} ${libs} ${linker_flags}
           -o ${WORK_DIR}/consumer)
  run_step(${WORK_DIR}/consumer)

  # The probes, compiled alone with the package's flags.
  file(MAKE_DIRECTORY ${WORK_DIR}/probes)
  brindle_machinery_probes(probes)
  set(index 0)
  foreach(probe IN LISTS probes ITEMS control)
    if(probe STREQUAL "control")
      set(name probe_control)
      set(definition)
    else()
      math(EXPR index "${index} + 1")
      set(name probe_${index})
      brindle_probe_definitions("${probe}" definition)
      set(definition -D${definition})
    endif()
    execute_process(COMMAND ${CXX_COMPILER} ${cxx_flags} ${definition} ${consumer_dir}/probe.cpp
                            ${cflags} ${libs} ${linker_flags} -o ${WORK_DIR}/probes/${name}
                    OUTPUT_QUIET ERROR_QUIET)
  endforeach()
  check_probe_results(${WORK_DIR}/probes)

else()
  message(FATAL_ERROR "run_consumer.cmake: unknown MODE '${MODE}'")
endif()
