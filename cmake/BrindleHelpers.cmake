# Brindle - small CMake helpers shared by the library, tests, benchmarks and fuzz targets

function(brindle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${BRINDLE_WERROR}>:-Werror>)
endfunction()

# Extended is the x87 80-bit format; refuse any platform whose long double is not.
function(brindle_require_x87_extended)
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("
    #include <cfloat>
    static_assert(LDBL_MANT_DIG == 64, \"long double is not the x87 80-bit format\");
    int main() { return 0; }" BRINDLE_HAVE_X87_EXTENDED)
  if(NOT BRINDLE_HAVE_X87_EXTENDED)
    message(FATAL_ERROR "Brindle needs long double to be the x87 80-bit extended format "
                        "(LDBL_MANT_DIG == 64), as on x86-64 Linux; this compiler's is not.")
  endif()
endfunction()

# Sets <out> to the compile and link flags of BRINDLE_SANITIZE: empty for none,
# else -fsanitize with that list. Any report stops the program, so a test that
# provokes one fails instead of printing it and passing; frame pointers keep the
# reports' stacks whole. ThreadSanitizer shares no process with the others.
function(brindle_sanitizer_flags out)
  set(flags)
  if(BRINDLE_SANITIZE)
    set(known address undefined thread)
    string(REPLACE "," ";" wanted "${BRINDLE_SANITIZE}")
    foreach(sanitizer IN LISTS wanted)
      if(NOT sanitizer IN_LIST known)
        message(FATAL_ERROR "BRINDLE_SANITIZE=${BRINDLE_SANITIZE}: '${sanitizer}' is not one of "
                            "address, undefined, thread (e.g. \"address,undefined\" or \"thread\").")
      endif()
    endforeach()
    if("thread" IN_LIST wanted AND "address" IN_LIST wanted)
      message(FATAL_ERROR "BRINDLE_SANITIZE=${BRINDLE_SANITIZE}: thread and address cannot share a build.")
    endif()
    set(flags -fsanitize=${BRINDLE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  endif()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# brindle_part(<option> <what it builds> <default>) declares an optional part
# of the build. Its value is AUTO (built when what it needs is found, skipped
# with one status line otherwise), ON (built, and a missing dependency is an
# error) or OFF. An old cache that holds a plain boolean keeps working.
function(brindle_part option doc default)
  set(${option} ${default} CACHE STRING "${doc}: AUTO (when its dependencies are found), ON or OFF")
  set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)
endfunction()

# brindle_part_needs(<option> <label> FOUND <condition...> PACKAGES <debian package...>)
# resolves an optional part: when <option> is AUTO or ON and the condition
# does not hold, ON stops the configure naming what to install, and AUTO turns
# the part off with one status line. Leaves <option> set to ON or OFF in the
# caller's scope, so that every later if(<option>) reads the decision.
function(brindle_part_needs option label)
  cmake_parse_arguments(PARSE_ARGV 2 need "" "" "FOUND;PACKAGES")
  string(TOUPPER "${${option}}" wanted)
  if(wanted STREQUAL "AUTO")
    set(required FALSE)
  elseif(${option})
    set(required TRUE)
  else()
    set(${option} OFF PARENT_SCOPE)
    return()
  endif()
  if(${need_FOUND})
    set(${option} ON PARENT_SCOPE)
    return()
  endif()
  list(JOIN need_PACKAGES " " packages)
  if(required)
    message(FATAL_ERROR "${option}=ON: ${label} not found; install it (Debian: apt-get install ${packages}) "
                        "or configure with -D${option}=OFF.")
  endif()
  message(STATUS "Brindle: ${label} not found (Debian: ${packages}): ${option} is off")
  set(${option} OFF PARENT_SCOPE)
endfunction()
