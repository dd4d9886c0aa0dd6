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
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
JOBS=${JOBS:-$(nproc)}
compiler=x86_64-w64-mingw32-g++-posix

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$host_version" ]; then
    echo "build-qt-windows: the host's Qt (Debian package qt6-base-dev) is not installed" >&2
    exit 1
fi
upstream=${host_version%%+*}
script_hash=$(sha256sum "$0" | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/mnemora/qt-windows
prefix=$cache/$upstream-$script_hash

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = "--print-prefix" ]; then
    echo "$prefix"
    exit 0
fi
for tool in "$compiler" dpkg-source apt-get cmake ninja; do
    if ! command -v "$tool" >/dev/null; then
        echo "build-qt-windows: $tool is missing (scripts/install-deps.sh brings it)" >&2
        exit 1
    fi
done

# The sources and the build tree stay beside the cache until the build is complete, so that a
# build that was stopped or failed goes on where it was on the next call.
work=$cache/work-$upstream-$script_hash
mkdir -p "$work"
echo "Building Qt $upstream for Windows into $prefix (about 25 minutes on 2 cores)" >&2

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
    -o APT::Sandbox::User=root -o Debug::NoLocking=1 -qq)
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    apt-get "${apt_opts[@]}" update
    (cd "$work" && apt-get "${apt_opts[@]}" source "qt6-base=$host_version" >/dev/null)
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
fi
if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    echo "build-qt-windows: qt6-base $host_version sources could not be fetched" >&2
    exit 1
fi

cat >"$work/toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Only what the game and its tests use. Debian's sources leave out wintab.h, so tablet events
# go; with OpenGL off, the dynamic-OpenGL loader must go too; without Direct2D, Qt's DirectWrite
# font database cannot be built (the platform plugin would still ask for it), and the GDI one,
# Qt's default, serves. Accessibility, the session manager (the end of the Windows session), PNG
# and the WindowsVista style stay.
cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_icu=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_sessionmanager=ON -DFEATURE_accessibility=ON -DFEATURE_png=ON \
    -DFEATURE_style_windowsvista=ON >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    exit 1
}
cmake --build "$work/build" -j "$JOBS" -- -k 0 >"$work/build.log" 2>&1 || {
    grep -A 30 '^FAILED:' "$work/build.log" | grep -v 'warning:' >&2
    echo "build-qt-windows: the build failed; its log: $work/build.log" >&2
    exit 1
}
cmake --install "$work/build" >/dev/null
for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll \
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll; do
    if [ ! -f "$prefix/$f" ]; then
        echo "build-qt-windows: $f was not built" >&2
        exit 1
    fi
done
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
