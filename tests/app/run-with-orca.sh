#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a small desktop session where the Orca screen reader listens: an X server, a
# session bus, the AT-SPI bus and Orca, which writes what it speaks to its debug log. The command
# finds the log in MNEMORA_ORCA_LOG and the display in DISPLAY. Everything lives in folders of
# its own, removed at the end. Exits 77 (skipped) when a tool is missing.
for tool in orca dbus-run-session dbus-send Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages orca, dbus-daemon, dbus-bin, xvfb, openbox, xdotool)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1; then
    echo "SKIP: python3-pyatspi is not installed"
    exit 77
fi
if pgrep -u "$(id -u)" -x orca >/dev/null 2>&1; then
    echo "SKIP: an Orca of this user is running already, and Orca allows only one"
    exit 77
fi
if [ -z "$MNEMORA_ORCA_SESSION" ]; then
    folders=$(mktemp -d) || exit 1
    mkdir -m 0700 "$folders/home" "$folders/config" "$folders/runtime" "$folders/orca"
    HOME=$folders/home XDG_CONFIG_HOME=$folders/config XDG_RUNTIME_DIR=$folders/runtime \
        MNEMORA_ORCA_FOLDER=$folders MNEMORA_ORCA_SESSION=1 dbus-run-session -- "$0" "$@"
    status=$?
    rm -rf "$folders"
    exit $status
fi

folders=$MNEMORA_ORCA_FOLDER
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folders/display" 2>/dev/null &
xserver=$!
orca_pid=
wm_pid=
stop() {
    [ -n "$orca_pid" ] && kill "$orca_pid" 2>/dev/null && wait "$orca_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    kill "$xserver" 2>/dev/null
    wait "$xserver" 2>/dev/null
}
trap stop EXIT
for _ in $(seq 100); do
    [ -s "$folders/display" ] && break
    sleep 0.1
done
if [ ! -s "$folders/display" ]; then
    echo "the X server did not start" >&2
    exit 1
fi
DISPLAY=:$(cat "$folders/display")
export DISPLAY
# A window manager makes the game's window the active one, which Orca follows.
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!

# Starting the accessibility bus and saying a screen reader runs turns Qt's bridge on.
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
    string:ScreenReaderEnabled variant:boolean:true >/dev/null 2>&1; then
    echo "SKIP: the AT-SPI accessibility bus does not start (package at-spi2-core)"
    exit 77
fi

# Speech Dispatcher with a voice that writes down what it is given to say, one utterance a line,
# in MNEMORA_ORCA_SPEECH: what Orca speaks, as it speaks it (its debug log is written in chunks),
# with no sound device needed.
MNEMORA_ORCA_SPEECH=$folders/spoken.txt
export MNEMORA_ORCA_SPEECH
: >"$MNEMORA_ORCA_SPEECH"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'END'
AudioOutputMethod "libao"
AddModule "silent" "sd_generic" "silent.conf"
DefaultModule silent
END
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/silent.conf" <<END
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >>$MNEMORA_ORCA_SPEECH"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "hu" "hu" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "hu" "MALE1" "hu"
END

# Orca's defaults, but no echo of the keys that the test types, which would mix key names into
# what the game makes it say.
cat >"$folders/orca/user-settings.conf" <<'END'
{"general": {"enableKeyEcho": false, "enableSound": false,
             "startingProfile": ["Default", "default"], "activeProfile": ["Default", "default"]},
 "profiles": {"default": {"profile": ["Default", "default"]}},
 "pronunciations": {}, "keybindings": {}}
END
MNEMORA_ORCA_LOG=$folders/orca.log
export MNEMORA_ORCA_LOG
# Orca refuses to start while another Orca of this user runs: the suites that use it share a lock.
orca --user-prefs "$folders/orca" --debug-file "$MNEMORA_ORCA_LOG" >"$folders/orca.out" 2>&1 &
orca_pid=$!
# Orca is ready once it has loaded its settings and said so.
for _ in $(seq 300); do
    grep -q "SPEECH OUTPUT" "$MNEMORA_ORCA_LOG" 2>/dev/null && break
    if ! kill -0 "$orca_pid" 2>/dev/null; then
        echo "Orca stopped at start-up:" >&2
        tail -20 "$folders/orca.out" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q "SPEECH OUTPUT" "$MNEMORA_ORCA_LOG" 2>/dev/null; then
    echo "Orca did not start speaking within 30 s" >&2
    exit 1
fi
QT_QPA_PLATFORM=xcb "$@"
