# Installs the build into a fresh prefix and imports brindle from there alone, with the interpreter it is built for.
# Takes -D: BINARY_DIR, WORK_DIR, PYTHON, SITE_DIR (relative to the prefix).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()
foreach(file __init__.py dask.py)
  if(NOT EXISTS ${WORK_DIR}/prefix/${SITE_DIR}/brindle/${file})
    message(FATAL_ERROR "${SITE_DIR}/brindle/${file} was not installed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH PYTHONNOUSERSITE=1
                        PYTHONPATH=${WORK_DIR}/prefix/${SITE_DIR}
                        ${PYTHON} -c "import brindle, brindle.dask; print(brindle.__file__); print(brindle.scan('7 x', '%d %s').values)"
                WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^${WORK_DIR}/prefix/${SITE_DIR}/brindle/__init__.py\n\\[7, 'x'\\]\n$")
  message(FATAL_ERROR "the installed package did not import from the prefix:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
