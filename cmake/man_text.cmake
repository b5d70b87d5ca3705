# Renders one manual page as plain UTF-8 text, as man shows it in 80 columns
# but without its bold and underline: for the Windows package, whose readers
# have no man. Run with cmake -P:
#   -DGROFF=groff -DPAGE=docs/man/quintora.1 -DTEXT=man/quintora.txt
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rLL=78n -ww ${PAGE}
                OUTPUT_FILE ${TEXT} ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    file(REMOVE ${TEXT})
    message(FATAL_ERROR "${PAGE} does not render as text: ${warnings}")
endif()
