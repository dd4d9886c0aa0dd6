#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up under Wine: the game's window and the floor (a Qt window with a label and a button,
# same toolchain, same Qt), each started the same way in a throwaway prefix on a private X
# server and timed from launch to its first frame; medians and their ratio. With DEPLOYED, the
# deployed mnemora.exe itself (its manifest and DLLs beside it) is timed too, from launch until
# its window is on the X server, against the floor timed the same way.
# Usage: bench/windows/startup-under-wine.sh [BUILD [RUNS [DEPLOYED]]]
#   BUILD: the Windows cross build; DEPLOYED: the folder of `make windows`
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-windows}" && pwd)
runs=${2:-9}
deployed=${3:+$(cd "$3" && pwd)}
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
      f"floor {f:.1f} ms, ratio {g / f:.3f}")
print("game  :", " ".join(f"{v:.0f}" for v in samples["game"]))
print("floor :", " ".join(f"{v:.0f}" for v in samples["floor"]))
PY

[ -n "$deployed" ] || exit 0
python3 - "$deployed/mnemora.exe" "$build/bench/app/bench_floor_window.exe" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
game, floor, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
titles = {game: "Rövid távú memória tesztje", floor: "bench_floor_window"}

def window_ms(exe):
    env = dict(os.environ)
    if exe == game:
        env.pop("WINEPATH", None)  # the DLLs beside it, as a player's copy has them
    start = time.perf_counter()
    proc = subprocess.Popen(["wine", exe], cwd=os.path.dirname(exe), env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                "^" + titles[exe] + "$"], capture_output=True)
        if found.returncode == 0:
            break
        if proc.poll() is not None or time.perf_counter() - start > 120:
            sys.exit(f"{exe} showed no window")
        time.sleep(0.005)
    elapsed = (time.perf_counter() - start) * 1000
    proc.kill()
    proc.wait()
    while subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                          "^" + titles[exe] + "$"], capture_output=True).returncode == 0:
        time.sleep(0.05)
    return elapsed

window_ms(floor)
samples = {"game": [], "floor": []}
for _ in range(runs):
    samples["game"].append(window_ms(game))
    samples["floor"].append(window_ms(floor))
g, f = statistics.median(samples["game"]), statistics.median(samples["floor"])
print(f"window on the X server under Wine, deployed mnemora.exe, {runs} runs each, medians: "
      f"game {g:.1f} ms, floor {f:.1f} ms, ratio {g / f:.3f}")
print("game  :", " ".join(f"{v:.0f}" for v in samples["game"]))
print("floor :", " ".join(f"{v:.0f}" for v in samples["floor"]))
PY
