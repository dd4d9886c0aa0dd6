#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the NSIS installer of a deployed folder: the lists of its files for the installer (in a
# fixed order, so that two runs give the same bytes) and for the uninstaller (deepest first),
# then makensis on mnemora.nsi.
# Usage: packaging/windows/make-installer.sh FOLDER VERSION VERSION_QUAD ICON OUTFILE
# shellcheck disable=SC2016 # $INSTDIR is NSIS's, not the shell's
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
version=$2
quad=$3
icon=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
outfile=$(cd "$(dirname "$5")" && pwd)/$(basename "$5")
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

cd "$folder"
find . -type d | sed 's|^\./\?||' | LC_ALL=C sort | while read -r d; do
    printf 'SetOutPath "$INSTDIR%s"\n' "${d:+\\${d//\//\\}}"
    find "${d:-.}" -mindepth 1 -maxdepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort |
        while read -r f; do
            printf 'File "%s"\n' "$folder/$f"
        done
done >"$lists/install.nsh"
echo 'SetOutPath "$INSTDIR"' >>"$lists/install.nsh"
{
    find . -type f | sed 's|^\./||' | LC_ALL=C sort -r | while read -r f; do
        printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r | while read -r d; do
        printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
} >"$lists/uninstall.nsh"
makensis -V2 -DVERSION="$version" -DVERSION_QUAD="$quad" -DSOURCE_DIR="$folder" \
    -DINSTALL_LIST="$lists/install.nsh" -DFILE_LIST="$lists/uninstall.nsh" -DICON="$icon" \
    -DOUTFILE="$outfile" "$here/mnemora.nsi"
