# Brindle - runs desktop-file-validate on the desktop entry and fails on any message, hints included
execute_process(COMMAND ${VALIDATE} ${ENTRY} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(STRIP "${out}${err}" messages)
if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${ENTRY} (exit ${status}):\n${messages}")
endif()
message(STATUS "${ENTRY}: valid, no hints")
