#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that building, running and testing Mnemora need, only those
# that are missing. Extra package names given as arguments are installed too (CI's test tools).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb-xkb-dev libfontconfig-dev
    fonts-liberation
    libfluidsynth-dev libfluidsynth3 timgm6mb-soundfont libasound2-dev libpulse-dev
    libdbus-1-dev
    googletest
    clang-format
)
packages+=("$@")

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"

# When another package manager holds one of apt's locks, wait for it (MNEMORA_APT_LOCK_WAIT
# seconds, 10 minutes unless told) and say so. apt's own DPkg::Lock::Timeout waits for dpkg's
# locks only; `apt-get update` gives up at once on the package lists' lock, hence the retries.
apt_get() { # [sudo] -- apt-get arguments
    local run=() status said="" log lock='Could not get lock\|Unable to acquire the dpkg\|Unable to lock'
    while [ "$1" != -- ]; do
        run+=("$1")
        shift
    done
    shift
    log=$(mktemp)
    local deadline=$((SECONDS + ${MNEMORA_APT_LOCK_WAIT:-600}))
    while :; do
        status=0
        "${run[@]}" apt-get -o DPkg::Lock::Timeout=10 "$@" 2>&1 | tee "$log" |
            { grep --line-buffered -v "$lock" || true; } || status=${PIPESTATUS[0]}
        if [ "$status" -eq 0 ] || ! grep -q "$lock" "$log" || [ $SECONDS -ge $deadline ]; then
            grep "$lock" "$log" >&2 || true
            rm -f "$log"
            return "$status"
        fi
        if [ -z "$said" ]; then
            echo "Waiting for another package manager to finish ($(grep -m1 "$lock" "$log" | sed 's/^E: //'))"
            said=yes
        fi
        sleep 5
    done
}
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt_get "${sudo[@]}" -- update -qq
apt_get "${sudo[@]}" -- install -y -qq --no-install-recommends "${missing[@]}"
