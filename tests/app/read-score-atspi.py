#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads a running program's score label over the AT-SPI bus, as a screen reader does, and prints
# its name, value and text on one line, tab-separated ("-" where the interface is missing).
# Usage: read-score-atspi.py PID NAME. Exits 77 (skipped) when python3-pyatspi is missing.
import sys

try:
    import pyatspi
except ImportError:
    print("SKIP: python3-pyatspi is not installed")
    sys.exit(77)

pid, name = int(sys.argv[1]), sys.argv[2]
application = next((a for a in pyatspi.Registry.getDesktop(0)
                    if a is not None and a.get_process_id() == pid), None)
if application is None:
    print(f"no application with process {pid} on the accessibility bus", file=sys.stderr)
    sys.exit(1)
label = pyatspi.findDescendant(application, lambda a: a is not None and a.name == name)
if label is None:
    print(f"no object named {name}", file=sys.stderr)
    sys.exit(1)
try:
    value = f"{label.queryValue().currentValue:g}"
except NotImplementedError:
    value = "-"
try:
    text = label.queryText().getText(0, -1)
except NotImplementedError:
    text = "-"
print(f"{label.name}\t{value}\t{text}")
