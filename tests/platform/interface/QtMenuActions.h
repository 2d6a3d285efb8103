// Finds what a Qt menu shows, for tests that look at our menus from the Qt side.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

// The action that shows a label in a Qt menu, searching submenus; null when none does. GUI
// thread only.
inline QAction* ActionIn(QWidget* menu, const QString& label) {
    for (QAction* action : menu->actions()) {
        if (action->text() == label) return action;
        if (action->menu() != nullptr) {
            if (QAction* found = ActionIn(action->menu(), label)) return found;
        }
    }
    return nullptr;
}
