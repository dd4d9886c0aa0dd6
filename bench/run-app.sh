#!/usr/bin/env bash
# Runs the window benchmarks under a private X server: start-up against the floor, then ticks.
set -euo pipefail
build=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:77
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb' EXIT
    sleep 1
fi
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$(mktemp -d)
"$build/bench/app/bench_startup" "$build/bench/app/bench_app_window" "$build/bench/app/bench_floor_window" 9
"$build/bench/app/bench_app_window" --ticks 300 3>/dev/null
