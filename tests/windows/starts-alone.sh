#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a deployed mnemora.exe from a copy of its folder alone, in a clean Wine prefix on a
# private X server, and closes it with Alt+X: a DLL or plugin missing from the folder fails.
# Usage: tests/windows/starts-alone.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
source "$here/../../scripts/wine-session.sh"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
wine_session_start

copy=$WINEPREFIX/drive_c/Mnemora
cp -r "$folder" "$copy"
title="Rövid távú memória tesztje"
(cd "$copy" && exec wine mnemora.exe) >"$WINEPREFIX/game.log" 2>&1 &
game=$!
if ! window=$(timeout 120 xdotool search --sync --limit 1 --name "^$title\$"); then
    cat "$WINEPREFIX/game.log" >&2
    echo "FAIL: no window titled \"$title\" from the folder alone" >&2
    exit 1
fi
echo "ok: the folder alone opened \"$title\""
xdotool windowfocus --sync "$window" key --clearmodifiers alt+x
status=0
timeout 60 tail --pid="$game" -f /dev/null || { echo "FAIL: Alt+X did not end it" >&2; exit 1; }
wait "$game" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status after Alt+X" >&2; exit 1; }
echo "ok: Alt+X ended it with status 0"
