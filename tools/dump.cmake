# quintora-dump SCORE: the compiled part list, printed for a person.
add_executable(quintora-dump ${CMAKE_CURRENT_LIST_DIR}/quintora_dump.cpp)
target_link_libraries(quintora-dump PRIVATE quintora_driver quintora_warnings)
install(TARGETS quintora-dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
