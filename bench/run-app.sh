#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the window benchmarks under a private X server: start-up against the floor (with no
# settings stored, then with a full set stored, sound off and on; each without a session bus and
# with one of its own, as a desktop has), then ticks.
# Usage: bench/run-app.sh [BUILD [RUNS]]
set -euo pipefail
build=${1:-build}
runs=${2:-11}
if [ -z "${DISPLAY:-}" ]; then
    # A free display, told once the server takes connections.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb; rm -f "$display_file"' EXIT
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    DISPLAY=:$(cat "$display_file")
    export DISPLAY
fi
export QT_QPA_PLATFORM=xcb
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi

# Four settings and ten best results, as a player leaves them; $1 is the stored sound setting.
store_settings() {
    mkdir -p "$XDG_CONFIG_HOME/mnemora"
    {
        printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mnemora]\n'
        printf '"Sound"=dword:%08x\n"SoundDif"=dword:00000001\n"Speed"=dword:00000003\n' "$1"
        printf '"Keys"=dword:00000001\n'
        for row in 1 2 3 4 5 6 7 8 9 10; do
            printf '"Name%d"="Játékos Árvíztűrő %d"\n"Ctr%d"=dword:%08x\n' \
                "$row" "$row" "$row" $((100 - row))
        done
    } >"$XDG_CONFIG_HOME/mnemora/settings.reg"
}

startup() {
    local bench=("$build/bench/app/bench_startup" "$build/bench/app/bench_app_window"
        "$build/bench/app/bench_floor_window" "$runs")
    echo "-- without a session bus"
    env -u DBUS_SESSION_BUS_ADDRESS "${bench[@]}"
    if command -v dbus-run-session >/dev/null; then
        echo "-- with a session bus"
        dbus-run-session -- "${bench[@]}"
    else
        echo "-- with a session bus: skipped, dbus-run-session is not installed"
    fi
}

export XDG_CONFIG_HOME=$(mktemp -d)
echo "== no settings stored"
startup
echo "== settings and ten results stored, sound off"
store_settings 0
startup
echo "== settings and ten results stored, sound on"
store_settings 1
# Sound on as a desktop has it: a sound server answers (a private PulseAudio with a null sink).
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
    pulse_dir=$(mktemp -d)
    mkdir -m 700 "$pulse_dir/run"
    HOME=$pulse_dir XDG_RUNTIME_DIR=$pulse_dir/run XDG_CONFIG_HOME=$pulse_dir/config \
        pulseaudio --daemonize=no --exit-idle-time=-1 -n \
        --load="module-null-sink sink_name=mnemora_null" \
        --load=module-native-protocol-unix >/dev/null 2>&1 &
    pulse_pid=$!
    export PULSE_SERVER=unix:$pulse_dir/run/pulse/native
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    startup
    kill "$pulse_pid"
    wait "$pulse_pid" 2>/dev/null || true
    unset PULSE_SERVER
    rm -rf "$pulse_dir"
else
    echo "(pulseaudio is not installed: no sound server answers)"
    startup
fi
rm -rf "$XDG_CONFIG_HOME"

export XDG_CONFIG_HOME=$(mktemp -d)
"$build/bench/app/bench_app_window" --ticks 300 3>/dev/null
rm -rf "$XDG_CONFIG_HOME"
