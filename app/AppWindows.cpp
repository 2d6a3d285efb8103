/*
 * Keeps the table of windows and the code that walks it. Create fills fWindows, which is indexed
 * by AppWindow, and the other methods reach the windows through Get. Place and Record follow the
 * order PlacedRows gives and use each pointer unchecked, so they belong between Create and Forget;
 * Front copes with empty slots. What Record stores at quit is in the form Place reads at the next
 * start.
 */
#include "AppWindows.h"

#include <algorithm>
#include <vector>

#include "BWindow.h"
#include "DLAboutWindow.h"
#include "DLAccount.h"
#include "DLApplication.h"
#include "DLArchiveWindow.h"
#include "DLEventEditor.h"
#include "DLLoginWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLSettings.h"
#include "DLWriter.h"
#include "SettingsValues.h"
#include "WindowPlacement.h"
#include "WorkerSender.h"

namespace {

const BPoint kDefaultOrigin(200, 200);
// Real turns start at 1, so 0 can mark a row that PlacedRows leaves out. Such a row has a null
// originKey, which Place and Record would otherwise look up.
constexpr int kNoTurn = 0;
// Between the writer and the Post Options window beside it.
constexpr float kBesideGap = 10;

// Right of the writer when it fits on the writer's screen, else left of it, else right of it
// all the same (and then pulled in).
BPoint BesideWriter(const AppWindows& windows, BWindow* window, const std::vector<BRect>& screens) {
    // Reads where the writer stands now, so the writer's placing turn (3) must stay before that of
    // the window using this function (6).
    const BRect writer = windows.Get(AppWindow::kWriter)->Frame();
    const BRect bounds = window->Bounds();
    // A BRect's right edge is its last pixel, hence the extra 1. With the writer's right at 699
    // the window starts at 710, leaving 700 to 709 free. On the other side, a writer starting at
    // 700 and a width of 299 give 390, so the window ends at 689.
    const BPoint right(writer.right + 1 + kBesideGap, writer.top);
    const BPoint left(writer.left - kBesideGap - bounds.Width() - 1, writer.top);
    for (const BRect& screen : screens) {
        if (!screen.Contains(writer.LeftTop())) continue;
        if (right.x + bounds.Width() <= screen.right) return right;
        if (left.x >= screen.left) return left;
    }
    return right;
}

constexpr std::array<AppWindowRow, size_t(AppWindow::kCount)> kTable = {{
    {AppWindow::kLogin, [](DLApplication&) -> BWindow* { return new DLLoginWindow(); },
     "login_window_origin", nullptr, nullptr, 1, 1},
    {AppWindow::kAccount,
     [](DLApplication& app) -> BWindow* { return new DLAccount(app.Workers(), app.BubbleHelp()); },
     "account_window_origin", nullptr, nullptr, 4, 3},
    // It creates and loads the settings store.
    {AppWindow::kSettings, [](DLApplication&) -> BWindow* { return new DLSettings(); },
     "settings_window_origin", nullptr, nullptr, 2, 6},
    {AppWindow::kWriter, [](DLApplication&) -> BWindow* { return new DLWriter(); },
     "writer_window_origin", "writer_window_size", nullptr, 3, 2},
    {AppWindow::kEventEditor,
     [](DLApplication& app) -> BWindow* {
         return new DLEventEditor(app.Workers(), app.BubbleHelp());
     },
     "eventeditor_window_origin", "eventeditor_window_size", nullptr, 5, 4},
    {AppWindow::kPostOptions,
     [](DLApplication& app) -> BWindow* { return new DLPostOptionsWindow(app.BubbleHelp()); },
     "postoptions_window_origin", nullptr, BesideWriter, 6, 5},
    {AppWindow::kAbout, [](DLApplication&) -> BWindow* { return new DLAboutWindow(); }, nullptr,
     nullptr, nullptr, kNoTurn, 7},
    {AppWindow::kArchive,
     [](DLApplication& app) -> BWindow* { return new DLArchiveWindow(app.Workers()); },
     "archive_window_origin", "archive_window_size", nullptr, 7, 8},
}};

constexpr bool RowsInOrder() {
    // An AppWindow value added without a row leaves a zeroed last row, whose window reads as
    // kLogin. The comparison then fails at compile time, before Create could call a null function.
    for (size_t i = 0; i < kTable.size(); i++)
        if (kTable[i].window != AppWindow(i)) return false;
    return true;
}
static_assert(RowsInOrder(), "each window's row stands at its place in AppWindow");

// The rows with keys, in their placing turns.
std::vector<const AppWindowRow*> PlacedRows() {
    std::vector<const AppWindowRow*> rows;
    for (const AppWindowRow& row : kTable)
        if (row.placeTurn != kNoTurn) rows.push_back(&row);
    // std::sort does not keep the order of equal elements, so placing turns must stay distinct.
    std::sort(rows.begin(), rows.end(), [](const AppWindowRow* a, const AppWindowRow* b) {
        return a->placeTurn < b->placeTurn;
    });
    return rows;
}

}  // namespace

const std::array<AppWindowRow, size_t(AppWindow::kCount)>& AppWindows::Table() { return kTable; }

void AppWindows::Create(DLApplication& application) {
    // Slots fill one by one: while a row's window is being made, Get still returns null for the
    // rows after it.
    for (const AppWindowRow& row : Table()) fWindows[size_t(row.window)] = row.create(application);
}

void AppWindows::Place(BMessage* store) const {
    const std::vector<BRect> screens = WindowPlacement::Screens();
    for (const AppWindowRow* row : PlacedRows()) {
        BWindow* window = Get(row->window);
        if (row->sizeKey != nullptr) {
            const BPoint constructed = window->Bounds().RightBottom();
            BPoint size = constructed;
            // Only a missing key is added. Any other error leaves the stored field as it is.
            if (store->FindPoint(row->sizeKey, &size) == B_NAME_NOT_FOUND)
                store->AddPoint(row->sizeKey, constructed);
            size = WindowPlacement::Size(size, constructed, screens);
            window->ResizeTo(size.x, size.y);
        }
        // Worked out after the resize, because both BesideWriter and WindowPlacement::Place
        // measure the window's current bounds.
        const BPoint fallback = row->defaultOrigin != nullptr
                                    ? row->defaultOrigin(*this, window, screens)
                                    : kDefaultOrigin;
        // Starts as the fallback because a missing key stores and then uses this same variable.
        // The stored value is the origin before WindowPlacement::Place adjusts it.
        BPoint origin = fallback;
        if (store->FindPoint(row->originKey, &origin) == B_NAME_NOT_FOUND)
            store->AddPoint(row->originKey, origin);
        window->MoveTo(WindowPlacement::Place(origin, fallback, window->Bounds(), screens));
    }
}

void AppWindows::Record(BMessage* store) const {
    for (const AppWindowRow* row : PlacedRows()) {
        BWindow* window = Get(row->window);
        // The frame's corner is in screen coordinates, as MoveTo takes it, while the bounds' right
        // and bottom are what Place hands to ResizeTo.
        ReplaceOrAddPoint(store, row->originKey, window->Frame().LeftTop());
        if (row->sizeKey != nullptr)
            ReplaceOrAddPoint(store, row->sizeKey, window->Bounds().RightBottom());
    }
}

BWindow* AppWindows::Front() const {
    std::vector<const AppWindowRow*> rows;
    for (const AppWindowRow& row : Table()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const AppWindowRow* a, const AppWindowRow* b) {
        return a->frontTurn < b->frontTurn;
    });
    BWindow* front = nullptr;
    for (const AppWindowRow* row : rows) {
        BWindow* window = Get(row->window);
        if (window == nullptr || window->IsHidden()) continue;
        // An active window wins whatever its turn, so the loop cannot stop at the first shown one.
        // With the writer (turn 2) shown and the archive window (turn 8) active, the archive
        // window is returned.
        if (window->IsActive()) return window;
        if (front == nullptr) front = window;
    }
    return front;
}

// Drops the pointers without deleting anything; the windows are quit before this is called.
void AppWindows::Forget() { fWindows.fill(nullptr); }
