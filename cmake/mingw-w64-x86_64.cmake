# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (packages
# g++-mingw-w64-x86-64-posix and gcc-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix-threads variant, since the programs use std::thread. Everything is
# linked statically (libgcc, libstdc++, winpthread, libsndfile and its codecs),
# so that each .exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries built for Windows by tools/windows-deps.sh.
if(NOT QUINTORA_WINDOWS_DEPS)
    get_filename_component(QUINTORA_WINDOWS_DEPS
                           "${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps/prefix" ABSOLUTE)
endif()
set(QUINTORA_WINDOWS_DEPS "${QUINTORA_WINDOWS_DEPS}" CACHE PATH
    "Prefix of the libraries built for Windows by tools/windows-deps.sh")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUINTORA_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${QUINTORA_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, with their static dependencies.
set(ENV{PKG_CONFIG_LIBDIR} "${QUINTORA_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs that a build step or a test runs go through wine.
find_program(QUINTORA_WINE NAMES wine64 wine-stable wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUINTORA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUINTORA_WINE}")
endif()

# What CPack strips the programs with.
set(CMAKE_STRIP x86_64-w64-mingw32-strip)
