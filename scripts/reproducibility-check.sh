#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the last commit (HEAD when it starts) twice, from two clean clones in different folders, one after the other,
# and checks that what is shipped is byte for byte the same: the .deb of `make package`, and the
# deployed folder, zip and installer of `make windows` (their SHA256SUMS). On a difference it
# names the files that differ. Qt for Windows comes from its cache (scripts/build-qt-windows.sh).
# Usage: scripts/reproducibility-check.sh [package|windows|all]   (JOBS as for make)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
work=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT
clones=("$work/one" "$work/a/second/clone")
commit=$(git rev-parse HEAD)
started=$SECONDS

sums() { # folder: "hash path" of every file under it, in one order
    (cd "$1" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}

for clone in "${clones[@]}"; do
    mkdir -p "$(dirname "$clone")"
    git clone -q --no-hardlinks --no-checkout "$PWD" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    echo "-- $(git -C "$clone" log -1 --format='%h %cI') in $clone"
    if [ "$what" != windows ]; then
        make -C "$clone" package >"$clone.package.log" 2>&1 || {
            tail -n 30 "$clone.package.log" >&2
            exit 1
        }
        mkdir -p "$clone.deb"
        dpkg-deb -R "$clone"/build-package/mnemora_*.deb "$clone.deb/tree"
        sums "$clone.deb/tree" >"$clone.deb/sums"
        sha256sum "$clone"/build-package/mnemora_*.deb | sed 's|  .*/|  |' >"$clone.deb/sum"
    fi
    if [ "$what" != package ]; then
        make -C "$clone" windows >"$clone.windows.log" 2>&1 || {
            tail -n 30 "$clone.windows.log" >&2
            exit 1
        }
        sums "$clone/build-windows-dist/deploy/Mnemora" >"$clone.folder"
    fi
done

one=${clones[0]} two=${clones[1]}
failed=0
if [ "$what" != windows ]; then
    if cmp -s "$one.deb/sum" "$two.deb/sum"; then
        echo "ok: make package twice, the same .deb: $(cut -c1-16 "$one.deb/sum")..."
    else
        echo "FAIL: two make package give different .deb files; the files that differ:" >&2
        diff "$one.deb/sums" "$two.deb/sums" >&2 || true
        (cd "$one" && dpkg-deb -c build-package/mnemora_*.deb) >"$one.deb/list"
        (cd "$two" && dpkg-deb -c build-package/mnemora_*.deb) >"$two.deb/list"
        diff "$one.deb/list" "$two.deb/list" >&2 || true
        failed=1
    fi
fi
if [ "$what" != package ]; then
    if cmp -s "$one/dist/SHA256SUMS" "$two/dist/SHA256SUMS" && cmp -s "$one.folder" "$two.folder"; then
        echo "ok: make windows twice, the same folder, zip and installer:"
        sed 's/^/  /' "$one/dist/SHA256SUMS"
    else
        echo "FAIL: two make windows differ; the files that differ:" >&2
        diff "$one/dist/SHA256SUMS" "$two/dist/SHA256SUMS" >&2 || true
        diff "$one.folder" "$two.folder" >&2 || true
        failed=1
    fi
fi
echo "reproducibility check ($what) took $((SECONDS - started)) s"
exit $failed
