#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A game played under Wine, checked from outside as a player sees it: the deployed mnemora.exe
# in a throwaway prefix with no audio driver, on a private X server. The window and its client
# area, the idle cycle, keyboard control and slow speed switched on through the menu, F2 and a
# round answered with the arrow keys, a wrong answer, the name entry and the best results, Alt+X,
# and what the registry holds then and after a second start; sound stored on with no MIDI output;
# the end of the Windows session.
# Usage: tests/windows/play-under-wine.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
source "$here/../../scripts/wine-session.sh"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
wine_session_start --no-audio

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WINEPREFIX/game.log" ] && tail -n 20 "$WINEPREFIX/game.log" >&2
    exit 1
}

title="Rövid távú memória tesztje"
copy=$WINEPREFIX/drive_c/Mnemora
cp -r "$folder" "$copy"
x86_64-w64-mingw32-gcc -municode -O2 -static -o "$WINEPREFIX/drive_c/window-probe.exe" \
    "$here/window-probe.c"

start_game() {
    (cd "$copy" && exec wine mnemora.exe) >"$WINEPREFIX/game.log" 2>&1 &
    game=$!
    window=$(timeout 120 xdotool search --sync --limit 1 --name "^$title\$") ||
        fail "no window titled \"$title\""
    xdotool windowfocus --sync "$window"
    # The client area's place on the screen, once Windows reports the window as shown.
    local deadline=$((SECONDS + 60)) probe=""
    while [ $SECONDS -lt $deadline ]; do
        probe=$(wine 'C:\window-probe.exe' "$title" 2>/dev/null | tr -d '\r') && break
        sleep 0.2
    done
    read -r _ client_w client_h client_x client_y <<<"$probe" || fail "the window was never shown"
    area_y=$((client_y + client_h - 376))
}

close_game() {
    xdotool windowfocus --sync "$window" key --clearmodifiers alt+x
    timeout 60 tail --pid="$game" -f /dev/null || fail "Alt+X did not end the game"
    local status=0
    wait "$game" || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after Alt+X"
}

# Keys go to the focused window through the X server, as a keyboard's do.
keys() { xdotool key --clearmodifiers "$@"; }

# A point inside each pad, clear of its caption and bevel, in the game area's coordinates.
pad_points=("" "140 112" "260 208" "144 304" "24 208")
# The pads that are lit now: each lit colour has a channel at full strength, its dark one none.
lit_pads() {
    local format="" pad x y
    for pad in 1 2 3 4; do
        read -r x y <<<"${pad_points[$pad]}"
        x=$((client_x + x)) y=$((area_y + y))
        format+="%[fx:int(255*max(p{$x,$y}.r,max(p{$x,$y}.g,p{$x,$y}.b)))] "
    done
    local levels lit=""
    levels=$(convert x:root -format "$format" info: 2>/dev/null) || return 0
    pad=0
    for level in $levels; do
        pad=$((pad + 1))
        [ "$level" -ge 200 ] && lit+="$pad"
    done
    echo "$lit"
}

# Waits (up to $1 seconds) until lit_pads satisfies the test in $2 on "$lit"; prints it.
wait_lit() {
    local deadline=$((SECONDS + $1)) lit
    while [ $SECONDS -lt $deadline ]; do
        lit=$(lit_pads)
        if eval "$2"; then
            echo "$lit"
            return 0
        fi
    done
    return 1
}

registry() { wine reg query 'HKCU\Software\Mnemora' 2>/dev/null | tr -d '\r'; }
expect_value() {
    local line
    line=$(registry | awk -v n="$1" '$1 == n { $1 = ""; sub(/^ +/, ""); print }')
    [ "$line" = "$2" ] || fail "registry value $1 is '$line', expected '$2'"
}

echo "-- first start"
start_game
# Qt draws the menu bar inside the window's Windows client area, so the game's own area of
# 353 × 376 lies below it; the pads are then looked for at their places in that area.
menu_h=$((client_h - 376))
[ "$client_w" -eq 353 ] && [ "$menu_h" -ge 15 ] && [ "$menu_h" -le 30 ] ||
    fail "client area ${client_w}x$client_h: not 353 × 376 below a menu bar"
echo "ok: \"$title\" with a 353 × 376 client area below a menu bar of $menu_h px"

# The idle cycle lights one pad after another.
seen=""
deadline=$((SECONDS + 30))
while [ ${#seen} -lt 2 ] && [ $SECONDS -lt $deadline ]; do
    lit=$(lit_pads)
    [ ${#lit} -eq 1 ] && [[ $seen != *$lit* ]] && seen+=$lit
done
[ ${#seen} -ge 2 ] || fail "the idle cycle lit '${seen}' in 30 s"
echo "ok: the idle cycle lit pads $(echo "$seen" | sed 's/./& /g')"

# Keyboard control, then slow speed (each step lit for 600 ms), through the menu's access keys.
keys alt+b b
keys alt+b s l
arrow=("" Up Right Down Left)

keys F2
first=$(wait_lit 30 '[ ${#lit} -eq 1 ]') || fail "F2 lit no step"
echo "ok: F2 started a game; the first step lit pad $first"
wait_lit 10 '[ -z "$lit" ]' >/dev/null || fail "the first step never went dark"
# The player's turn begins a moment after the step goes dark: a press lights its pad only then.
deadline=$((SECONDS + 20))
answered=""
while [ $SECONDS -lt $deadline ]; do
    xdotool keydown "${arrow[$first]}"
    lit=$(lit_pads)
    xdotool keyup "${arrow[$first]}"
    if [ "$lit" = "$first" ]; then
        answered=yes
        break
    fi
done
[ -n "$answered" ] || fail "the arrow key never pressed pad $first"
echo "ok: ${arrow[$first]} pressed pad $first"

# A right answer: the next round shows the same first step again, then a second one.
again=$(wait_lit 30 '[ ${#lit} -eq 1 ]') || fail "no second round after the answer"
[ "$again" = "$first" ] || fail "the second round began with pad $again, not $first"
wait_lit 10 '[ -z "$lit" ]' >/dev/null || fail "the second round's first step stayed lit"
second=$(wait_lit 10 '[ ${#lit} -eq 1 ]') || fail "the second round showed one step only"
echo "ok: the answer scored; the second round shows $first then $second"
wait_lit 10 '[ -z "$lit" ]' >/dev/null || fail "the second step never went dark"

# A wrong answer ends the game with one point: the name entry, then the best results.
wrong=$((first % 4 + 1))
deadline=$((SECONDS + 20))
while [ $SECONDS -lt $deadline ]; do
    xdotool keydown "${arrow[$wrong]}"
    lit=$(lit_pads)
    xdotool keyup "${arrow[$wrong]}"
    [ "$lit" = "$wrong" ] && break
done
entry=$(timeout 30 xdotool search --sync --limit 1 --name '^Gratulálunk! 1 pont!$') ||
    fail "no name entry after a game of one point"
echo "ok: the name entry \"Gratulálunk! 1 pont!\" came up"
xdotool windowfocus --sync "$entry"
keys ctrl+a
xdotool type --delay 20 "Wine Player"
keys Return
results=$(timeout 30 xdotool search --sync --limit 1 --name '^A legjobb eredmények$') ||
    fail "no best-results window after the name"
echo "ok: the best-results window came up"
xdotool windowfocus --sync "$results" key --clearmodifiers Return
timeout 30 bash -c "while xdotool search --name '^A legjobb eredmények\$' >/dev/null; do sleep 0.1; done" ||
    fail "Enter did not close the best-results window"
close_game
echo "ok: Alt+X closed the game"

check_stored() {
    expect_value Sound "REG_DWORD 0x0"
    expect_value Speed "REG_DWORD 0x1"
    expect_value Keys "REG_DWORD 0x1"
    expect_value Name1 "REG_SZ Wine Player"
    expect_value Ctr1 "REG_DWORD 0x1"
    registry | grep -q 'Name2' && fail "a second row was stored"
    return 0
}
check_stored
echo "ok: the registry holds Sound 0, Speed 1, Keys 1, and Wine Player with 1 point"

echo "-- second start: what was stored is read back, and saved again unchanged"
start_game
close_game
check_stored
echo "ok: the second start kept keyboard control, slow speed and the result"

echo "-- sound stored on, no MIDI output"
wine reg add 'HKCU\Software\Mnemora' /v Sound /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Mnemora' /v SoundDif /t REG_DWORD /d 1 /f >/dev/null 2>&1
start_game
if xdotool search --name '^Memória tesztje$' >/dev/null 2>&1; then
    fail "a message box came up for the missing MIDI output"
fi
close_game
expect_value Sound "REG_DWORD 0x0"
expect_value SoundDif "REG_DWORD 0x1"
echo "ok: started silent without a message, and stored Sound 0 (SoundDif kept 1)"

echo "-- the end of the Windows session saves"
start_game
keys alt+b b
wine wineboot --end-session >/dev/null 2>&1 || true
timeout 60 tail --pid="$game" -f /dev/null || fail "the game outlived the end of the session"
wait "$game" || true
expect_value Keys "REG_DWORD 0x0"
echo "ok: the end of the session saved keyboard control switched off"
echo "played under Wine: all checks passed"
