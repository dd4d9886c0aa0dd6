#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Processor use of the idle game, sound off against sound on: the real program on a private X
# server, with a private PulseAudio server (null sink) in folders of its own, which suspends an
# idle sink after 5 s as a desktop's does.
#
#   bench/tone/idle-cpu.sh [PROGRAM] [SECONDS] [RUNS]    (build/mnemora, 30, 1)
#
# Each run starts the game with "Sound" stored as off, then as on, lets it settle (the stream
# opens, the synthesizer falls silent, the sink may suspend), and reads the game's and the sound
# server's processor time (utime + stime in /proc/PID/stat) over SECONDS of idling.
set -euo pipefail
program=${1:-build/mnemora}
seconds=${2:-30}
runs=${3:-1}
settle=8
for tool in Xvfb pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export QT_QPA_PLATFORM=xcb

mkdir -m 700 "$work/pulse" "$work/pulse/run"
HOME=$work/pulse XDG_RUNTIME_DIR=$work/pulse/run XDG_CONFIG_HOME=$work/pulse/config \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=mnemora_null" \
    --load=module-native-protocol-unix --load=module-suspend-on-idle >/dev/null 2>&1 &
server=$!
pids+=("$server")
export PULSE_SERVER=unix:$work/pulse/run/pulse/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

ticks_per_second=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# $1: 0 or 1, the stored sound setting. Prints one line of figures.
measure() {
    export XDG_CONFIG_HOME=$work/config-$1
    mkdir -p "$XDG_CONFIG_HOME/mnemora"
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mnemora]\n"Sound"=dword:%08x\n' \
        "$1" >"$XDG_CONFIG_HOME/mnemora/settings.reg"
    "$program" >/dev/null 2>&1 &
    local game=$!
    pids+=("$game")
    if [ "$1" = 1 ]; then
        for _ in $(seq 100); do
            pactl list short sink-inputs | grep -q . && break
            sleep 0.1
        done
    fi
    sleep "$settle"
    local game_start server_start
    game_start=$(cpu_ticks "$game")
    server_start=$(cpu_ticks "$server")
    sleep "$seconds"
    local game_end server_end rss state
    game_end=$(cpu_ticks "$game")
    server_end=$(cpu_ticks "$server")
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$game/status")
    state="sink=$(pactl list short sinks | awk '{ print $NF }')"
    state+=$(pactl list sink-inputs | awk '/Corked:/ { print " corked=" $2 }')
    kill "$game"
    wait "$game" 2>/dev/null || true
    awk -v g=$((game_end - game_start)) -v s=$((server_end - server_start)) \
        -v hz="$ticks_per_second" -v t="$seconds" -v sound="$1" -v rss="$rss" -v state="$state" \
        'BEGIN { printf "sound=%s game_cpu_pct=%.2f server_cpu_pct=%.2f game_rss_kb=%d %s\n",
                 sound ? "on" : "off", 100 * g / hz / t, 100 * s / hz / t, rss, state }'
}

echo "Idle game, ${seconds} s after ${settle} s of settling, private Xvfb and PulseAudio null sink"
for _ in $(seq "$runs"); do
    measure 0
    measure 1
done
