#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Qt for 64-bit Windows from Debian's own qt6-base sources, at the version of the
# host's Qt (whose moc, rcc and uic the cross build uses), into a cache folder outside the
# checkout, and prints that folder. A cached build is reused; empty the cache to force a new one.
# Usage: scripts/build-qt-windows.sh [--print-prefix]   (JOBS as for make)
#
# Shared Qt libraries: the game and each of its test programs link the same DLLs, so linking
# the suites stays quick and the DLLs are deployed beside the game as Windows players expect.
#
# The cache key is the hash of BUILDINFO: the versions of Qt's Debian sources, the compiler,
# binutils and the MinGW-w64 headers, the toolchain file and the configure options; the build
# writes it into the prefix, where the Windows zip takes it from. A change to this script that
# changes what the build makes in any other way raises `recipe`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
JOBS=${JOBS:-$(nproc)}
compiler=x86_64-w64-mingw32-g++-posix
toolchain=$(cd "$here/../cmake" && pwd)/mingw-w64-x86_64.cmake
recipe=2

version_of() { dpkg-query -W -f="\${$2}" "$1" 2>/dev/null || true; }
qt_source=$(version_of qt6-base-dev source:Version)
if [ -z "$qt_source" ]; then
    echo "build-qt-windows: the host's Qt (Debian package qt6-base-dev) is not installed" >&2
    exit 1
fi
upstream=${qt_source%%+*}
tools=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)

# Only what the game and its tests use. Debian's sources leave out wintab.h, so tablet events
# go; with OpenGL off, the dynamic-OpenGL loader must go too; without Direct2D, Qt's DirectWrite
# font database cannot be built (the platform plugin would still ask for it), and the GDI one,
# Qt's default, serves. Accessibility, the session manager (the end of the Windows session), PNG
# and the WindowsVista style stay. Qt's own copies of zlib, PCRE2, libpng, FreeType and HarfBuzz
# are built in, so that no DLL but Qt's and the compiler's runtime ships.
options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_icu=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_sessionmanager=ON -DFEATURE_accessibility=ON -DFEATURE_png=ON
    -DFEATURE_style_windowsvista=ON
)

buildinfo() {
    echo "Qt $upstream for 64-bit Windows, cross-built by scripts/build-qt-windows.sh (recipe $recipe)"
    echo "Qt sources: Debian source package qt6-base $qt_source"
    local tool
    for tool in "${tools[@]}"; do
        echo "$tool: $(version_of "$tool" Version)"
    done
    echo "toolchain file cmake/mingw-w64-x86_64.cmake: sha256 $(sha256sum <"$toolchain" | cut -d' ' -f1)"
    echo "configure options:"
    printf '  %s\n' "${options[@]}"
}
info=$(buildinfo)
key=$(sha256sum <<<"$info" | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/mnemora/qt-windows
prefix=$cache/$upstream-$key

if [ -f "$prefix/.complete" ] || [ "${1:-}" = "--print-prefix" ]; then
    echo "$prefix"
    exit 0
fi
for tool in "${tools[@]}"; do
    if [ -z "$(version_of "$tool" Version)" ]; then
        echo "build-qt-windows: $tool is missing (scripts/install-deps.sh brings it)" >&2
        exit 1
    fi
done
for tool in "$compiler" dpkg-source apt-get cmake ninja; do
    if ! command -v "$tool" >/dev/null; then
        echo "build-qt-windows: $tool is missing (scripts/install-deps.sh brings it)" >&2
        exit 1
    fi
done

# One build at a time: a second caller waits for the first and then takes its result.
mkdir -p "$cache"
exec 9>"$cache/.lock"
if ! flock -n 9; then
    echo "build-qt-windows: another build of Qt for Windows runs; waiting for it" >&2
    flock 9
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# The sources and the build tree stay beside the cache until the build is complete, so that a
# build that was stopped or failed goes on where it was on the next call.
work=$cache/work-$upstream-$key
mkdir -p "$work"
steps=4
echo "build-qt-windows: building Qt $upstream for Windows into $prefix" \
    "(about 30 minutes on 2 cores); progress once a minute" >&2

# A reporter beside the build says once a minute which step runs and where its full log is.
state=$work/step
step() { # number, what, log
    printf '%s\n%s\n%s\n' "$1" "$2" "$3" >"$state"
}
report() {
    local n what log done_
    while sleep 60; do
        { read -r n && read -r what && read -r log; } <"$state" || continue
        done_=$(tail -c 4096 "$log" 2>/dev/null | grep -o '^\[[0-9]*/[0-9]*\]' | tail -n1 || true)
        echo "build-qt-windows: step $n of $steps, $what${done_:+ $done_}; full log: $log" >&2
    done
}
fail() { # log, message
    echo "build-qt-windows: $2; the last lines of $1:" >&2
    tail -n 40 "$1" | sed 's/^/  /' >&2
    exit 1
}
step 1 "fetching Debian's qt6-base $qt_source sources" "$work/fetch.log"
report &
reporter=$!
trap 'kill "$reporter" 2>/dev/null || true' EXIT

# Debian's source entries, derived from the machine's own binary ones, in a private apt state:
# the machine's apt configuration and lists are not touched.
rm -rf "$work/apt"
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$work/apt/parts/derived.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/parts/$(basename "$f")"
done
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/parts"
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
    -o APT::Sandbox::User=root -o Debug::NoLocking=1 -q)
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    {
        apt-get "${apt_opts[@]}" update &&
            (cd "$work" && apt-get "${apt_opts[@]}" source "qt6-base=$qt_source")
    } >"$work/fetch.log" 2>&1 || fail "$work/fetch.log" "qt6-base $qt_source sources could not be fetched"
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
fi
if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    fail "$work/fetch.log" "qt6-base $qt_source sources could not be fetched"
fi

step 2 "configuring" "$work/configure.log"
cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log" 2>&1 ||
    fail "$work/configure.log" "configuring Qt failed"

step 3 "compiling" "$work/build.log"
cmake --build "$work/build" -j "$JOBS" -- -k 0 >"$work/build.log" 2>&1 || {
    grep -A 30 '^FAILED:' "$work/build.log" | grep -v 'warning:' | head -n 60 >&2 || true
    fail "$work/build.log" "the build failed"
}

step 4 "installing" "$work/install.log"
cmake --install "$work/build" >"$work/install.log" 2>&1 || fail "$work/install.log" "installing Qt failed"
for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll \
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll; do
    [ -f "$prefix/$f" ] || fail "$work/build.log" "$f was not built"
done
# What the notices are made from: Debian's account of the licences in qt6-base, and every source
# file the compiler read for each library and plugin (ninja's record of each object's inputs, as
# "Target path" lines), so that the bundled parts that the shipped DLLs include can be told apart
# from those the build left out.
mkdir -p "$prefix/share/doc/qt6-base"
cp "$src/debian/copyright" "$prefix/share/doc/qt6-base/copyright"
(cd "$work/build" && ninja -t deps) | awk -v build="$work/build" -v src="$(realpath "$src")/" '
    function normal(path,    parts, n, i, out, k, kept) {
        if (substr(path, 1, 1) != "/")
            path = build "/" path
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".")
                continue
            if (parts[i] == "..") {
                if (k > 0) k--
                continue
            }
            kept[++k] = parts[i]
        }
        out = ""
        for (i = 1; i <= k; i++)
            out = out "/" kept[i]
        return out
    }
    /^[^ ].*: #deps/ {
        target = ""
        if (match($0, /CMakeFiles\/[^\/]+\.dir\//))
            target = substr($0, RSTART + 11, RLENGTH - 16)
        next
    }
    /^    / && target != "" {
        path = normal(substr($0, 5))
        if (index(path, src) == 1)
            print target, substr(path, length(src) + 1)
    }' | sort -u >"$prefix/share/doc/qt6-base/sources-used.txt"
echo "$info" >"$prefix/BUILDINFO"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
