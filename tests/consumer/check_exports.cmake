# Checks that a shared libbrindle exports the public interface alone.
# Every dynamic symbol it defines must name something in namespace brindle, and
# none may be the machinery's (machinery.cmake). Takes -D: LIBRARY (the shared
# object), NM.
#
# Two kinds of symbol are not the library's own and pass: a weak definition in
# namespace std (an inline routine of the standard library that an unoptimised
# build does not inline, written with its return type when it is a template
# instance, and the unique static data inside one; libstdc++ marks its
# namespace visible), and
# AddressSanitizer's "__odr_asan.<name>" beside an exported variable.
include(${CMAKE_CURRENT_LIST_DIR}/machinery.cmake)

execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
                OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${table}")
set(count 0)
set(foreign)
set(machinery)
foreach(line IN LISTS lines)
  # "<address> <kind> <name>"
  if(NOT line MATCHES "^[0-9a-f]+ ([A-Za-z]) (.+)$")
    continue()
  endif()
  set(kind "${CMAKE_MATCH_1}")
  set(symbol "${CMAKE_MATCH_2}")
  if((kind MATCHES "^[WVu]$" AND symbol MATCHES "^([A-Za-z_][A-Za-z0-9_]* )?std::") OR
     symbol MATCHES "^__odr_asan\\.[_A-Za-z0-9]*7brindle")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  string(REGEX REPLACE "^(typeinfo name for|typeinfo for|vtable for|VTT for|guard variable for) " "" entity "${symbol}")
  if(NOT entity MATCHES "^brindle::" OR entity MATCHES "\\(anonymous namespace\\)")
    list(APPEND foreign "${symbol}")
    continue()
  endif()
  foreach(name IN LISTS BRINDLE_MACHINERY_NAMES)
    if(entity MATCHES "^brindle::(.*::)?${name}([^A-Za-z0-9_]|$)")
      list(APPEND machinery "${symbol}")
    endif()
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
if(foreign)
  list(JOIN foreign "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} exports symbols outside namespace brindle:\n  ${shown}")
endif()
if(machinery)
  list(JOIN machinery "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} exports machinery:\n  ${shown}")
endif()
message(STATUS "${LIBRARY}: ${count} exported symbols, all of the public interface")
