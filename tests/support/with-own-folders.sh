#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test with home, config and runtime folders of its own (mode 0700), removed afterwards,
# so that the sound servers, buses and client libraries it starts leave nothing in the user's.
folders=$(mktemp -d) || exit 1
mkdir -m 0700 "$folders/home" "$folders/config" "$folders/runtime"
HOME=$folders/home XDG_CONFIG_HOME=$folders/config XDG_RUNTIME_DIR=$folders/runtime "$@"
status=$?
rm -rf "$folders"
exit $status
