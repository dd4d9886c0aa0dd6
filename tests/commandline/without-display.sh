#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the game with no display: --help and --version (anywhere on the line) answer and exit 0
# before Qt looks for a display; any other argument goes on to start the game, which then fails
# for want of a display instead of printing the usage.
# Usage: without-display.sh PROGRAM VERSION
program=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
ulimit -c 0
failed=0

# expect STATUS-KIND FIRST-LINE ARGUMENT...: STATUS-KIND is 0 or nonzero.
expect() {
    want_status=$1 want_line=$2
    shift 2
    out=$(exec 2>/dev/null; "$program" "$@")
    status=$?
    first=$(printf '%s\n' "$out" | head -n 1)
    case $want_status in
    0) [ "$status" -eq 0 ] && [ "$first" = "$want_line" ] ;;
    nonzero) [ "$status" -ne 0 ] && [ -z "$out" ] ;;
    esac || {
        echo "FAIL: mnemora $*: status $status, first line \"$first\"" >&2
        failed=1
        return
    }
    echo "ok: mnemora $*: status $status"
}

expect 0 "Usage: mnemora [--help | --version]" --help
expect 0 "mnemora $version" --version
expect 0 "mnemora $version" -style fusion --version
expect 0 "Usage: mnemora [--help | --version]" --help --version
expect nonzero "" --helpx
expect nonzero "" -version
exit $failed
