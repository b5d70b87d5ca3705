# quintora-bench: the voice mixer's throughput, with the block logic and a
# device that takes each block at once. Lands in the build folder.
add_executable(quintora-bench ${CMAKE_CURRENT_LIST_DIR}/mixer_benchmark.cpp)
target_link_libraries(quintora-bench PRIVATE quintora_test_support quintora_warnings benchmark::benchmark)
