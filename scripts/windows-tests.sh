#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows stage: Qt cross-built for Windows (or taken from its cache), the game and its
# Windows suites cross-built with mingw-w64 and run under Wine on a private X server, then the
# zip and the installer (`make windows`), a game played under Wine from the deployed folder, and
# the installer installed, started and uninstalled under Wine.
# Without Wine or the cross compiler it says so in one line and succeeds.
# Usage: scripts/windows-tests.sh [extra CMake arguments]; BUILD and JOBS as for make.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build-windows}
JOBS=${JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32

if ! command -v wine >/dev/null; then
    echo "Windows tests skipped: wine is not installed (Debian package wine)"
    exit 0
fi
if ! command -v "$mingw-g++-posix" >/dev/null; then
    echo "Windows tests skipped: $mingw-g++-posix is not installed (Debian package g++-mingw-w64-x86-64)"
    exit 0
fi
scripts/install-deps.sh dpkg-dev nsis icoutils librsvg2-bin zip xvfb xdotool imagemagick python3

started=$SECONDS
qt=$(scripts/build-qt-windows.sh)
echo "Qt for Windows: $qt ($((SECONDS - started)) s)"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMNEMORA_WINDOWS_QT="$qt" -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" "$@" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

echo "-- the Windows suites under Wine"
(
    source scripts/wine-session.sh
    wine_session_start
    wine_session_dll_path "$qt"
    cd "$BUILD"
    ctest --output-on-failure -j "$JOBS"
)

echo "-- make windows: the zip and the installer"
scripts/windows-dist.sh "$@"

echo "-- a game played under Wine from the deployed folder"
tests/windows/play-under-wine.sh "${DIST_BUILD:-build-windows-dist}/deploy/Mnemora"

echo "-- the installer under Wine"
dist_build=${DIST_BUILD:-build-windows-dist}
# shellcheck source=/dev/null
. "$dist_build/mnemora-version.txt"
tests/windows/installer-under-wine.sh "dist/mnemora-$VERSION-setup.exe" "$dist_build"
echo "Windows stage passed in $((SECONDS - started)) s"
