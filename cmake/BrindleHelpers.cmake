# Brindle - small CMake helpers shared by the library, tests, benchmarks and fuzz targets

function(brindle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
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
