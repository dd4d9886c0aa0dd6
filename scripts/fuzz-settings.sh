#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the settings file with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# for a bounded time: half of it the reader and its round trip (from the corpus in the
# repository), half the writer (the game's key opened, written and saved through the real file
# path, tests/settings/SaveRoundTrip). Before the reader fuzzes, it reads seeds larger than the
# fuzzer makes (one key of 250,000 short values). Fails when an input crashes either; the input
# is kept in $BUILD. The writer's saves flush to disk as the game's do, so its folders go to a
# memory file system when there is one (/dev/shm).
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
reader=(settings/RegText.cpp settings/RegValue.cpp settings/RegFile.cpp)
"$compiler" "${flags[@]}" tests/fuzz/settings/RegFileFuzz.cpp "${reader[@]}" -o "$BUILD/regfile_fuzz"
"$compiler" "${flags[@]}" tests/fuzz/settings/RegFileKeyFuzz.cpp tests/settings/SaveRoundTrip.cpp \
    "${reader[@]}" settings/FileSystem.cpp settings/FileReading.cpp settings/AtomicReplace.cpp \
    settings/FileLock.cpp settings/Backups.cpp settings/RegFileKey.cpp -o "$BUILD/regfilekey_fuzz"

# New inputs go to scratch folders, so the repository's corpus stays as it is; the writer's
# temporary settings folders go there too, also those of an input that crashed it.
memory=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    memory=/dev/shm
fi
scratch=$(mktemp -d "$memory/mnemora-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/reader" "$scratch/writer" "$scratch/tmp"
cp tests/fuzz/settings/corpus/* "$scratch/reader"/

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Seeds past the fuzzer's length cap, each read once whole: one key of 250,000 short values, on
# which every read that throws once overflowed the stack of a sanitizer build.
mkdir "$scratch/large"
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Mnemora]\r\n'
    seq 0 249999 | sed 's/.*/"V&"="x"\r/'
} >"$scratch/large/many-short-values.reg"
"$BUILD/regfile_fuzz" -artifact_prefix="$BUILD/reader-" "$scratch/large"/*
"$BUILD/regfile_fuzz" -max_total_time="$reader_seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$BUILD/reader-" "$scratch/reader"
TMPDIR="$scratch/tmp" "$BUILD/regfilekey_fuzz" -max_total_time="$writer_seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=16384 -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$BUILD/writer-" \
    "$scratch/writer"
echo "Fuzzing passed: no crash in $reader_seconds s of the reader and $writer_seconds s of the writer"
