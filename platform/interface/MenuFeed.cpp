/*
 * Gathers menu changes under a mutex and lets one GUI task take them all: Send posts a task only
 * when none is waiting, and that task empties the list for the mirror.
 */
#include "MenuFeed.h"

#include "GuiThread.h"
#include "MenuMirror.h"
#include "WidgetQueue.h"

MenuFeed::MenuFeed(std::shared_ptr<WidgetQueue> queue, std::function<void(MenuMirror*)> attach)
    : fQueue(std::move(queue)), fMirror(fQueue->Create<MenuMirror>(std::move(attach))) {}

MenuFeed::~MenuFeed() = default;

void MenuFeed::Send(MenuChange change) {
    {
        std::lock_guard lock(fBatch->mutex);
        fBatch->changes.push_back(std::move(change));
        if (fBatch->queued) return;
        fBatch->queued = true;
    }
    // The batch outlives the feed while the task waits: a deleted bar's widgets go after it.
    fQueue->Post([batch = fBatch, mirror = fMirror] {
        std::vector<MenuChange> taken;
        {
            std::lock_guard lock(batch->mutex);
            // The swap keeps the lock short; Receive runs after it is released.
            taken.swap(batch->changes);
            batch->queued = false;
        }
        mirror->Receive(std::move(taken));
    });
}
