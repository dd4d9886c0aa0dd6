#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test under X11 with the AT-SPI accessibility bus on, as a screen reader would have it.
# The bus and the accessibility stack get home and runtime folders of their own, removed at the
# end. Exits 77 (skipped) when Xvfb, D-Bus or AT-SPI is not installed.
for tool in dbus-run-session dbus-send xvfb-run; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages dbus-daemon, dbus-bin, xvfb, at-spi2-core)"
        exit 77
    fi
done
if [ -z "$MNEMORA_ATSPI_SESSION" ]; then
    folders=$(mktemp -d) || exit 1
    mkdir -m 0700 "$folders/home" "$folders/config" "$folders/runtime"
    HOME=$folders/home XDG_CONFIG_HOME=$folders/config XDG_RUNTIME_DIR=$folders/runtime \
        MNEMORA_ATSPI_SESSION=1 dbus-run-session -- "$0" "$@"
    status=$?
    rm -rf "$folders"
    exit $status
fi
# Starting the accessibility bus and saying a screen reader runs turns Qt's bridge on.
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
    string:ScreenReaderEnabled variant:boolean:true >/dev/null 2>&1; then
    echo "SKIP: the AT-SPI accessibility bus does not start (package at-spi2-core)"
    exit 77
fi
exec xvfb-run -a env QT_QPA_PLATFORM=xcb "$@"
