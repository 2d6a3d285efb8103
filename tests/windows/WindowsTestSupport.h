// Helpers for the window tests: an application that records what reaches it, the program's
// images registered as the application registers them, a table check of a view's children, and
// where the pictures of the windows go.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "AppResources.h"
#include "ApplicationThread.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BTranslationUtils.h"
#include "BView.h"
#include "BWindow.h"
#include "InterfaceTestSupport.h"
#include "RecordingApp.h"

// The application running on a thread of its own, as the main thread would run it, from
// construction on; it quits, and with it every window still open, when the test ends.
class RunningApp {
public:
    RunningApp() : fApp(&log, "application/x-vnd.qb-windows-test"), fRunner(&fApp) {}
    ~RunningApp() {
        fApp.fMayQuit = true;
        fRunner.Quit();
    }
    MessageLog log;

private:
    RecordingApp fApp;
    ApplicationThread fRunner;
};

inline void RegisterAppResources() {
    for (size_t i = 0; i < kAppResourceCount; i++) {
        const AppResource& resource = kAppResources[i];
        ASSERT_EQ(BTranslationUtils::AddResource(resource.type, resource.id, resource.data,
                                                 resource.size),
                  B_OK);
    }
}

// One child of a view as the window builds it. A control whose label this system's font makes
// wider than its frame grows to the right, so its right edge is only the least it may have.
struct ViewRow {
    const char* name;
    BRect frame;
    uint32 resizingMode;
    uint32 flags;
    bool mayGrowForLabel = false;
};

inline void ExpectFrame(BView* view, const ViewRow& row) {
    if (!row.mayGrowForLabel) {
        EXPECT_EQ(view->Frame(), row.frame);
        return;
    }
    BRect frame = view->Frame();
    EXPECT_GE(frame.right, row.frame.right);
    frame.right = row.frame.right;
    EXPECT_EQ(frame, row.frame);
}

// The children of parent, in the order they were added, against the table. The caller holds
// the window's lock.
inline void ExpectChildren(BView* parent, const std::vector<ViewRow>& rows) {
    ASSERT_EQ(parent->CountChildren(), int32(rows.size()));
    for (size_t i = 0; i < rows.size(); i++) {
        const ViewRow& row = rows[i];
        BView* child = parent->ChildAt(int32(i));
        SCOPED_TRACE(std::to_string(i) + " " + row.name);
        EXPECT_STREQ(child->Name(), row.name);
        ExpectFrame(child, row);
        EXPECT_EQ(child->ResizingMode(), row.resizingMode);
        EXPECT_EQ(child->Flags(), row.flags);
    }
}

inline void ExpectView(BView* view, const ViewRow& row) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(view->Name(), row.name);
    ExpectFrame(view, row);
    EXPECT_EQ(view->ResizingMode(), row.resizingMode);
    EXPECT_EQ(view->Flags(), row.flags);
}

// Waits until the window's views have followed a resize to width x height.
inline bool WaitForViewsToFollow(BWindow* window, float width, float height) {
    return WaitUntil([&] {
        BAutolock lock(window);
        BRect bounds = window->ChildAt(0)->Bounds();
        return bounds.Width() == width && bounds.Height() == height;
    });
}

inline std::string SnapshotPath(const char* name) {
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    return std::string(QB_SNAPSHOT_DIR) + "/" + name + ".png";
}

inline void QuitWindow(BWindow* window) {
    window->Lock();
    window->Quit();
}
