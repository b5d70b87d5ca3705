# Runs PROGRAM ACTUAL (through EMULATOR, if one is given) and requires ACTUAL
# to equal EXPECTED byte for byte.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ACTUAL} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL}
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${ACTUAL} differs from ${EXPECTED}")
endif()
