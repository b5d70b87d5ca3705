# The Windows package: `cpack -G ZIP` in the cross build folder makes
# quintora-VERSION-windows-x64.zip, one folder with the three programs at its
# top (each runs on its own: everything is linked statically), the examples,
# the language reference and the README. The programs install themselves
# (their install(TARGETS) rules sit beside their targets).

install(FILES ${PROJECT_SOURCE_DIR}/docs/language.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples
        FILES_MATCHING PATTERN "*.qnt")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quintora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quintora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console music player for a compact text score language")
set(CPACK_PACKAGE_FILE_NAME quintora-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
