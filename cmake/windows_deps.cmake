# A cross build for Windows needs libsndfile and its codecs built for Windows:
# tools/windows-deps.sh makes them from Debian's source packages, once, into
# QUINTORA_WINDOWS_DEPS (see cmake/mingw-w64-x86_64.cmake). Done here when
# they are not there yet (or lack MP3, which came later), so that configuring
# and building is all it takes.
if(NOT EXISTS ${QUINTORA_WINDOWS_DEPS}/lib/pkgconfig/sndfile.pc
   OR NOT EXISTS ${QUINTORA_WINDOWS_DEPS}/lib/libmp3lame.a
   OR NOT EXISTS ${QUINTORA_WINDOWS_DEPS}/lib/libmpg123.a)
    message(STATUS "Building libsndfile for Windows into ${QUINTORA_WINDOWS_DEPS}")
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/windows-deps.sh ${QUINTORA_WINDOWS_DEPS}
                    RESULT_VARIABLE quintoraDepsResult)
    if(NOT quintoraDepsResult EQUAL 0)
        message(FATAL_ERROR "tools/windows-deps.sh failed: libsndfile for Windows is missing")
    endif()
endif()
