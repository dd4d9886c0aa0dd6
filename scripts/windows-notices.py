#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The notices of the third-party code that Qt for Windows compiles into the DLLs the game ships:
# Debian's copyright file for qt6-base (machine-readable, DEP-5) applied to the source files the
# build read for each shipped library (sources-used.txt, "Target path" lines, written by
# scripts/build-qt-windows.sh). Qt's own files (LGPL-3 or GPL-2, shipped as LGPL-3.0-only.txt)
# and the documentation are left out; every other paragraph that covers a used file is printed
# with the patterns it matched and the DLLs that hold them, then the licences' full texts.
# Usage: windows-notices.py COPYRIGHT SOURCES_USED BUILDINFO > Qt-third-party-notices.txt
import re
import sys

# Which build targets end up in which shipped file; a target of the build that is in neither
# list stops the script, so that a new one is looked at rather than left out.
SHIPPED = {
    "Core": "Qt6Core.dll",
    "BundledZLIB": "Qt6Core.dll",
    "BundledPcre2": "Qt6Core.dll",
    "Gui": "Qt6Gui.dll",
    "BundledLibpng": "Qt6Gui.dll",
    "BundledFreetype": "Qt6Gui.dll",
    "BundledHarfbuzz": "Qt6Gui.dll",
    "Widgets": "Qt6Widgets.dll",
    "QWindowsIntegrationPlugin": "platforms/qwindows.dll",
    "QWindowsVistaStylePlugin": "styles/qwindowsvistastyle.dll",
    "EntryPointImplementation": "mnemora.exe",
}
NOT_SHIPPED = {"Test", "QMinimalIntegrationPlugin", "QOffscreenIntegrationPlugin",
               "DeviceDiscoverySupportPrivate", "FbSupportPrivate"}
QT_OWN = {"LGPL-3 or GPL-2", "GFDL-NIV-1.3"}


def paragraphs(text):
    """DEP-5 paragraphs as dicts of field -> value (continuation lines kept, '.' as blank)."""
    result = []
    for block in re.split(r"\n\s*\n", text):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            result.append(fields)
    return result


def glob_regex(pattern):
    out = ""
    for char in pattern:
        out += ".*" if char == "*" else "." if char == "?" else re.escape(char)
    return re.compile(out + r"\Z")


def main():
    copyright_text = open(sys.argv[1], encoding="utf-8").read()
    used = {}
    for line in open(sys.argv[2], encoding="utf-8"):
        target, path = line.rstrip("\n").split(" ", 1)
        if target in SHIPPED:
            used.setdefault(path, set()).add(SHIPPED[target])
        elif target not in NOT_SHIPPED:
            sys.exit(f"windows-notices: build target {target} is neither shipped nor left out")
    buildinfo = open(sys.argv[3], encoding="utf-8").read().splitlines()

    file_paragraphs, licences = [], {}
    for fields in paragraphs(copyright_text):
        if "Files" in fields:
            patterns = fields["Files"].split()
            file_paragraphs.append((fields, [(p, glob_regex(p)) for p in patterns]))
        elif "License" in fields and "\n" in fields["License"]:
            name, text = fields["License"].split("\n", 1)
            licences[name.strip()] = text

    # The last paragraph that matches a file is the one that holds for it.
    matched = {}
    for path, binaries in sorted(used.items()):
        for index in range(len(file_paragraphs) - 1, -1, -1):
            fields, patterns = file_paragraphs[index]
            hits = [p for p, regex in patterns if regex.match(path)]
            if hits:
                entry = matched.setdefault(index, {"patterns": set(), "binaries": set()})
                entry["patterns"].update(hits)
                entry["binaries"].update(binaries)
                break

    version = next((l.split()[-1] for l in buildinfo if l.startswith("Qt sources:")), "?")
    out = [
        "Third-party code in Qt for Windows, as shipped with Mnemora",
        "",
        "Qt is The Qt Company's, under the LGPL-3.0 (LGPL-3.0-only.txt, with GPL-3.0-only.txt).",
        "The Qt libraries in this folder were built from Debian's qt6-base source package,",
        f"version {version}, and include the code of other authors listed below. The notices are",
        "Debian's (debian/copyright of that package), for the files this build compiled in;",
        "each names the files of this folder that hold them. Qt-BUILDINFO.txt says how Qt was",
        "built.",
        "",
    ]
    used_licences = []
    for index in sorted(matched):
        fields, _ = file_paragraphs[index]
        licence = fields.get("License", "").split("\n", 1)
        short = licence[0].strip()
        if short in QT_OWN:
            continue
        entry = matched[index]
        out.append("-" * 78)
        out.append("Files: " + "\n       ".join(sorted(entry["patterns"])))
        out.append("In: " + ", ".join(sorted(entry["binaries"])))
        if "Copyright" in fields:
            out.append("Copyright: " + fields["Copyright"])
        out.append("License: " + short + ("\n" + licence[1] if len(licence) > 1 else ""))
        for name in re.split(r"\s+(?:or|and)\s+|,\s*", short.replace(" with ", " or ")):
            name = name.strip()
            if name in licences and name not in used_licences:
                used_licences.append(name)
    out += ["", "=" * 78, "The licences named above, in full", "=" * 78]
    for name in used_licences:
        out += ["", "License: " + name, licences[name]]
    text = "\n".join(out) + "\n"
    # Debian's continuation lines: one leading space, and "." for an empty line.
    text = re.sub(r"(?m)^ \.$", "", text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
