// The window side of what the GUI thread shows of a menu tree: the bar or field showing the tree
// owns a feed, its menus send their changes through it, and the feed hands them to the tree's
// MenuMirror on the GUI thread in batches. The first change after the GUI thread took the last
// batch queues one task, which takes every change made until it runs; so a burst of thousands
// of changes costs the GUI queue a few tasks, and the changes keep their order.
//
// Threads: Send from the thread that holds the tree's window lock (or builds the tree); the
// batch is handed over under a mutex of its own.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "BMenu.h"

class MenuMirror;
class WidgetQueue;

// One change of a shown tree.
struct MenuChange {
    enum Kind { kInsert, kRemove, kUpdate };
    Kind kind = kUpdate;
    // The id of the item that opens the changed menu; 0 for the top menu.
    uint64 menu = 0;
    // kInsert: where the first new item goes; kRemove: the first item that goes.
    int32 index = 0;
    // kRemove: how many items go.
    int32 count = 0;
    // kInsert: the new items, with their submenus' items; kUpdate: the new state of items, found
    // by id (their submenus' items are not looked at).
    std::vector<BMenu::_Entry> entries;
};

class MenuFeed {
public:
    // Makes the mirror, on the GUI thread, where attach then runs with it; the mirror's work
    // goes through queue, that of the bar or field.
    MenuFeed(std::shared_ptr<WidgetQueue> queue, std::function<void(MenuMirror*)> attach);
    ~MenuFeed();

    void Send(MenuChange change);

private:
    struct Batch {
        std::mutex mutex;
        std::vector<MenuChange> changes;
        bool queued = false;  // a task that takes the changes is in the GUI queue
    };

    std::shared_ptr<WidgetQueue> fQueue;
    std::shared_ptr<Batch> fBatch = std::make_shared<Batch>();
    MenuMirror* fMirror;  // the GUI thread's; dereferenced only in tasks queued for it
};
