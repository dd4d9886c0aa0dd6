#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, silently, as a user without administrator rights: the files under
# %LOCALAPPDATA%\Programs\Mnemora, the Start-menu entry, the uninstall entry; the installed game
# starts and closes; the silent uninstall removes every program file and keeps the settings.
# Usage: tests/windows/installer-under-wine.sh SETUP.EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$here/../../scripts/wine-session.sh"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
wine_session_start --no-audio --transient

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
unix_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r"')" 2>/dev/null; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mnemora'

wine "$setup" /S
wineserver -w
target=$(unix_path '%LOCALAPPDATA%\Programs\Mnemora')
[ -f "$target/mnemora.exe" ] || fail "no mnemora.exe under %LOCALAPPDATA%\\Programs\\Mnemora"
[ -f "$target/platforms/qwindows.dll" ] || fail "the platform plugin was not installed"
[ -f "$target/uninstall.exe" ] || fail "no uninstaller beside the game"
echo "ok: installed into $(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')\\Programs\\Mnemora ($(find "$target" -type f | wc -l) files)"
shortcut=$(unix_path '%APPDATA%\Microsoft\Windows\Start Menu\Programs')/Mnemora.lnk
[ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"
echo "ok: Start-menu entry"

entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r')
for value in DisplayName DisplayIcon DisplayVersion Publisher EstimatedSize UninstallString \
    QuietUninstallString; do
    grep -q "^ *$value " <<<"$entry" || fail "the uninstall entry has no $value"
done
grep -q '^ *QuietUninstallString .*uninstall.exe" /S$' <<<"$entry" ||
    fail "QuietUninstallString does not run the uninstaller silently"
size_kb=$(($(awk '$1 == "EstimatedSize" { print $3 }' <<<"$entry")))
actual_kb=$(du -sk "$target" | cut -f1)
[ "$size_kb" -gt $((actual_kb / 2)) ] && [ "$size_kb" -lt $((actual_kb * 2)) ] ||
    fail "EstimatedSize $size_kb KB for $actual_kb KB installed"
echo "ok: uninstall entry under HKCU with all seven values (EstimatedSize $size_kb KB)"

title="Rövid távú memória tesztje"
(cd "$target" && exec wine mnemora.exe) >"$WINEPREFIX/game.log" 2>&1 &
game=$!
window=$(timeout 120 xdotool search --sync --limit 1 --name "^$title\$") ||
    fail "the installed game opened no window"
xdotool windowfocus --sync "$window" key --clearmodifiers alt+x
timeout 60 tail --pid="$game" -f /dev/null || fail "Alt+X did not end the installed game"
wine reg query 'HKCU\Software\Mnemora' >/dev/null 2>&1 || fail "the game saved no settings"
echo "ok: the installed game started, closed and saved its settings"

# The uninstaller copies itself elsewhere and returns at once; wait for Wine's processes.
wine "$target/uninstall.exe" /S
wineserver -w
left=$(find "$target" 2>/dev/null || true)
[ -z "$left" ] || fail "left behind: $left"
[ ! -e "$shortcut" ] || fail "the Start-menu entry was left behind"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry was left behind"
wine reg query 'HKCU\Software\Mnemora' >/dev/null 2>&1 || fail "the settings were removed"
echo "ok: the uninstaller removed every program file and kept HKCU\\Software\\Mnemora"
