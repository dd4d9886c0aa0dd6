#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the settings file with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# for a bounded time: half of it the reader and its round trip (from the corpus in the
# repository), half the writer (the game's key opened, written and saved through the real file
# path, tests/settings/SaveRoundTrip). Fails when an input crashes either; the input is kept in
# $BUILD.
# Usage: scripts/fuzz-settings.sh [seconds in all, default 60]; BUILD as for make.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
reader_seconds=$((seconds / 2))
writer_seconds=$((seconds - reader_seconds))
BUILD=${BUILD:-build-fuzz}
compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "Fuzzing skipped: clang++ is not installed (Debian packages clang and libclang-rt-14-dev)"
    exit 0
fi

mkdir -p "$BUILD"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I. -Itests/settings
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
    -Wall -Wextra -Wpedantic -Wshadow -Werror)
reader=(settings/RegText.cpp settings/RegValue.cpp settings/RegFile.cpp settings/PageAllocator.cpp)
"$compiler" "${flags[@]}" tests/fuzz/settings/RegFileFuzz.cpp "${reader[@]}" -o "$BUILD/regfile_fuzz"
"$compiler" "${flags[@]}" tests/fuzz/settings/RegFileKeyFuzz.cpp tests/settings/SaveRoundTrip.cpp \
    "${reader[@]}" settings/AtomicFile.cpp settings/RegFileKey.cpp -o "$BUILD/regfilekey_fuzz"

# New inputs go to scratch folders, so the repository's corpus stays as it is; the writer's
# temporary settings folders go there too, also those of an input that crashed it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/reader" "$scratch/writer" "$scratch/tmp"
cp tests/fuzz/settings/corpus/* "$scratch/reader"/

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$BUILD/regfile_fuzz" -max_total_time="$reader_seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$BUILD/reader-" "$scratch/reader"
TMPDIR="$scratch/tmp" "$BUILD/regfilekey_fuzz" -max_total_time="$writer_seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=16384 -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$BUILD/writer-" \
    "$scratch/writer"
echo "Fuzzing passed: no crash in $reader_seconds s of the reader and $writer_seconds s of the writer"
