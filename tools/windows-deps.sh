#!/usr/bin/env bash
# Builds libsndfile for Windows (x86_64, static) with the mingw-w64 cross
# compiler, from Debian's own source packages of the very versions the Linux
# build links, so that quintora-export.exe writes the same FLAC bytes as
# quintora-export. libsndfile's FLAC support needs libFLAC, libogg, libvorbis
# and libopus, which are built the same way first.
#
#   bash tools/windows-deps.sh [PREFIX]
#
# Installs into PREFIX (default build-windows-deps/prefix), which the toolchain
# file cmake/mingw-w64-x86_64.cmake searches. Cached: a library already built
# at the same version is skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-windows-deps
prefix=${1:-$work/prefix}
jobs=${QUINTORA_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$work" "$prefix"

# Source package, and the Linux binary package whose version it must match.
packages=(
    "libogg libogg0"
    "flac libflac12"
    "libvorbis libvorbis0a"
    "opus libopus0"
    "libsndfile libsndfile1"
)

version_of() {
    local binary=$1 version
    version=$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)
    if [[ -z $version ]]; then
        version=$(apt-cache policy "$binary" | sed -n 's/^ *Candidate: //p')
    fi
    echo "$version"
}

# A source list of its own: deb-src lines for the suites this machine installs
# from, read from its apt configuration, so nothing here names a mirror.
apt_dir=$work/apt
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/src.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
          -o APT::Sandbox::User=root)
write_source_list() {
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/src.list"
    local file uri suites components keyring
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -e $file ]] || continue
        # deb822 stanzas, separated by empty lines.
        while IFS= read -r -d '' stanza; do
            grep -q '^Types:.*\bdeb\b' <<<"$stanza" || continue
            uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' <<<"$stanza")
            suites=$(sed -n 's/^Suites: *//p' <<<"$stanza")
            components=$(sed -n 's/^Components: *//p' <<<"$stanza")
            keyring=$(sed -n 's/^Signed-By: *//p' <<<"$stanza")
            [[ -n $uri && -n $suites ]] || continue
            for suite in $suites; do
                echo "deb-src [signed-by=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}] $uri $suite ${components:-main}" \
                    >>"$apt_dir/src.list"
            done
        done < <(awk 'BEGIN { RS = ""; ORS = "\0" } { print }' "$file")
    done
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >>"$apt_dir/src.list"
    fi
    [[ -s $apt_dir/src.list ]] || { echo "windows-deps: no apt sources found" >&2; exit 1; }
}

sources_fetched=0
fetch_source() {
    local source=$1 version=$2 dir=$3
    if ((sources_fetched == 0)); then
        write_source_list
        apt-get "${apt_opts[@]}" update -qq
        sources_fetched=1
    fi
    local download=$work/download
    mkdir -p "$download"
    (cd "$download" && apt-get "${apt_opts[@]}" source --download-only -qq "$source=$version")
    local dsc
    dsc=$(ls "$download/${source}_${version#*:}.dsc")
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
}

cmake_build() {
    local src=$1 build=$2
    shift 2
    rm -rf "$build"
    cmake -S "$src" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQUINTORA_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >"$build.log" 2>&1 ||
        { tail -n 30 "$build.log" >&2; exit 1; }
    cmake --build "$build" -j"$jobs" >>"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; exit 1; }
    cmake --install "$build" >>"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; exit 1; }
}

configure_build() {
    local src=$1 build=$2
    shift 2
    rm -rf "$build"
    mkdir -p "$build"
    (cd "$build" && "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
        --disable-shared --enable-static CC=x86_64-w64-mingw32-gcc-posix "$@") >"$build.log" 2>&1 ||
        { tail -n 30 "$build.log" >&2; exit 1; }
    make -C "$build" -j"$jobs" >>"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; exit 1; }
    make -C "$build" install >>"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; exit 1; }
}

for entry in "${packages[@]}"; do
    read -r source binary <<<"$entry"
    version=$(version_of "$binary")
    [[ -n $version ]] || { echo "windows-deps: no version known for $binary" >&2; exit 1; }
    stamp=$prefix/.built-$source
    if [[ -f $stamp && $(cat "$stamp") == "$version" ]]; then
        continue
    fi
    echo "windows-deps: $source $version"
    src=$work/src/$source
    fetch_source "$source" "$version" "$src"
    build=$work/build/$source
    mkdir -p "$work/build"
    case $source in
        libogg)
            cmake_build "$src" "$build" -DINSTALL_DOCS=OFF
            ;;
        flac)
            cmake_build "$src" "$build" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
                -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
            ;;
        libvorbis)
            cmake_build "$src" "$build"
            ;;
        opus)
            # Its release tarball lacks a file its CMake build includes: autotools.
            # Fortified calls would need libssp, which the programs do not link.
            configure_build "$src" "$build" --disable-doc --disable-extra-programs \
                --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
            ;;
        libsndfile)
            # Static libFLAC and libopus: their headers must not ask for DLL imports.
            cmake_build "$src" "$build" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
                -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF \
                -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_PKGCONFIG_MODULE=ON \
                -DCMAKE_C_FLAGS="-DFLAC__NO_DLL"
            ;;
    esac
    echo "$version" >"$stamp"
done
echo "windows-deps: ready in $prefix"
