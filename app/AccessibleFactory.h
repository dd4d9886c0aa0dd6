// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Gives every widget of one of our classes its own accessible object, for screen readers.
#pragma once

#include <QAccessible>
#include <QLatin1String>

// Installs, the first time a Widget is made, a factory that Qt asks for each Widget's accessible
// object. Qt asks the factories by class name, most recently installed first.
template <class Widget, class Accessible> void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className == QLatin1String(Widget::staticMetaObject.className()))
                    return new Accessible(static_cast<Widget*>(object));
                return nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}
