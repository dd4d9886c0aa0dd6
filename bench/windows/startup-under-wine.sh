#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up under Wine: the game's window and the floor (a Qt window with a label and a button,
# same toolchain, same Qt), each started the same way in a throwaway prefix on a private X
# server and timed from launch to its first frame; medians and their ratio.
# Usage: bench/windows/startup-under-wine.sh [BUILD [RUNS]]   (BUILD: the Windows cross build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-windows}" && pwd)
runs=${2:-9}
qt=$("$here/../../scripts/build-qt-windows.sh" --print-prefix)
source "$here/../../scripts/wine-session.sh"
wine_session_start --no-audio
wine_session_dll_path "$qt"
python3 - "$build/bench/app/bench_app_window.exe" "$build/bench/app/bench_floor_window.exe" \
    "$runs" <<'PY'
import statistics, subprocess, sys, time
game, floor, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def first_frame_ms(exe):
    start = time.perf_counter()
    proc = subprocess.Popen(["wine", exe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    byte = proc.stdout.read(1)
    elapsed = (time.perf_counter() - start) * 1000
    proc.kill()
    proc.wait()
    if byte != b"F":
        sys.exit(f"{exe} ended before its first frame")
    return elapsed

first_frame_ms(floor)  # one warm-up start: Wine's first start of a program loads its DLLs cold
samples = {"game": [], "floor": []}
for _ in range(runs):
    samples["game"].append(first_frame_ms(game))
    samples["floor"].append(first_frame_ms(floor))
g, f = statistics.median(samples["game"]), statistics.median(samples["floor"])
print(f"first frame under Wine, {runs} runs each, medians: game {g:.1f} ms, "
      f"floor {f:.1f} ms, ratio {g / f:.2f}")
print("game  :", " ".join(f"{v:.0f}" for v in samples["game"]))
print("floor :", " ".join(f"{v:.0f}" for v in samples["floor"]))
PY
