# quintora-bench: the voice mixer's throughput, with the block logic and a
# device that takes each block at once. Lands in the build folder.
add_executable(quintora-bench ${CMAKE_CURRENT_LIST_DIR}/mixer_benchmark.cpp)
target_link_libraries(quintora-bench PRIVATE quintora_test_support quintora_warnings benchmark::benchmark)

# quintora-map-bench: the score map's cost beside the compilation alone.
add_executable(quintora-map-bench ${CMAKE_CURRENT_LIST_DIR}/score_map_benchmark.cpp)
target_link_libraries(quintora-map-bench PRIVATE quintora_driver quintora_warnings benchmark::benchmark)

# quintora-midi-bench: the MIDI file of the one-hour score beside its sound.
add_executable(quintora-midi-bench ${CMAKE_CURRENT_LIST_DIR}/midi_benchmark.cpp)
target_link_libraries(quintora-midi-bench PRIVATE quintora_midi quintora_driver
                                                  quintora_test_support quintora_warnings
                                                  benchmark::benchmark)
target_compile_definitions(quintora-midi-bench PRIVATE
    QUINTORA_ONE_HOUR_SCORE="${PROJECT_SOURCE_DIR}/bench/one_hour.qnt")

# quintora-practice-bench: starting from a late measure, and one voice's render
# beside the whole song's, on bench/one_hour.qnt.
add_executable(quintora-practice-bench ${CMAKE_CURRENT_LIST_DIR}/practice_benchmark.cpp)
target_link_libraries(quintora-practice-bench PRIVATE quintora_driver quintora_test_support
                                              quintora_warnings benchmark::benchmark)
target_compile_definitions(quintora-practice-bench PRIVATE
    QUINTORA_ONE_HOUR_SCORE="${PROJECT_SOURCE_DIR}/bench/one_hour.qnt")
