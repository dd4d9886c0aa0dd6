#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine (reporting Windows 10), silently, as a user without administrator
# rights: an older build's installer first, then this one over it (the older one's own files go,
# one uninstall entry, the player's key stays); the installed game starts whatever its command
# line; installing while it runs fails with nothing changed; a second folder replaces the first;
# an older Windows is refused; the uninstaller removes every program file and keeps the
# settings. Also read out of the files: the manifest, the versions, every binary's notices.
# Usage: tests/windows/installer-under-wine.sh SETUP.EXE DIST_BUILD
#   DIST_BUILD: the build folder of `make windows` (deploy/Mnemora, mnemora.ico, the version)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dist_build=$(cd "$2" && pwd)
# shellcheck source=/dev/null
. "$dist_build/mnemora-version.txt"
source "$here/../../scripts/wine-session.sh"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
wine_session_start --no-audio --transient

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
unix_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r"')" 2>/dev/null; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mnemora'
title="Rövid távú memória tesztje"
# Debian's Wine makes new prefixes report Windows 7, which the installer rightly refuses.
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1

# The four numbers of a PE file's fixed version and its ProductVersion string.
versions_of() {
    wrestool -x --raw --type=16 "$1" | python3 -c '
import re, struct, sys
data = sys.stdin.buffer.read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls = struct.unpack_from("<II", data, at + 8)
text = data.decode("utf-16-le", "ignore")
product = re.search("ProductVersion\0+([^\0]*)", text).group(1)
print(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF} {product}")'
}

echo "-- what the files say"
exe=$dist_build/deploy/Mnemora/mnemora.exe
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe" | tr -d '\r')
for part in 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' 'level="asInvoker"' \
    '>PerMonitorV2<' '>true/pm<' '<longPathAware[^>]*>true<'; do
    grep -q -- "$part" <<<"$manifest" || fail "the manifest of mnemora.exe lacks $part"
done
echo "ok: mnemora.exe's manifest: Windows 10/11, asInvoker, per-monitor DPI v2, long paths"
for file in "$exe" "$setup"; do
    [ "$(versions_of "$file")" = "$VERSION_QUAD $VERSION" ] ||
        fail "$(basename "$file") has the version $(versions_of "$file"), not $VERSION_QUAD $VERSION"
done
echo "ok: mnemora.exe and the installer are version $VERSION ($VERSION_QUAD), as CMake's project"

# An older build: this folder, with a file that only it ships, and an older version.
old=$WINEPREFIX/old
cp -r "$dist_build/deploy/Mnemora" "$old"
echo "shipped by the older build only" >"$old/LICENSES/old-only.txt"
mkdir "$old/oldplugins"
cp "$old/styles/qwindowsvistastyle.dll" "$old/oldplugins/"
"$here/../../packaging/windows/make-installer.sh" "$old" 0.9 0.9.0.0 "$dist_build/mnemora.ico" \
    "$WINEPREFIX/old-setup.exe" >/dev/null

echo "-- an older build, then this one over it"
wine "$WINEPREFIX/old-setup.exe" /S || fail "the older installer failed"
wineserver -w
target=$(unix_path '%LOCALAPPDATA%\Programs\Mnemora')
[ -f "$target/oldplugins/qwindowsvistastyle.dll" ] || fail "the older build was not installed"
wine reg add 'HKCU\Software\Mnemora' /v InstallerTest /d kept /f >/dev/null 2>&1
wine "$setup" /S || fail "the installer failed over the older build"
wineserver -w
[ -f "$target/mnemora.exe" ] || fail "no mnemora.exe under %LOCALAPPDATA%\\Programs\\Mnemora"
[ -f "$target/platforms/qwindows.dll" ] || fail "the platform plugin was not installed"
[ -f "$target/uninstall.exe" ] || fail "no uninstaller beside the game"
[ ! -e "$target/oldplugins" ] && [ ! -e "$target/LICENSES/old-only.txt" ] ||
    fail "the older build's own files were left: $(find "$target" -path '*old*')"
entries=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | grep -c 'DisplayName *REG_SZ *Mnemora$' || true)
[ "$entries" -eq 1 ] || fail "$entries uninstall entries for Mnemora"
wine reg query 'HKCU\Software\Mnemora' /v InstallerTest >/dev/null 2>&1 ||
    fail "the player's key was lost"
echo "ok: installed over $VERSION's predecessor: its own files gone, one entry, the player's key kept ($(find "$target" -type f | wc -l) files)"
shortcut=$(unix_path '%APPDATA%\Microsoft\Windows\Start Menu\Programs')/Mnemora.lnk
[ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"
echo "ok: Start-menu entry"

entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r')
for value in DisplayName DisplayIcon DisplayVersion Publisher EstimatedSize UninstallString \
    QuietUninstallString; do
    grep -q "^ *$value " <<<"$entry" || fail "the uninstall entry has no $value"
done
grep -q "^ *DisplayVersion *REG_SZ *$VERSION\$" <<<"$entry" ||
    fail "DisplayVersion is not $VERSION: $(grep DisplayVersion <<<"$entry")"
grep -q '^ *QuietUninstallString .*uninstall.exe" /S$' <<<"$entry" ||
    fail "QuietUninstallString does not run the uninstaller silently"
size_kb=$(($(awk '$1 == "EstimatedSize" { print $3 }' <<<"$entry")))
actual_kb=$(du -sk "$target" | cut -f1)
[ "$size_kb" -gt $((actual_kb / 2)) ] && [ "$size_kb" -lt $((actual_kb * 2)) ] ||
    fail "EstimatedSize $size_kb KB for $actual_kb KB installed"
echo "ok: uninstall entry under HKCU with all seven values, DisplayVersion $VERSION (EstimatedSize $size_kb KB)"

# Every program file is named in the notices' index with files that are there, and the notices
# of Qt's bundled code name no file that is not.
index=$target/LICENSES/README.txt
while read -r binary; do
    line=$(tr -d '\r' <"$index" | grep -F -m1 "${binary//\//\\}: ") || fail "$binary has no notice in LICENSES\\README.txt"
    for notice in $(grep -o '[A-Za-z0-9.+-]*\.txt' <<<"$line"); do
        [ -s "$target/LICENSES/$notice" ] || fail "$binary's notice $notice is missing"
    done
done < <(cd "$target" && find . \( -name '*.dll' -o -name '*.exe' \) ! -name uninstall.exe | sed 's|^\./||')
while read -r binary; do
    [ -f "$target/${binary//\\//}" ] || fail "Qt-third-party-notices.txt names $binary, which is not shipped"
done < <(tr -d '\r' <"$target/LICENSES/Qt-third-party-notices.txt" | sed -n 's/^In: //p' | tr ',' '\n' | tr -d ' ' | sort -u)
for part in zlib pcre2 libpng freetype harfbuzz-ng double-conversion md4c; do
    grep -Eq "^(Files:| ) *src/3rdparty/$part/" "$target/LICENSES/Qt-third-party-notices.txt" ||
        fail "no notice for Qt's bundled $part"
done
echo "ok: every DLL and the program have their notices; Qt's bundled code has Debian's"

echo "-- the installed game, started with arguments that are not Qt's"
(cd "$target" && exec wine mnemora.exe --bogus --help --version -v) >"$WINEPREFIX/game.log" 2>&1 &
game=$!
window=$(timeout 120 xdotool search --sync --limit 1 --name "^$title\$") ||
    fail "the installed game opened no window with --bogus --help --version -v"
echo "ok: mnemora.exe --bogus --help --version -v shows the game's window"

snapshot() {
    (cd "$target" && find . -type f -printf '%P %s %T@\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
    wine reg query "$uninstall_key" 2>/dev/null
}
before=$(snapshot)
status=0
wine "$setup" /S || status=$?
[ "$status" -ne 0 ] || fail "installing while the game runs reported success"
kill -0 "$game" 2>/dev/null && xdotool search --name "^$title\$" >/dev/null ||
    fail "the running game did not survive the installer"
[ "$(snapshot)" = "$before" ] || fail "installing while the game runs changed files or the entry"
echo "ok: installing while the game runs: exit code $status, the game runs on, nothing changed"

xdotool windowfocus --sync "$window" key --clearmodifiers alt+x
timeout 60 tail --pid="$game" -f /dev/null || fail "Alt+X did not end the installed game"
wine reg query 'HKCU\Software\Mnemora' >/dev/null 2>&1 || fail "the game saved no settings"
echo "ok: the installed game closed and saved its settings"

echo "-- a second install into another folder"
wine "$setup" /S '/D=C:\Games\Mnemora' || fail "the installer failed into C:\\Games\\Mnemora"
wineserver -w
second=$WINEPREFIX/drive_c/Games/Mnemora
[ -f "$second/mnemora.exe" ] || fail "nothing was installed into C:\\Games\\Mnemora"
left=$(find "$target" 2>/dev/null || true)
[ -z "$left" ] || fail "the first folder was left behind: $left"
entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r')
grep -q '^ *InstallLocation *REG_SZ *C:\\Games\\Mnemora$' <<<"$entry" ||
    fail "the uninstall entry does not point at C:\\Games\\Mnemora"
echo "ok: the second folder replaced the first, files and entry"

echo "-- an older Windows"
wine reg add 'HKCU\Software\Wine' /v Version /d win81 /f >/dev/null 2>&1
status=0
wine "$setup" /S '/D=C:\Old\Mnemora' || status=$?
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
[ "$status" -ne 0 ] || fail "the installer ran on Windows 8.1"
[ ! -e "$WINEPREFIX/drive_c/Old" ] || fail "the installer refused Windows 8.1 but wrote files"
echo "ok: refused on Windows 8.1 with exit code $status, nothing written"

# The uninstaller copies itself elsewhere and returns at once; wait for Wine's processes.
target=$second
shortcut=$(unix_path '%APPDATA%\Microsoft\Windows\Start Menu\Programs')/Mnemora.lnk
wine "$target/uninstall.exe" /S
wineserver -w
left=$(find "$target" 2>/dev/null || true)
[ -z "$left" ] || fail "left behind: $left"
[ ! -e "$shortcut" ] || fail "the Start-menu entry was left behind"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry was left behind"
wine reg query 'HKCU\Software\Mnemora' >/dev/null 2>&1 || fail "the settings were removed"
echo "ok: the uninstaller removed every program file and kept HKCU\\Software\\Mnemora"
