# Brindle - what a program built against the package must not reach, as probes that try to reach it
#
# brindle_machinery_probes(<out>) sets <out> to a list of probes, each
# "header=<path>" (an #include that must not be found) or "name=<identifier>"
# (a name that brindle.h must not declare in namespace brindle). The headers
# are every header under src/, by its path there and by the path it would have
# among the public ones; the names are a few of the machinery's own.
set(BRINDLE_MACHINERY_NAMES
  TypeLetters ParseCommonScanfDirective DeFormatRun ParseDeFormatPrefix MatchDeFormatLiteral
  StoreInteger StoreCount StoreScannedText MatchScanfLiteral HandleLength HandleRefCount
  SetHandleLength PositiveCurrencyLayouts NegativeCurrencyLayouts)

function(brindle_machinery_probes out)
  get_filename_component(tree ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../.. ABSOLUTE)
  file(GLOB_RECURSE headers RELATIVE ${tree}/src ${tree}/src/*.h)
  list(SORT headers)
  set(probes)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "^.*/include/" "" header "${header}")   # learn's brindle/learn.h
    list(APPEND probes "header=${header}")
    get_filename_component(file ${header} NAME)
    if(NOT EXISTS ${tree}/include/brindle/${file} AND NOT header STREQUAL "brindle/${file}")
      list(APPEND probes "header=brindle/${file}")
    endif()
  endforeach()
  foreach(name IN LISTS BRINDLE_MACHINERY_NAMES)
    list(APPEND probes "name=${name}")
  endforeach()
  set(${out} ${probes} PARENT_SCOPE)
endfunction()

# Sets <out> to the compiler definitions that turn probe.cpp into <probe>.
function(brindle_probe_definitions probe out)
  string(REGEX MATCH "^([a-z]+)=(.*)$" _ "${probe}")
  if(CMAKE_MATCH_1 STREQUAL "header")
    set(${out} "PROBE_HEADER=\"${CMAKE_MATCH_2}\"" PARENT_SCOPE)
  else()
    set(${out} "PROBE_NAME=${CMAKE_MATCH_2}" PARENT_SCOPE)
  endif()
endfunction()
