#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test on an X server of its own (Xvfb), with the server's own key auto-repeat, and with
# home and runtime folders of its own. Exits 77 (skipped) when Xvfb or xdotool is not installed.
for tool in xvfb-run xauth xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, xauth, xdotool)"
        exit 77
    fi
done
folders=$(mktemp -d) || exit 1
trap 'rm -rf "$folders"' EXIT
mkdir -m 0700 "$folders/home" "$folders/config" "$folders/runtime"
# Qt's X11 plugin looks for the accessibility bus through libdbus, which keeps a buffer for good
# when no session bus answers: under LeakSanitizer that is the library's, not the program's.
printf 'leak:libdbus-1.so\n' >"$folders/lsan.supp"
LSAN_OPTIONS="suppressions=$folders/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
HOME=$folders/home XDG_CONFIG_HOME=$folders/config XDG_RUNTIME_DIR=$folders/runtime \
    xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$@"
