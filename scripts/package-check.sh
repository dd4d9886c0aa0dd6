#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what a distribution ships: the licence lint, the installed files and their validators,
# the Debian package with lintian and its dependencies, and the unpacked program: --help and
# --version without a display, then its window under a private X server, closed with Alt+X.
# Arguments are extra CMake flags for the package build. It is built with Debian's hardening
# flags, whose _FORTIFY_SOURCE adds warnings of its own, so CI leaves warnings as warnings here.
# Needs: reuse lintian appstream desktop-file-utils xvfb xauth xdotool x11-utils.
set -euo pipefail
cd "$(dirname "$0")/.."

caption="Rövid távú memória tesztje"
# A client area of 353 x 376 below the menu bar, whose height follows the desktop's menu font
# (18 pixels at the window's own 11-pixel face, 19 at Qt's default face on a bare X server).
client_width=353
client_height=376

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Runs under xvfb-run: starts the unpacked program with no stored settings, checks its window
# and ends it with Alt+X; the program must exit with status 0 and have saved its settings.
check_window() {
    local program=$1 window status
    XDG_CONFIG_HOME=$(mktemp -d)
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_CONFIG_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb
    "$program" &
    local pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --classname '^mnemora$' | head -n 1) ||
        fail "no window of class mnemora appeared"
    echo "window $window"

    local name wm_class geometry
    name=$(xdotool getwindowname "$window")
    [ "$name" = "$caption" ] || fail "caption \"$name\", expected \"$caption\""
    echo "ok: caption \"$name\""
    wm_class=$(xprop -id "$window" WM_CLASS)
    [ "$wm_class" = 'WM_CLASS(STRING) = "mnemora", "mnemora"' ] || fail "$wm_class"
    echo "ok: $wm_class"
    local width height bar
    geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    width=${geometry%x*}
    height=${geometry#*x}
    bar=$((height - client_height))
    [ "$width" -eq "$client_width" ] && [ "$bar" -ge 18 ] && [ "$bar" -le 40 ] ||
        fail "X window $geometry, expected ${client_width}x$((client_height + 18)) or a little taller"
    echo "ok: X window $geometry (client area ${client_width}x$client_height below a $bar-pixel menu bar)"

    # With no window manager, focus the window ourselves, then type Alt+X through XTEST.
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+x
    if ! timeout 30 tail --pid="$pid" -f /dev/null; then
        kill "$pid"
        fail "the program was still running 30 s after Alt+X"
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after Alt+X"
    echo "ok: Alt+X ended the program with exit status 0"
    [ -s "$XDG_CONFIG_HOME/mnemora/settings.reg" ] || fail "no settings saved at exit"
    echo "ok: settings saved at exit"
    rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
}

if [ "${1:-}" = "--check-window" ]; then
    check_window "$2"
    exit 0
fi

package_build=${PACKAGE_BUILD:-build-package}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- reuse lint"
reuse lint

echo "-- the Debian package"
make package PACKAGE_BUILD="$package_build" CMAKE_FLAGS="$*"
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^project(Mnemora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$package_build/mnemora_${version}_${arch}.deb"
[ -f "$deb" ] || fail "$deb was not built"
dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Section)" = games ] || fail "the package is not in section games"

echo "-- installed into a temporary DESTDIR"
DESTDIR="$work/destdir" cmake --install "$package_build" >/dev/null
(cd "$work/destdir" && find . ! -type d | sort)
desktop-file-validate "$work"/destdir/usr/share/applications/io.github.mnemora.Mnemora.desktop
echo "ok: desktop-file-validate"
appstreamcli validate --no-net --strict \
    "$work"/destdir/usr/share/metainfo/io.github.mnemora.Mnemora.metainfo.xml
# The tree as a whole: the launchable names an installed desktop entry.
appstreamcli validate-tree --no-net --strict "$work/destdir"

echo "-- lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "ok: lintian found no errors"

echo "-- dependencies on this Debian release"
apt-get install --simulate --no-install-recommends "./$deb" | grep -E '^(Inst|Conf) ' || true
apt-get install --simulate --no-install-recommends "./$deb" >/dev/null ||
    fail "the package's dependencies do not resolve"
echo "ok: the dependencies resolve"

echo "-- the unpacked program"
dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/games/mnemora"
[ -x "$program" ] || fail "no /usr/games/mnemora in the package"
for option in --help --version; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$option") ||
        fail "mnemora $option without a display exited with status $?"
    case $option in
    --help) [[ $out == "Usage: mnemora "* ]] || fail "mnemora --help printed: $out" ;;
    --version) [ "$out" = "mnemora $version" ] || fail "mnemora --version printed: $out" ;;
    esac
    echo "ok: mnemora $option without a display"
done
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
    "$0" --check-window "$program"
echo "packaging checks passed"
