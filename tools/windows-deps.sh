#!/usr/bin/env bash
# Builds libsndfile for Windows (x86_64, static) with the mingw-w64 cross
# compiler, from Debian's own source packages of the very versions the Linux
# build links, so that quintora-export.exe writes the same FLAC bytes as
# quintora-export. libsndfile's FLAC, Ogg Vorbis, Opus and MP3 support needs
# libFLAC, libogg, libvorbis, libopus, LAME (libmp3lame) and libmpg123, which
# are built the same way first.
#
#   bash tools/windows-deps.sh [PREFIX]
#
# Installs into PREFIX (default build-windows-deps/prefix), which the toolchain
# file cmake/mingw-w64-x86_64.cmake searches. Cached: a library already built
# at the same version with the same options is skipped (.built-SOURCE holds
# the version, .options-SOURCE the options).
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
    "lame libmp3lame0"
    "mpg123 libmpg123-0"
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
    local dsc=$download/${source}_${version#*:}.dsc
    if ! (cd "$download" && apt-get "${apt_opts[@]}" source --download-only -qq "$source=$version"); then
        # A security update's upstream signature (.asc) may be missing from
        # the mirror; dpkg-source does not check it. Any other file missing
        # is a failure.
        local file
        [[ -f $dsc ]] || exit 1
        for file in $(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $3 }' "$dsc"); do
            [[ $file == *.asc || -f $download/$file ]] || exit 1
        done
        echo "windows-deps: $source: going on without the upstream signature" >&2
    fi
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

# The options each library is built with; a change of them builds it again.
options_of() {
    case $1 in
        libogg) echo "-DINSTALL_DOCS=OFF" ;;
        flac)
            echo "-DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF" \
                "-DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF"
            ;;
        libvorbis) echo "" ;;
        # Its release tarball lacks a file its CMake build includes: autotools.
        # Fortified calls would need libssp, which the programs do not link.
        opus)
            echo "--disable-doc --disable-extra-programs --disable-stack-protector" \
                "CPPFLAGS=-D_FORTIFY_SOURCE=0"
            ;;
        # The encoder library alone, without the lame program.
        lame) echo "--disable-frontend --disable-decoder --disable-gtktest" ;;
        # libmpg123 alone (libsndfile reads MP3 with it), without the
        # programs, the audio outputs or their modules.
        mpg123)
            echo "--disable-components --enable-libmpg123 --disable-modules --with-audio=dummy" \
                "CPPFLAGS=-D_FORTIFY_SOURCE=0"
            ;;
        # Static libFLAC and libopus: their headers must not ask for DLL imports.
        libsndfile)
            echo "-DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_EXTERNAL_LIBS=ON" \
                "-DENABLE_MPEG=ON -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=ON" \
                "-DINSTALL_PKGCONFIG_MODULE=ON -DCMAKE_C_FLAGS=-DFLAC__NO_DLL"
            ;;
    esac
}

for entry in "${packages[@]}"; do
    read -r source binary <<<"$entry"
    version=$(version_of "$binary")
    [[ -n $version ]] || { echo "windows-deps: no version known for $binary" >&2; exit 1; }
    options=$(options_of "$source")
    stamp=$prefix/.built-$source
    if [[ -f $stamp && $(cat "$stamp") == "$version" && -f $prefix/.options-$source &&
          $(cat "$prefix/.options-$source") == "$options" ]]; then
        continue
    fi
    echo "windows-deps: $source $version"
    src=$work/src/$source
    fetch_source "$source" "$version" "$src"
    build=$work/build/$source
    mkdir -p "$work/build"
    read -r -a option_words <<<"$options"
    case $source in
        opus | lame | mpg123) configure_build "$src" "$build" "${option_words[@]}" ;;
        *) cmake_build "$src" "$build" "${option_words[@]}" ;;
    esac
    echo "$version" >"$stamp"
    echo "$options" >"$prefix/.options-$source"
done
echo "windows-deps: ready in $prefix"
