#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the settings file reader and its round trip (tests/fuzz/settings) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, for a bounded time, starting from the corpus
# in the repository; fails when an input crashes it (the input is kept in $BUILD).
# Usage: scripts/fuzz-settings.sh [seconds, default 60]; BUILD as for make.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
BUILD=${BUILD:-build-fuzz}
compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "Fuzzing skipped: clang++ is not installed (Debian packages clang and libclang-rt-14-dev)"
    exit 0
fi

mkdir -p "$BUILD"
"$compiler" -std=c++20 -g -O1 -fno-omit-frame-pointer -I. \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -Wpedantic -Wshadow -Werror \
    tests/fuzz/settings/RegFileFuzz.cpp settings/RegText.cpp settings/RegValue.cpp settings/RegFile.cpp \
    -o "$BUILD/regfile_fuzz"

# New inputs go to a scratch copy of the corpus, so the repository's stays as it is.
corpus=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-fuzz.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/settings/corpus/* "$corpus"/

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$BUILD/regfile_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$BUILD/" "$corpus"
echo "Fuzzing passed: no crash in $seconds s"
