# quintora-check SCORE...: the analysis' faults, warnings and hints, one
# GNU-style line each, or as JSON (the language server's JSON writer).
add_executable(quintora-check ${CMAKE_CURRENT_LIST_DIR}/quintora_check.cpp)
target_link_libraries(quintora-check PRIVATE quintora_driver quintora_analysis quintora_lsp
                                             quintora_warnings)
install(TARGETS quintora-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
