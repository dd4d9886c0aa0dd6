#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the one time that every file of a build carries, so that two builds of one commit are
# alike: SOURCE_DATE_EPOCH if set, else the last commit's time, else CMakeLists.txt's (a tarball).
cd "$(dirname "$0")/.." || exit 1
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif git log -1 --format=%ct 2>/dev/null | grep .; then
    :
else
    stat -c %Y CMakeLists.txt
fi
