#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the game with no display: -h/--help and -v/--version (anywhere on the line, among Qt's own
# options) answer and exit 0 before Qt looks for a display; an argument that is neither ours nor
# Qt's is named on standard error with the usage, status 2; Qt's options still reach Qt.
# Usage: without-display.sh PROGRAM VERSION
program=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
ulimit -c 0
failed=0
usage="Usage: mnemora [-h | --help | -v | --version] [Qt options]"
errors=$(mktemp) || exit 1
trap 'rm -f "$errors"' EXIT

# expect STATUS OUT-LINE ERR-LINE ARGUMENT...: the status, the first line on standard output
# and the first on standard error ("" for none; "*" for any).
expect() {
    want_status=$1 want_out=$2 want_err=$3
    shift 3
    out=$("$program" "$@" 2>"$errors")
    status=$?
    first_out=$(printf '%s\n' "$out" | head -n 1)
    first_err=$(head -n 1 "$errors")
    if [ "$status" -ne "$want_status" ] || [ "$first_out" != "$want_out" ] ||
        { [ "$want_err" != "*" ] && [ "$first_err" != "$want_err" ]; }; then
        echo "FAIL: mnemora $*: status $status, output \"$first_out\", error \"$first_err\"" >&2
        failed=1
        return 1
    fi
    echo "ok: mnemora $*: status $status"
}

expect 0 "$usage" "" --help
expect 0 "$usage" "" -h
expect 0 "mnemora $version" "" --version
expect 0 "mnemora $version" "" -v
expect 0 "mnemora $version" "" -style fusion --version
expect 0 "mnemora $version" "" -platform offscreen -reverse -style=fusion -v
expect 0 "mnemora $version" "" --session 1234 --version
expect 0 "$usage" "" --help --version
expect 2 "" "mnemora: unknown option '--helpx'" --helpx
expect 2 "" "mnemora: unknown option '-version'" -version
expect 2 "" "mnemora: unknown option '--bogus'" --help --bogus
expect 2 "" "mnemora: unexpected argument 'file.txt'" file.txt
expect 2 "" "mnemora: option '-style' needs a value" -style
expect 2 "" "mnemora: unknown option '-platform=offscreen'" -platform=offscreen
# The usage follows the complaint.
expect 2 "" "*" --helpx && [ "$(sed -n 2p "$errors")" = "$usage" ] ||
    { echo "FAIL: no usage after the complaint" >&2; failed=1; }

# Qt's own options are left for Qt: it reports the platform and the display it was given.
for args in "-platform nosuchplatform" "-display :999"; do
    # shellcheck disable=SC2086
    "$program" $args 2>"$errors" >/dev/null
    status=$?
    name=${args#* }
    if [ "$status" -eq 2 ] || ! grep -q -- "$name" "$errors"; then
        echo "FAIL: mnemora $args: status $status, Qt did not get the option" >&2
        failed=1
    else
        echo "ok: mnemora $args: Qt reports $name (status $status)"
    fi
done
exit $failed
