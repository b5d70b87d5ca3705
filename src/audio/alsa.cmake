# quintora_alsa: the ALSA playback device. The only target that links ALSA.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(quintora_alsa STATIC ${CMAKE_CURRENT_LIST_DIR}/alsa_wave_device.cpp)
target_link_libraries(quintora_alsa
    PUBLIC quintora_core Threads::Threads
    PRIVATE PkgConfig::ALSA quintora_warnings)
