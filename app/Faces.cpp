// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's two typefaces, asked for by their classic names, and their stand-ins.
#include "app/Faces.h"

#include <QString>
#include <QStringList>

#include <cstring>

namespace {

struct StandIn {
    const char* classic;
    const char* face; // metric-compatible, in Debian's fonts-liberation
};
constexpr StandIn StandIns[] = {
    {WindowFamily, "Liberation Sans"},
    {DisplayFamily, "Liberation Serif"},
};

} // namespace

QFont pixelFace(const char* family, int pixels, bool bold) {
    // The stand-in is named after the classic face, not only held as its substitute: where the
    // classic face is missing, Qt then takes the stand-in at once instead of first searching the
    // installed faces for one like it, which costs the start about a millisecond per face.
    QStringList families{QString::fromLatin1(family)};
    for (const StandIn& standIn : StandIns)
        if (std::strcmp(standIn.classic, family) == 0)
            families.append(QString::fromLatin1(standIn.face));
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont windowFace() {
    return pixelFace(WindowFamily, 11);
}

void substituteMissingFaces() {
    for (const StandIn& standIn : StandIns)
        QFont::insertSubstitution(QString::fromLatin1(standIn.classic),
                                  QString::fromLatin1(standIn.face));
}
