# Where `cmake --install` puts the score writer's kit, and the Debian package
# that CPack builds from the same rules. The programs install themselves
# (their install(TARGETS) rules sit beside their targets).

file(GLOB quintoraManPages ${PROJECT_SOURCE_DIR}/docs/man/*.1)
install(FILES ${quintoraManPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/docs/language.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quintora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quintora developers")
set(CPACK_PACKAGE_CONTACT "the Quintora developers <quintora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console music player for a compact text score language")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quintora plays scores written in a compact text language for five voices:\n\
notes as scale degrees, lengths, repeats, parts, key signatures, transpositions\n\
and waveform definitions. quintora plays a score on the default ALSA device,\n\
quintora-export writes it to a WAV or FLAC file, quintora-dump shows what it\n\
compiles to. Examples, the language reference and Vim and TextMate highlighting\n\
are included.")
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
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sox, vim")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
