# The Windows package: `cpack -G ZIP` in the cross build folder makes
# quintora-VERSION-windows-x64.zip, one folder with the four programs at its
# top (each runs on its own: everything is linked statically), a README of
# its own whose links all stay inside the ZIP, the license, the notices of the
# libraries linked in, the examples, the language reference, the MIDI tables
# and the manual pages as text. The programs
# install themselves (their install(TARGETS) rules sit beside their targets).

install(FILES ${PROJECT_SOURCE_DIR}/docs/language.md ${PROJECT_SOURCE_DIR}/docs/midi.md
              ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
# The README names the folder the ZIP unpacks to, with its version.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.md ${PROJECT_BINARY_DIR}/README.md @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/README.md DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples
        FILES_MATCHING PATTERN "*.qnt")

# The manual pages as text in man/: every option, the follow stream's lines,
# the dump's listing, the language server; groff (package groff-base)
# renders them.
find_program(QUINTORA_GROFF groff REQUIRED)
file(GLOB quintoraManPages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
set(quintoraManTexts)
foreach(page IN LISTS quintoraManPages)
    get_filename_component(name ${page} NAME_WE)
    set(text ${PROJECT_BINARY_DIR}/man/${name}.txt)
    add_custom_command(OUTPUT ${text}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                       COMMAND ${CMAKE_COMMAND} -DGROFF=${QUINTORA_GROFF} -DPAGE=${page}
                               -DTEXT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/man_text.cmake
                       DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/man_text.cmake VERBATIM)
    list(APPEND quintoraManTexts ${text})
endforeach()
add_custom_target(quintora_man_texts ALL DEPENDS ${quintoraManTexts})
install(FILES ${quintoraManTexts} DESTINATION man)

# The notices are written from what the linker really took into the programs
# (its map of each), each library's version and license texts read from its
# sources, on every build: a new version or a new library cannot leave them
# stale (tools/third_party_notices.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUINTORA_SOURCE_URL "" CACHE STRING
    "Where the sources of this build are published, for the notices (default: beside the ZIP)")
set(quintoraPrograms quintora quintora-export quintora-dump quintora-lsp quintora-check)
set(quintoraLinkMaps)
foreach(program IN LISTS quintoraPrograms)
    target_link_options(${program} PRIVATE LINKER:-Map=${PROJECT_BINARY_DIR}/${program}.map)
    list(APPEND quintoraLinkMaps ${PROJECT_BINARY_DIR}/${program}.map)
endforeach()
set(quintoraNotices ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
add_custom_target(quintora_notices ALL
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/third_party_notices.py
            --output ${quintoraNotices} --project-version ${PROJECT_VERSION}
            --source-dir ${PROJECT_SOURCE_DIR} --binary-dir ${PROJECT_BINARY_DIR}
            --deps-prefix ${QUINTORA_WINDOWS_DEPS}
            --deps-work ${PROJECT_SOURCE_DIR}/build-windows-deps
            --source-url "${QUINTORA_SOURCE_URL}"
            --compiled-in quintora-lsp.exe=${QUINTORA_NLOHMANN_JSON_HEADER}
            --compiled-in quintora-check.exe=${QUINTORA_NLOHMANN_JSON_HEADER} ${quintoraLinkMaps}
    BYPRODUCTS ${quintoraNotices}
    COMMENT "Writing the third-party notices of the Windows programs"
    VERBATIM)
add_dependencies(quintora_notices ${quintoraPrograms})
install(FILES ${quintoraNotices} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quintora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quintora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console music player for a compact text score language")
set(CPACK_PACKAGE_FILE_NAME quintora-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
