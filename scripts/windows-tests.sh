#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows layers (the registry store, the MIDI mapper device) and their
# GoogleTest programs with mingw-w64, and runs them under Wine in a throwaway Wine prefix.
# Without Wine or the cross compiler it says so in one line and succeeds.
# Usage: scripts/windows-tests.sh [extra CMake arguments]; BUILD and JOBS as for make.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build-windows}
JOBS=${JOBS:-2}
compiler=x86_64-w64-mingw32-g++-posix

wine=$(command -v wine || true)
if [ -z "$wine" ]; then
    echo "Windows tests skipped: wine is not installed (Debian package wine)"
    exit 0
fi
if ! command -v "$compiler" >/dev/null; then
    echo "Windows tests skipped: $compiler is not installed (Debian package g++-mingw-w64-x86-64)"
    exit 0
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMNEMORA_STORE_ONLY=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" "$@" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# A prefix of our own: the tests' registry writes never reach the user's ~/.wine. Wine skips
# looking for Mono and Gecko, console programs need no display, and only errors are logged.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-wine.XXXXXX")
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT

started=$SECONDS
# One server for the whole run, so that each test process does not start its own.
wineserver -p
if ! "$wine" wineboot --init >"$BUILD/wineboot.log" 2>&1; then
    cat "$BUILD/wineboot.log"
    echo "Wine could not set up its prefix"
    exit 1
fi
echo "Wine prefix ready in $((SECONDS - started)) s"
# Wine stops its system services whenever no program of the prefix runs, and a program that
# opens a window (the MIDI mapper does) then waits ten seconds for them to come back. A console
# left waiting on its input keeps them up until the end.
exec 7> >("$wine" cmd >/dev/null 2>&1)

cd "$BUILD"
ctest --output-on-failure -j "$JOBS"
