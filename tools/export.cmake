# quintora-export SCORE OUT: the player with a sound file in place of the speaker,
# or the score as a MIDI file.
add_executable(quintora-export ${CMAKE_CURRENT_LIST_DIR}/quintora_export.cpp)
target_link_libraries(quintora-export PRIVATE quintora_driver quintora_file_device quintora_midi_export quintora_warnings)
install(TARGETS quintora-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
