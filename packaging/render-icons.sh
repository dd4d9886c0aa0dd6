#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon's PNG sizes from app/mnemora.svg into packaging/icons (the PNGs are
# committed, so a build needs no renderer), and the sizes up to 128 as the uncompressed bitmaps in
# app/icons that the game builds in for its window icon. Run it after changing the SVG; needs
# rsvg-convert from Debian's librsvg2-bin and convert from imagemagick.
set -eu
cd "$(dirname "$0")/.."
for size in 16 32 48 64 128 256; do
    mkdir -p "packaging/icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "packaging/icons/${size}x${size}/io.github.mnemora.Mnemora.png" app/mnemora.svg
    if [ "$size" -le 128 ]; then
        convert "packaging/icons/${size}x${size}/io.github.mnemora.Mnemora.png" \
            "BMP:app/icons/icon-$size.bmp"
    fi
done
