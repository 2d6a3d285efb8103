// What the GUI thread shows of a menu tree: the Qt actions of a menu bar's or a menu field's
// items, one QAction (or, for an item that opens a submenu, that QMenu's own action) per item,
// found by the item's id. The window side sends each change as it makes it (MenuFeed): an
// insert, a removal, the new state of some items; so a change costs the GUI thread the items it
// touches, never the whole tree. The changes are applied in order, but at most kSliceBudget of
// work on them is done in one turn of the GUI loop and the rest in the next turns: a log-on that
// adds thousands of items fills the menu over many turns, while the loop keeps painting and
// answering input in between. While one of the tree's menus is open the changes wait, as an
// open menu is not to change under the pointer, and go on once it closes.
//
// Threads: the GUI thread only. The mirror is made by its feed and belongs to the Qt widget
// given in Attach.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <unordered_map>
#include <vector>

#include "MenuFeed.h"

class QAction;
class QMenu;
class QWidget;
class ViewWidget;

class MenuMirror : public QObject {
public:
    // Work on the menus in one turn of the GUI loop stops once this much time has gone by.
    static constexpr std::chrono::microseconds kSliceBudget{2000};
    // Changes that come with none waiting get this many items' worth applied at once.
    static constexpr int kStepsAtOnce = 64;
    // Actions taken out of a menu are kept this long for items put into it next.
    static constexpr std::chrono::milliseconds kSpareLife{1000};

    MenuMirror() = default;

    // GUI thread, once: the top menu's items become actions of root (a QMenu or a QMenuBar),
    // which takes the mirror as its child; choosing one posts BMenu::_kItemChosen to host.
    void Attach(QWidget* root, ViewWidget* host);

    // Queues the changes behind those not applied yet and applies what the turn has time for.
    void Receive(std::vector<MenuChange> changes);

private:
    struct Node {
        QAction* action = nullptr;  // in its menu's action list
        QMenu* submenu = nullptr;   // the menu it opens, whose menuAction() action is
    };

    QWidget* fRoot = nullptr;
    ViewWidget* fHost = nullptr;
    std::unordered_map<uint64, Node> fNodes;
    std::deque<MenuChange> fPending;
    // How far the front change has got: the items inserted or updated so far.
    size_t fDone = 0;
    bool fContinuationQueued = false;
    // Plain actions taken out of each menu, their parent, not yet deleted; they are used again
    // for that menu's next inserts, and deleted once kSpareLife has passed without a change.
    std::unordered_map<QWidget*, std::vector<QAction*>> fSpares;
    QTimer fSpareTimer;
    bool fSparesExpired = false;

    // Applies pending changes while the loop's turn has time left (and stepsAtOnce steps in
    // any case) and no menu of the tree is open; queues the rest for a later turn.
    void _Pump(int stepsAtOnce = 0);
    void _ContinueLater();
    bool _MenuOpen() const;
    // Applies one item's worth of the front change; true when that change is done.
    bool _Step(MenuChange* change);
    QWidget* _MenuWidget(uint64 menu) const;
    // The action for entry (and the submenu it opens, with its items), registered by id.
    QAction* _Make(const BMenu::_Entry& entry, QWidget* parent);
    // A plain action for entry, a spare one of parent's if there is one.
    QAction* _MakeAction(const BMenu::_Entry& entry, QWidget* parent);
    void _Show(QAction* action, const BMenu::_Entry& entry);
    void _RemoveAt(QWidget* menu, int32 index);
    // Forgets the ids of a submenu's items, and of theirs.
    void _Forget(QMenu* menu);
    void _Update(const BMenu::_Entry& entry);
    // Resumes the pending changes once menu has closed.
    void _WatchClosing(QMenu* menu);
};
