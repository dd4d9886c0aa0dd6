# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Windows scripts: a throwaway Wine prefix on a private X server, both gone when
# the sourcing script ends. Sets WINEPREFIX and DISPLAY.
# wine_session_start [--no-audio] [--transient]: --no-audio turns Wine's audio drivers off;
# --transient lets Wine's server end with the last program, so that `wineserver -w` waits for
# the programs of the prefix (an uninstaller that goes on in a copy of itself, say).
# Wine looks for neither Mono nor Gecko, and logs only what it is asked to.

wine_session_cleanup() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
    fi
    if [ -n "${wine_session_xvfb:-}" ]; then
        kill "$wine_session_xvfb" 2>/dev/null || true
        wait "$wine_session_xvfb" 2>/dev/null || true
    fi
}

# Starts Xvfb on the first free display number and waits until it accepts clients.
wine_session_display() {
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    wine_session_xvfb=$!
    local waited=0
    while [ ! -s "$fdfile" ]; do
        if ! kill -0 "$wine_session_xvfb" 2>/dev/null || [ $waited -ge 300 ]; then
            echo "Xvfb did not start" >&2
            rm -f "$fdfile"
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
}

wine_session_start() {
    local no_audio="" transient=""
    while [ $# -gt 0 ]; do
        case $1 in
        --no-audio) no_audio=yes ;;
        --transient) transient=yes ;;
        esac
        shift
    done
    trap wine_session_cleanup EXIT
    export WINEPREFIX
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-wine.XXXXXX")
    export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
    unset WAYLAND_DISPLAY
    wine_session_display || return 1
    [ -n "$transient" ] || wineserver -p
    if ! wine wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1; then
        cat "$WINEPREFIX/wineboot.log" >&2
        echo "Wine could not set up its prefix" >&2
        return 1
    fi
    if [ -n "$no_audio" ]; then
        # No audio driver at all: no MIDI output can open, whatever the machine has.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1
    fi
    # Wine stops its system services whenever no program of the prefix runs, and a program
    # that opens a window then waits for them to come back; a console left waiting on its
    # input keeps them up until the end.
    [ -n "$transient" ] || exec 7> >(wine cmd >/dev/null 2>&1)
}

# Programs built against the cross-built Qt in $1, run where they were built: Wine finds Qt's
# DLLs and the compiler's run-time DLLs through WINEPATH.
wine_session_dll_path() {
    local path dll
    path="$(winepath -w "$1/bin")"
    for dll in libstdc++-6.dll libwinpthread-1.dll; do
        path+=";$(winepath -w "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")")")"
    done
    export WINEPATH=$path
}
