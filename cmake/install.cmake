# Where `cmake --install` puts the score writer's kit, and the Debian package
# that CPack builds from the same rules. The programs install themselves
# (their install(TARGETS) rules sit beside their targets).

# Manual pages and the changelog are installed compressed, as Debian wants
# them (man finds pages either way): gzip -9, and -n so that no time stamp
# makes two builds of the same page differ.
find_program(QUINTORA_GZIP gzip REQUIRED)
# The package's version is the project's: the changelog's latest entry must name it.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog quintoraChangelogTop LIMIT_COUNT 1)
if(NOT quintoraChangelogTop MATCHES "^quintora \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: the latest entry is not for ${PROJECT_VERSION}")
endif()
set(quintoraCompressed ${PROJECT_BINARY_DIR}/compressed)
file(GLOB quintoraManPages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
set(quintoraCompressedFiles)
foreach(source IN LISTS quintoraManPages ITEMS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${quintoraCompressed}/${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${quintoraCompressed}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${quintoraCompressed}/${name}
                       COMMAND ${QUINTORA_GZIP} -9nf ${quintoraCompressed}/${name}
                       DEPENDS ${source} VERBATIM)
    list(APPEND quintoraCompressedFiles ${quintoraCompressed}/${name}.gz)
endforeach()
add_custom_target(quintora_compressed_docs ALL DEPENDS ${quintoraCompressedFiles})
list(FILTER quintoraCompressedFiles INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${quintoraCompressedFiles} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quintoraCompressed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The license as Debian's machine-readable copyright file, its text taken
# from LICENSE: each line indented by one space, an empty line written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE quintoraLicense)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX REPLACE "\n+$" "" quintoraLicenseText "${quintoraLicense}")
foreach(pass 1 2)  # twice: the second pass takes the empty lines that touch another
    string(REPLACE "\n\n" "\n.\n" quintoraLicenseText "${quintoraLicenseText}")
endforeach()
string(REPLACE "\n" "\n " quintoraLicenseText " ${quintoraLicenseText}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/docs/language.md ${PROJECT_SOURCE_DIR}/docs/midi.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README as installed beside them: its links lead to where the package
# puts what they name, and a link to what only the source tree holds (the
# rest of docs/, bench/) is left as its text, the picture of the page left
# out; a note under the title says so.
if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    file(READ ${PROJECT_SOURCE_DIR}/README.md quintoraReadme)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
    file(RELATIVE_PATH quintoraDataFromDoc /${CMAKE_INSTALL_DOCDIR} /${CMAKE_INSTALL_DATADIR}/quintora)
    file(RELATIVE_PATH quintoraManFromDoc /${CMAKE_INSTALL_DOCDIR} /${CMAKE_INSTALL_MANDIR}/man1)
    foreach(link IN ITEMS "docs/language.md|language.md" "docs/midi.md|midi.md"
                          "docs/man/|${quintoraManFromDoc}/" "LICENSE)|copyright)"
                          "examples/|${quintoraDataFromDoc}/examples/"
                          "editors/|${quintoraDataFromDoc}/editors/")
        string(REPLACE "|" ";" link "${link}")
        list(GET link 0 quintoraFrom)
        list(GET link 1 quintoraTo)
        string(REPLACE "](${quintoraFrom}" "](${quintoraTo}" quintoraReadme "${quintoraReadme}")
    endforeach()
    string(REGEX REPLACE "!\\[[^]]*\\]\\((docs|bench)/[^)]*\\)\n+" "" quintoraReadme
                         "${quintoraReadme}")
    string(REGEX REPLACE "\\[([^]]*)\\]\\((docs|bench)/[^)]*\\)" "\\1" quintoraReadme
                         "${quintoraReadme}")
    string(REGEX REPLACE "^(# [^\n]*\n)" "\\1\n> As installed: the reference (language.md, midi.md), the manual\n\
> pages (`man quintora`), the examples and the editor files are in this package;\n\
> the other files named in docs/, bench/ and tools/ are in Quintora's source.\n"
                         quintoraReadme "${quintoraReadme}")
    file(WRITE ${PROJECT_BINARY_DIR}/installed/README.md "${quintoraReadme}")
    install(FILES ${PROJECT_BINARY_DIR}/installed/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The examples are data the programs read, not only documentation: they go
# under share/quintora, where no documentation-stripping setting removes them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quintora/examples
        FILES_MATCHING PATTERN "*.qnt")

# Vim finds these through the system-wide add-on folder of its runtime path.
foreach(kind syntax ftdetect ftplugin)
    install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/${kind}/quintora.vim
            DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/${kind})
endforeach()
# The TextMate grammar with its VS Code manifest: a folder that editors load
# as it is (for VS Code, copy or link it into ~/.vscode/extensions/).
install(FILES ${PROJECT_SOURCE_DIR}/editors/textmate/quintora.tmLanguage.json
              ${PROJECT_SOURCE_DIR}/editors/textmate/package.json
              ${PROJECT_SOURCE_DIR}/editors/textmate/language-configuration.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quintora/editors/textmate)
# Neovim's set-up for the language server: a plugin file to copy into
# ~/.config/nvim/plugin/.
install(FILES ${PROJECT_SOURCE_DIR}/editors/nvim/plugin/quintora_lsp.lua
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quintora/editors/nvim/plugin)

# What the linker took into each program: the package check reads these maps
# to be sure that no library is linked in statically, whose notice the
# copyright file would then need (tests/kit/check_static_links.py). The one
# library compiled in, nlohmann-json's headers, leaves no trace in a map: its
# notice is in the copyright file, checked by tests/kit/check_copyright.py.
foreach(program quintora quintora-export quintora-dump quintora-lsp quintora-check)
    target_link_options(${program} PRIVATE LINKER:-Map=${PROJECT_BINARY_DIR}/${program}.map)
endforeach()

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quintora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quintora developers")
# The project has no mail address of its own: .invalid is reserved, so the
# address is well formed (as Debian's tools want it) and reaches nobody else.
set(CPACK_PACKAGE_CONTACT "the Quintora developers <developers@quintora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console music player for a compact text score language")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quintora plays scores written in a compact text language for five voices:\n\
notes as scale degrees, lengths, repeats, parts, key signatures, transpositions\n\
and waveform definitions. quintora plays a score on the default ALSA device,\n\
quintora-export writes it to a WAV or FLAC file, quintora-dump shows what it\n\
compiles to, quintora-check lists a score's faults and warnings, and\n\
quintora-lsp checks scores in editors as a language server.\n\
Examples, the language reference, Vim and TextMate highlighting and a Neovim\n\
set-up are included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs link (ALSA, libsndfile, the C and C++ runtime):
# dpkg-shlibdeps (package dpkg-dev) finds them with their lowest versions;
# without it, the names alone.
find_program(QUINTORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUINTORA_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libasound2, libsndfile1, libc6, libstdc++6")
endif()
set(CPACK_STRIP_FILES ON)
# The ALSA plugins route the default device through PulseAudio or PipeWire.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sox, vim, neovim")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
