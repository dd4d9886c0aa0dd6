// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's two typefaces, asked for by their classic names, with their stand-ins; the font
// configuration read ahead at start-up.
#include "app/Faces.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <cstring>
#include <system_error>
#if defined(MNEMORA_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace {

struct StandIn {
    const char* classic;
    const char* face; // metric-compatible, in Debian's fonts-liberation
};
constexpr StandIn StandIns[] = {
    {WindowFamily, "Liberation Sans"},
    {DisplayFamily, "Liberation Serif"},
};

// Qt lists a family that more than one foundry makes once for each, as "Family [Foundry]".
bool isInstalled(const QString& family) {
    const QString withFoundry = family + QStringLiteral(" [");
    for (const QString& installed : QFontDatabase::families())
        if (installed.compare(family, Qt::CaseInsensitive) == 0 ||
            installed.startsWith(withFoundry, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QFont pixelFace(const char* family, int pixels, bool bold) {
    // The stand-in is named after the classic face, not only held as its substitute, so that Qt
    // takes it before any face that it would find to be like the classic one.
    QStringList families{QString::fromLatin1(family)};
    for (const StandIn& standIn : StandIns)
        if (std::strcmp(standIn.classic, family) == 0)
            families.append(QString::fromLatin1(standIn.face));
    QFont font;
    if (std::strcmp(family, DisplayFamily) == 0) {
        // The display face shows only the game's own digits and words, all of them in the face
        // itself: nothing is merged in from other faces, which spares sorting every installed
        // face for fallbacks before the first frame. A missing classic face is not asked for
        // either, as looking for it ends in that same sort.
        static const bool classicInstalled = isInstalled(families.first());
        if (!classicInstalled)
            families.removeFirst();
        font.setStyleStrategy(QFont::NoFontMerging);
    }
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

FontSetUpAhead::FontSetUpAhead() {
#if defined(MNEMORA_HAVE_FONTCONFIG)
    // Qt asks fontconfig for the same configuration when it lists the faces, and finds it loaded.
    // Without a thread to spare, Qt reads it then, as it would anyway.
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
}

FontSetUpAhead::~FontSetUpAhead() {
    wait();
}

void FontSetUpAhead::wait() {
    if (thread_.joinable())
        thread_.join();
}
