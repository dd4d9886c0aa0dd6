// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's two typefaces, asked for by their classic names, and their stand-ins.
#include "app/Faces.h"

#include <QString>

QFont pixelFace(const char* family, int pixels, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont windowFace() {
    return pixelFace(WindowFamily, 11);
}

void substituteMissingFaces() {
    QFont::insertSubstitution(QString::fromLatin1(WindowFamily), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QString::fromLatin1(DisplayFamily),
                              QStringLiteral("Liberation Serif"));
}
