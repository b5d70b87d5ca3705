#!/usr/bin/env bash
# Checks the Windows build under wine, beside the Linux build, and its ZIP package.
#
# Libsndfile and its codecs cross-built from Debian's source packages (once;
# kept in build-windows-deps/), the three programs and the checks' helpers
# cross-built with mingw-w64 into build-windows/, then run under wine in a wine
# prefix of their own beside the Linux build's programs (tests/windows). Last
# the ZIP package: what it holds, that its README's links resolve inside it,
# that every library the link maps show has its notice, that its programs
# need no DLL beyond Windows' own, and that its quintora-export.exe runs unpacked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
native=$root/build
windows=$root/build-windows
jobs=${QUINTORA_JOBS:-$(nproc)}

bash tools/install-deps.sh build test-build windows
bash tools/ci/native-build.sh quintora quintora-export quintora-dump quintora-export-check \
    quintora-table-listing >/dev/null
bash tools/windows-deps.sh
# CMake keeps what pkg-config said of libsndfile: libraries built with other
# codecs need a new configure.
deps_stamp=$(cat build-windows-deps/prefix/lib/pkgconfig/*.pc | sha1sum)
if [[ $(cat "$windows/deps-stamp" 2>/dev/null) != "$deps_stamp" ]]; then
    rm -f "$windows/CMakeCache.txt"
fi
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTORA_WERROR=ON >/dev/null
echo "$deps_stamp" >"$windows/deps-stamp"
cmake --build "$windows" -j"$jobs" >/dev/null

python3 tests/windows/run_windows_tests.py "$native" "$windows"

rm -rf "$windows/package"
(cd "$windows" && cpack -G ZIP -B "$windows/package" >/dev/null)
python3 tests/windows/check_package.py "$windows"/package/quintora-*-windows-x64.zip "$windows"
