# quintora-bench: the voice mixer's throughput, with the block logic and a
# device that takes each block at once. Lands in the build folder.
add_executable(quintora-bench ${CMAKE_CURRENT_LIST_DIR}/mixer_benchmark.cpp)
target_link_libraries(quintora-bench PRIVATE quintora_test_support quintora_warnings benchmark::benchmark)

# quintora-map-bench: the score map's cost beside the compilation alone.
add_executable(quintora-map-bench ${CMAKE_CURRENT_LIST_DIR}/score_map_benchmark.cpp)
target_link_libraries(quintora-map-bench PRIVATE quintora_driver quintora_warnings benchmark::benchmark)
