// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The drop-down menus and their items as a screen reader sees them: ticked and unticked items,
// items that open a submenu, greyed-out items.
#include "app/MenuAccessible.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>

namespace {

// Returns the label as it is read out. A pair "&&" is parked as the control character \x01 first,
// because the removal that follows drops every "&" it finds. "Save && E&xit" becomes "Save \x01
// E&xit", then "Save \x01 Exit", and ends as "Save & Exit".
QString withoutMnemonic(QString text) {
    // "&&" stands for a real ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The menu or menu bar that shows an action.
QWidget* ownerOf(const QAction* action) {
    // An action can be attached to several objects, so other kinds are skipped and the first menu
    // or menu bar found is taken as the owner. Position, visibility and focus are all worked out
    // from that one.
    for (QObject* object : action->associatedObjects())
        if (qobject_cast<QMenu*>(object) || qobject_cast<QMenuBar*>(object))
            return static_cast<QWidget*>(object);
    return nullptr;
}

// Qt's own bridge to AT-SPI (6.4) passes on neither "checkable" nor "has popup", so an item
// that can be ticked is a check box (a speed, one of three, a radio button): a screen reader
// then says "not checked" too, where a plain menu item is only ever "checked". An item with a
// submenu is expandable, told as collapsed or expanded.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit MenuItemAccessible(QAction* action) : action_(action) {}

    // False once the action is deleted or sits in no menu or menu bar. Methods that read action_
    // without a null test rely on this being true.
    bool isValid() const override { return action_ && ownerOf(action_); }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        QWidget* owner = action_ ? ownerOf(action_) : nullptr;
        return owner ? owner->window()->windowHandle() : nullptr;
    }
    // The parent is the menu or bar itself, so MenuAccessible must list the same action as its
    // child for the tree to agree in both directions.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(ownerOf(action_));
    }
    // A submenu is the item's only possible child, at index 0; childCount() and indexOfChild()
    // follow the same rule.
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && action_->menu())
            return QAccessible::queryAccessibleInterface(action_->menu());
        return nullptr;
    }
    int childCount() const override { return action_->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && action_->menu() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* submenu = child(0);
        return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return withoutMnemonic(action_->text());
        if (t == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    // actionGeometry() is relative to the owner, while accessibility expects screen coordinates.
    // An item at (0, 20) in a menu whose corner is at (300, 200) is reported at (300, 220).
    QRect rect() const override {
        QWidget* owner = ownerOf(action_);
        QRect r;
        if (auto* bar = qobject_cast<QMenuBar*>(owner))
            r = bar->actionGeometry(action_);
        else if (auto* menu = qobject_cast<QMenu*>(owner))
            r = menu->actionGeometry(action_);
        return owner ? r.translated(owner->mapToGlobal(QPoint(0, 0))) : r;
    }

    QAccessible::Role role() const override {
        if (action_->isSeparator())
            return QAccessible::Separator;
        // Speed items count as radio buttons through their data: mSpeedXXClick reads the level
        // from it, and checkSpeed unchecks the rows of other levels. A checkable item with neither
        // group nor data is a check box.
        if (action_->isCheckable())
            return action_->actionGroup() || action_->data().isValid() ? QAccessible::RadioButton
                                                                       : QAccessible::CheckBox;
        return QAccessible::MenuItem;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        QWidget* owner = ownerOf(action_);
        // The items of a closed menu stay in the tree but are reported as invisible.
        if (!owner || !owner->isVisible() || !action_->isVisible())
            s.invisible = true;
        if (auto* menu = qobject_cast<QMenu*>(owner))
            s.focused = menu->activeAction() == action_;
        else if (auto* bar = qobject_cast<QMenuBar*>(owner))
            s.focused = bar->activeAction() == action_;
        // Set for greyed-out items too, since letKeysReachDisabledItems lets the keys stop on
        // them.
        s.focusable = true;
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        // Only items inside a drop-down menu get these states; a title in the menu bar does not,
        // although it has a menu as well.
        if (action_->menu() && qobject_cast<QMenu*>(owner)) {
            s.hasPopup = true;
            s.expandable = true;
            s.expanded = action_->menu()->isVisible();
            s.collapsed = !s.expanded;
        }
        return s;
    }

    // The cast matters: the action interface is a second base class, so its address differs from
    // that of the object, and a bare `this` turned into void* would point at the wrong part.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // Each item offers one action at most: opening its submenu if it has one, otherwise being
    // pressed. Separators offer none.
    QStringList actionNames() const override {
        if (action_->isSeparator())
            return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!action_->isEnabled())
            return;
        QWidget* owner = ownerOf(action_);
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            // An item with a submenu is made the active one in its owner rather than triggered.
            if (auto* bar = qobject_cast<QMenuBar*>(owner))
                bar->setActiveAction(action_);
            else if (auto* menu = qobject_cast<QMenu*>(owner))
                menu->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Not owned; the pointer turns null by itself when the action is deleted, which isValid()
    // detects.
    QPointer<QAction> action_;
};

// A drop-down menu whose items are the ones above, found again by their place in it.
class MenuAccessible : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    // Separators and hidden actions are counted too, so that indexes here, in child() and in
    // indexOfChild() all mean a position in actions().
    int childCount() const override { return static_cast<int>(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size()
                   ? QAccessible::queryAccessibleInterface(actions.at(index))
                   : nullptr;
    }
    // An object that is not an action casts to null, which is not in the list, so the answer is
    // -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(
                           menu()->actions().indexOf(qobject_cast<QAction*>(child->object())))
                     : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action)
                                                : nullptr;
    }
    QAccessibleInterface* parent() const override {
        // The item that opens this menu, in the bar or in the menu above.
        if (QAction* opener = menu()->menuAction(); opener && ownerOf(opener))
            return QAccessible::queryAccessibleInterface(opener);
        // A menu that no other menu or bar opens, such as a context menu, keeps the parent Qt
        // gives it.
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return withoutMnemonic(menu()->title());
        return QAccessibleWidget::text(t);
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(object()); }
};

} // namespace

// The factory is registered by the initializer of a static local, so later calls do nothing and no
// second factory is added.
void installMenuAccessibles() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                // Qt asks with the object's own class name and then with those of its base
                // classes, so subclasses of QAction and QMenu arrive here as well. The name match
                // is what makes the static casts valid.
                if (className == QLatin1String("QAction") && ownerOf(static_cast<QAction*>(object)))
                    return new MenuItemAccessible(static_cast<QAction*>(object));
                if (className == QLatin1String("QMenu"))
                    return new MenuAccessible(static_cast<QMenu*>(object));
                // Null passes the question on, so other classes and actions outside menus get
                // whatever Qt finds elsewhere.
                return nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {

class ReachDisabledItems : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Menus ask the style whether a disabled item may become the active one; every other hint
        // goes to the base style unchanged.
        if (hint == QStyle::SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void letKeysReachDisabledItems(QMenu* menu) {
    // No base style given: the proxy follows the application's, and owns none.
    auto* style = new ReachDisabledItems;
    // setStyle() does not take ownership, so the menu is made the parent and deletes the style
    // with itself. The style applies to this menu alone, so each submenu needs its own call.
    style->setParent(menu);
    menu->setStyle(style);
}
