#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What the game's window asks of the session bus before its first frame that the floor window
# does not: each is started on a private session bus (with the accessibility bus up, as on a
# desktop) under dbus-monitor, and ends at its first frame; the calls are listed by method and
# first two arguments.
# Usage: bench/app/bus-questions.sh [BUILD]   (needs Xvfb, dbus-run-session, dbus-monitor)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
for tool in Xvfb dbus-run-session dbus-monitor dbus-send; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done
if [ -z "${MNEMORA_BUS_SESSION:-}" ]; then
    folders=$(mktemp -d)
    trap 'rm -rf "$folders"' EXIT
    mkdir -m 0700 "$folders/runtime" "$folders/config"
    export XDG_RUNTIME_DIR=$folders/runtime XDG_CONFIG_HOME=$folders/config
    export DISPLAY=:78 QT_QPA_PLATFORM=xcb
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb; rm -rf "$folders"' EXIT
    sleep 1
    MNEMORA_BUS_SESSION=1 dbus-run-session -- "$0" "$build" 2>/dev/null
    exit
fi
# The accessibility bus, started as a desktop session starts it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 || echo "(the accessibility bus does not start: at-spi2-core is missing)"

# Prints "interface.member arguments" for each method call the program sends.
questions() {
    local log
    log=$(mktemp)
    dbus-monitor --session "type='method_call'" >"$log" 2>/dev/null &
    local monitor=$!
    sleep 0.5
    MNEMORA_BENCH_EXIT_AT_FIRST_FRAME=1 "$1" 3>/dev/null >/dev/null 2>&1 || true
    sleep 0.3
    kill "$monitor"
    wait "$monitor" 2>/dev/null || true
    awk 'function flush() { if (call != "") print call; call = "" }
         /^method call/ {
             flush()
             if ($0 ~ /member=(Hello|AddMatch|RemoveMatch)$/ || $0 ~ /Monitoring/) next
             match($0, /interface=[^;]*/); iface = substr($0, RSTART + 10, RLENGTH - 10)
             match($0, /member=.*/); call = iface "." substr($0, RSTART + 7); args = 0
             next }
         /^[a-z]/ { flush(); next }
         call != "" && /^   string / && args < 2 { call = call " " $2; ++args }
         END { flush() }' "$log" | sort -u
    rm -f "$log"
}

questions "$build/bench/app/bench_floor_window" >"$XDG_RUNTIME_DIR/floor.calls"
questions "$build/bench/app/bench_app_window" >"$XDG_RUNTIME_DIR/game.calls"
echo "the floor asks:"
sed "s/^/  /" "$XDG_RUNTIME_DIR/floor.calls"
echo "the game asks beyond the floor:"
comm -13 "$XDG_RUNTIME_DIR/floor.calls" "$XDG_RUNTIME_DIR/game.calls" | sed 's/^/  /'
[ -n "$(comm -13 "$XDG_RUNTIME_DIR/floor.calls" "$XDG_RUNTIME_DIR/game.calls")" ] || echo "  nothing"
rm -f "$XDG_RUNTIME_DIR/floor.calls" "$XDG_RUNTIME_DIR/game.calls"
