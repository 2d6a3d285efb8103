// The Settings window's text fields as a user meets them: the line edits of the shown tab, and
// typing into one. GUI-side helpers for the tests that run the application.
#pragma once

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <vector>

#include "DLSettings.h"
#include "GuiThread.h"
#include "WindowWidget.h"

// The line edits of the Settings window's shown tab, top to bottom: Address, Port #, Proxy User,
// Proxy Password and Wait on the Network tab, Host and Path on the Server tab.
inline std::vector<QLineEdit*> LineEdits(DLSettings* window) {
    return GuiThread::Call([window] {
        QWidget* top = window->_Widget();
        std::vector<QLineEdit*> edits;
        for (QLineEdit* edit : top->findChildren<QLineEdit*>())
            if (edit->isVisibleTo(top)) edits.push_back(edit);
        std::sort(edits.begin(), edits.end(), [top](QLineEdit* a, QLineEdit* b) {
            return a->mapTo(top, QPoint(0, 0)).y() < b->mapTo(top, QPoint(0, 0)).y();
        });
        return edits;
    });
}

// Types into a field as a user would; Enter commits the text.
inline void Type(QLineEdit* edit, const char* text, bool commit) {
    GuiThread::Call([edit, text, commit] {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromUtf8(text));
        if (commit) QTest::keyClick(edit, Qt::Key_Return);
    });
}
