#include "MenuMirror.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariant>
#include <cctype>

#include "GuiThread.h"
#include "InterfaceDefs.h"
#include "ViewWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

// Command is Control on this system; the BeOS Control key has no other key left but Meta.
QKeySequence ShortcutToQt(char shortcut, uint32 modifiers) {
    if (shortcut == 0) return {};
    int key;
    unsigned char c = static_cast<unsigned char>(shortcut);
    if (std::isalpha(c))
        key = Qt::Key_A + (std::toupper(c) - 'A');
    else if (std::isdigit(c))
        key = Qt::Key_0 + (c - '0');
    else
        key = QKeySequence(QString(QChar(c)))[0].key();
    Qt::KeyboardModifiers qtModifiers = Qt::ControlModifier;
    if ((modifiers & B_SHIFT_KEY) != 0) qtModifiers |= Qt::ShiftModifier;
    if ((modifiers & B_OPTION_KEY) != 0) qtModifiers |= Qt::AltModifier;
    if ((modifiers & B_CONTROL_KEY) != 0) qtModifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(qtModifiers, static_cast<Qt::Key>(key)));
}

// The turn of the GUI loop in which menu work is being done, shared by every mirror, so that
// the trees a log-on fills together stay within one budget. GUI thread only.
struct Slice {
    bool open = false;
    Clock::time_point start;
};
Slice sSlice;

// Whether the current turn may take more menu work; the first ask opens the turn. It ends with
// the first event the loop delivers afterwards: the loop has had its turn by then.
bool SliceHasTime() {
    if (!sSlice.open) {
        sSlice.open = true;
        sSlice.start = Clock::now();
        QTimer::singleShot(0, QCoreApplication::instance(), [] { sSlice.open = false; });
    }
    return Clock::now() - sSlice.start < MenuMirror::kSliceBudget;
}

uint64 IdOf(const QAction* action) { return action->data().toULongLong(); }

}  // namespace

void MenuMirror::Attach(QWidget* root, ViewWidget* host) {
    QB_ASSERT_GUI_THREAD("MenuMirror::Attach");
    fRoot = root;
    fHost = host;
    setParent(root);
    if (auto* menu = qobject_cast<QMenu*>(root)) _WatchClosing(menu);
    fSpareTimer.setSingleShot(true);
    fSpareTimer.setInterval(kSpareLife);
    QObject::connect(&fSpareTimer, &QTimer::timeout, this, [this] {
        fSparesExpired = true;
        if (!fContinuationQueued) _Pump();
    });
}

void MenuMirror::Receive(std::vector<MenuChange> changes) {
    QB_ASSERT_GUI_THREAD("MenuMirror::Receive");
    // With nothing waiting before them, the first few steps are taken at once, whatever the
    // turn has spent: a small change shows before anything queued after it runs.
    int stepsAtOnce = fPending.empty() && !fContinuationQueued ? kStepsAtOnce : 0;
    for (MenuChange& change : changes) fPending.push_back(std::move(change));
    // Removed actions wait for the inserts that usually follow (a list replaced), not longer.
    fSparesExpired = false;
    fSpareTimer.start();
    if (!fContinuationQueued) _Pump(stepsAtOnce);
}

void MenuMirror::_Pump(int stepsAtOnce) {
    while (!fPending.empty()) {
        // An open menu resumes the changes as it closes.
        if (_MenuOpen()) return;
        bool hasTime = SliceHasTime();
        if (stepsAtOnce > 0)
            stepsAtOnce--;
        else if (!hasTime) {
            _ContinueLater();
            return;
        }
        if (_Step(&fPending.front())) {
            fPending.pop_front();
            fDone = 0;
        }
    }
    while (fSparesExpired && !fSpares.empty()) {
        if (!SliceHasTime()) {
            _ContinueLater();
            return;
        }
        std::vector<QAction*>& spares = fSpares.begin()->second;
        delete spares.back();
        spares.pop_back();
        if (spares.empty()) fSpares.erase(fSpares.begin());
    }
    fSparesExpired = false;
}

void MenuMirror::_ContinueLater() {
    if (fContinuationQueued) return;
    fContinuationQueued = true;
    QTimer::singleShot(0, this, [this] {
        fContinuationQueued = false;
        _Pump();
    });
}

bool MenuMirror::_MenuOpen() const {
    for (QObject* open = QApplication::activePopupWidget(); open != nullptr;
         open = open->parent()) {
        if (open == fRoot) return true;
    }
    return false;
}

bool MenuMirror::_Step(MenuChange* change) {
    QWidget* menu = _MenuWidget(change->menu);
    // Changes to a menu follow its insert and precede its removal; this is only a guard.
    if (menu == nullptr) return true;
    switch (change->kind) {
        case MenuChange::kInsert: {
            // The temporary list goes before the insert, which therefore copies nothing.
            QAction* before =
                menu->actions().value(change->index + static_cast<int32>(fDone), nullptr);
            menu->insertAction(before, _Make(change->entries[fDone], menu));
            return ++fDone == change->entries.size();
        }
        case MenuChange::kRemove:
            // From the back, so that the items before keep their places.
            if (change->count <= 0) return true;
            _RemoveAt(menu, change->index + --change->count);
            return change->count == 0;
        case MenuChange::kUpdate:
            if (fDone < change->entries.size()) _Update(change->entries[fDone]);
            return ++fDone >= change->entries.size();
    }
    return true;
}

QWidget* MenuMirror::_MenuWidget(uint64 menu) const {
    if (menu == 0) return fRoot;
    auto found = fNodes.find(menu);
    return found != fNodes.end() ? found->second.submenu : nullptr;
}

QAction* MenuMirror::_Make(const BMenu::_Entry& entry, QWidget* parent) {
    if (!entry.hasSubmenu) {
        QAction* action = _MakeAction(entry, parent);
        fNodes[entry.id] = Node{action, nullptr};
        return action;
    }
    auto* submenu = new QMenu(QString::fromStdString(entry.label), parent);
    submenu->setEnabled(entry.enabled);
    for (const BMenu::_Entry& child : entry.children) submenu->addAction(_Make(child, submenu));
    QAction* action = submenu->menuAction();
    action->setData(QVariant::fromValue<qulonglong>(entry.id));
    fNodes[entry.id] = Node{action, submenu};
    _WatchClosing(submenu);
    return action;
}

QAction* MenuMirror::_MakeAction(const BMenu::_Entry& entry, QWidget* parent) {
    QAction* action;
    auto spares = fSpares.find(parent);
    if (spares != fSpares.end()) {
        action = spares->second.back();
        spares->second.pop_back();
        if (spares->second.empty()) fSpares.erase(spares);
    } else {
        action = new QAction(parent);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, action, [action, host = fHost](bool checked) {
            // Marks change in the window thread: the one Qt's trigger just toggled stays as it
            // was until the window says otherwise.
            if (action->isCheckable()) {
                QSignalBlocker blocker(action);
                action->setChecked(!checked);
            }
            BMessage event(BMenu::_kItemChosen);
            event.AddInt64("item", static_cast<int64>(IdOf(action)));
            host->PostEvent(event);
        });
    }
    _Show(action, entry);
    return action;
}

void MenuMirror::_Show(QAction* action, const BMenu::_Entry& entry) {
    action->setData(QVariant::fromValue<qulonglong>(entry.id));
    action->setSeparator(entry.separator);
    action->setText(QString::fromStdString(entry.label));
    action->setEnabled(entry.enabled);
    action->setCheckable(entry.checkable);
    action->setChecked(entry.marked);
    action->setShortcut(ShortcutToQt(entry.shortcut, entry.modifiers));
}

void MenuMirror::_RemoveAt(QWidget* menu, int32 index) {
    QAction* action = menu->actions().value(index, nullptr);
    if (action == nullptr) return;
    auto found = fNodes.find(IdOf(action));
    QMenu* submenu = found != fNodes.end() ? found->second.submenu : nullptr;
    if (found != fNodes.end()) fNodes.erase(found);
    menu->removeAction(action);
    if (submenu != nullptr) {
        _Forget(submenu);
        // Qt may still be closing it.
        submenu->deleteLater();
    } else {
        // Kept for the next insert into this menu, its parent: making and deleting thousands of
        // actions costs more, and freeing so many small blocks at once makes the allocator
        // stop for a long tidy-up later. Its shortcut goes now.
        action->setShortcut(QKeySequence());
        fSpares[menu].push_back(action);
    }
}

void MenuMirror::_Forget(QMenu* menu) {
    // Its spare actions are its children and go with it.
    fSpares.erase(menu);
    for (QAction* action : menu->actions()) {
        auto found = fNodes.find(IdOf(action));
        if (found == fNodes.end()) continue;
        if (found->second.submenu != nullptr) _Forget(found->second.submenu);
        fNodes.erase(found);
    }
}

void MenuMirror::_Update(const BMenu::_Entry& entry) {
    auto found = fNodes.find(entry.id);
    if (found == fNodes.end()) return;
    if (QMenu* submenu = found->second.submenu) {
        submenu->setTitle(QString::fromStdString(entry.label));
        submenu->setEnabled(entry.enabled);
        return;
    }
    _Show(found->second.action, entry);
}

void MenuMirror::_WatchClosing(QMenu* menu) {
    QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
        if (!fPending.empty()) _ContinueLater();
    });
}
