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
# Both programs are timed stripped, as the player's mnemora.exe is: a build's debugging sections
# are part of the image that Wine loads (14 MB of the game's window, 0.8 MB of the floor's), and
# reading them would be timed as the game's start.
timed="$WINEPREFIX/timed"
mkdir "$timed"
for program in bench_app_window bench_floor_window; do
    x86_64-w64-mingw32-strip --strip-unneeded -o "$timed/$program.exe" \
        "$build/bench/app/$program.exe"
done
# Both measures in one script; its first argument picks one, and both report alike.
measure() {
    python3 - "$@" <<'PY'
import os, statistics, subprocess, sys, time
mode, game, floor, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
titles = {game: "Rövid távú memória tesztje", floor: "bench_floor_window"}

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

def shown(exe):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                           "^" + titles[exe] + "$"], capture_output=True).returncode == 0

def window_ms(exe):
    env = dict(os.environ)
    if exe == game:
        env.pop("WINEPATH", None)  # the DLLs beside it, as a player's copy has them
    start = time.perf_counter()
    proc = subprocess.Popen(["wine", exe], cwd=os.path.dirname(exe), env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not shown(exe):
        if proc.poll() is not None or time.perf_counter() - start > 120:
            sys.exit(f"{exe} showed no window")
        time.sleep(0.005)
    elapsed = (time.perf_counter() - start) * 1000
    proc.kill()
    proc.wait()
    while shown(exe):
        time.sleep(0.05)
    return elapsed

timed, what = {
    "frame": (first_frame_ms, "first frame under Wine"),
    "window": (window_ms, "window on the X server under Wine, deployed mnemora.exe"),
}[mode]
timed(floor)  # one warm-up start: Wine's first start of a program loads its DLLs cold
samples = {"game": [], "floor": []}
for _ in range(runs):
    samples["game"].append(timed(game))
    samples["floor"].append(timed(floor))
g, f = statistics.median(samples["game"]), statistics.median(samples["floor"])
print(f"{what}, {runs} runs each, medians: game {g:.1f} ms, floor {f:.1f} ms, ratio {g / f:.3f}")
print("game  :", " ".join(f"{v:.0f}" for v in samples["game"]))
print("floor :", " ".join(f"{v:.0f}" for v in samples["floor"]))
PY
}

measure frame "$timed/bench_app_window.exe" "$timed/bench_floor_window.exe" "$runs"
[ -n "$deployed" ] || exit 0
measure window "$deployed/mnemora.exe" "$timed/bench_floor_window.exe" "$runs"
