#include "BubbleHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AppDefs.h"
#include "BApplication.h"
#include "BRegion.h"
#include "BScreen.h"
#include "BTextView.h"
#include "BView.h"
#include "BWindow.h"
#include "InterfaceDefs.h"

namespace {

constexpr bigtime_t kStartStep = 200000;
constexpr bigtime_t kPollStep = 100000;
// A window that its own thread keeps locked longer than this is passed over for the poll.
constexpr bigtime_t kWindowLockTimeout = 1000000;
// The pointer must rest on the polls that follow the one it arrived on: the rest counter's old
// value must be past this.
constexpr int32 kRestPolls = 3;
// Polls a bubble stays up, or one per character for texts at least this long.
constexpr int32 kShortTextPolls = 20;
constexpr rgb_color kBubbleColor = {240, 240, 100, 255};
// Hidden, the bubble waits here.
constexpr BPoint kParking(-1000, -1000);

}  // namespace

// The bubble window's lock as the polling thread holds it: taken through the messenger, which
// fails once the window is gone, let go for every sleep, and released when the guard goes, a
// kill's unwinding included.
class BubbleHelper::BubbleLock {
public:
    BubbleLock(const BMessenger& bubble, BWindow* window) : fBubble(bubble), fWindow(window) {
        fLocked = fBubble.LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
    }
    ~BubbleLock() { _Unlock(); }
    BubbleLock(const BubbleLock&) = delete;
    BubbleLock& operator=(const BubbleLock&) = delete;

    bool IsLocked() const { return fLocked; }
    // Sleeps one poll with the lock let go; false when it could not be taken again.
    bool Pause() {
        _Unlock();
        snooze(kPollStep);
        fLocked = fBubble.LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
        return fLocked;
    }

private:
    void _Unlock() {
        if (fLocked) fWindow->Unlock();
        fLocked = false;
    }

    const BMessenger& fBubble;
    BWindow* fWindow;
    bool fLocked = false;
};

int32 BubbleHelper::runcount = 0;

BubbleHelper::BubbleHelper() {
    if (atomic_add(&runcount, 1) != 0) debugger("only one BubbleHelper instance allowed/necessary");
    fThread = spawn_thread(_helper, "helper", B_NORMAL_PRIORITY, this);
    if (fThread >= 0) resume_thread(fThread);
}

// The bubble window is locked before the kill, so the polling thread dies in a sleep or a lock
// wait, holding no lock; joining it keeps it from outliving this object.
BubbleHelper::~BubbleHelper() {
    if (fThread >= 0) {
        BMessenger bubble;
        {
            std::lock_guard lock(fLock);
            bubble = fBubble;
        }
        // Gone already when the application's quit sequence has quit it.
        BLooper* locked = nullptr;
        if (bubble.LockTarget()) bubble.Target(&locked);
        kill_thread(fThread);
        if (locked != nullptr) {
            locked->PostMessage(B_QUIT_REQUESTED);
            locked->Unlock();
        }
        wait_for_thread(fThread, nullptr);
    }
    atomic_add(&runcount, -1);
}

void BubbleHelper::SetHelp(BView* view, const char* text) {
    if (view == nullptr) return;
    std::lock_guard lock(fLock);
    std::erase_if(fEntries, [view](const Entry& entry) { return entry.view == view; });
    if (text != nullptr) fEntries.push_back({view, text});
}

const char* BubbleHelper::GetHelp(BView* view) {
    std::lock_guard lock(fLock);
    auto found = std::find_if(fEntries.begin(), fEntries.end(),
                              [view](const Entry& entry) { return entry.view == view; });
    return found == fEntries.end() ? nullptr : found->text.c_str();
}

void BubbleHelper::EnableHelp(bool enable) { fEnabled = enable; }

bool BubbleHelper::IsEnabled() const { return fEnabled; }

BubbleHelper::Activity BubbleHelper::LastActivity() const {
    std::lock_guard lock(fLock);
    return fActivity;
}

template <typename Change>
void BubbleHelper::_Record(Change change) {
    std::lock_guard lock(fLock);
    change(fActivity);
}

int32 BubbleHelper::_helper(void* helper) {
    static_cast<BubbleHelper*>(helper)->Helper();
    return 0;
}

// Runs in the polling thread until the application's loop has ended.
void BubbleHelper::Helper() {
    if (!_MakeBubble()) return;
    BPoint previous;
    int32 rest = 0;
    while (be_app_messenger.IsValid()) {
        _Poll(&previous, &rest);
        snooze(kPollStep);
    }
}

bool BubbleHelper::_MakeBubble() {
    while (!be_app_messenger.IsValid()) snooze(kStartStep);
    // No help entry is looked at before start-up has ended.
    while (be_app->IsLaunching()) snooze(kStartStep);

    // Made under the application's lock, which its quit sequence holds: either that sequence
    // comes later and quits this window with the others, or it has begun and no window is made
    // that nothing would quit.
    while (be_app->LockWithTimeout(kStartStep) != B_OK) {
        if (!be_app_messenger.IsValid()) return false;
    }
    if (!be_app_messenger.IsValid()) {
        be_app->Unlock();
        return false;
    }
    auto* window =
        new BWindow(BRect(-100, -100, -50, -50), "", B_BORDERED_WINDOW_LOOK,
                    B_FLOATING_ALL_WINDOW_FEEL, B_NOT_MOVABLE | B_AVOID_FOCUS, B_CURRENT_WORKSPACE);
    auto* text = new BTextView(BRect(0, 0, 50, 50), "", BRect(2, 2, 48, 48), B_FOLLOW_ALL_SIDES,
                               B_WILL_DRAW);
    text->MakeEditable(false);
    text->MakeSelectable(false);
    text->SetWordWrap(false);
    text->SetLowColor(kBubbleColor);
    text->SetViewColor(kBubbleColor);
    text->SetHighColor(0, 0, 0);
    window->AddChild(text);
    window->Run();
    fBubbleWindow = window;
    fTextView = text;
    {
        std::lock_guard lock(fLock);
        fBubble = BMessenger(window);
    }
    be_app->Unlock();

    BubbleLock lock(fBubble, fBubbleWindow);
    if (lock.IsLocked()) {
        fBubbleWindow->Activate(false);
        rename_thread(fBubbleWindow->Thread(), "bubble");
    }
    return true;
}

void BubbleHelper::_Poll(BPoint* previous, int32* rest) {
    _Record([](Activity& activity) { activity.polls++; });
    if (!fEnabled) return;
    BubbleLock lock(fBubble, fBubbleWindow);
    if (!lock.IsLocked()) return;

    BPoint where;
    uint32 buttons = 0;
    _ReadPointer(&where, &buttons);
    if (where != *previous || buttons != 0) {
        *rest = 0;
    } else if ((*rest)++ > kRestPolls) {
        *rest = 0;
        std::optional<std::string> text = _HelpAt(where);
        if (text.has_value() && !_ShowAndTime(*text, where, lock)) return;
    }
    *previous = where;
}

std::optional<std::string> BubbleHelper::_HelpAt(BPoint where) {
    _Record([](Activity& activity) {
        activity.searches++;
        activity.searchPoll = activity.polls;
    });
    BView* view = FindView(where);
    if (view == nullptr) return std::nullopt;
    BWindow* window = view->Window();
    std::optional<std::string> text = _HelpFor(view);
    window->Unlock();
    return text;
}

bool BubbleHelper::_ShowAndTime(const std::string& text, BPoint spot, BubbleLock& lock) {
    DisplayHelp(text.c_str(), spot);
    const int32 limit = std::max(kShortTextPolls, int32(strlen(text.c_str())));
    int32 stayed = 0;
    BPoint where;
    uint32 buttons = 0;
    for (;;) {
        if (!_Pause(lock)) return false;
        _ReadPointer(&where, &buttons);
        if (buttons != 0 || where != spot || stayed >= limit) break;
        stayed++;
    }
    HideBubble();
    _Record([stayed](Activity& activity) { activity.shownPolls = stayed; });
    // The same bubble does not come back while the pointer stays put.
    while (where == spot) {
        if (!_Pause(lock)) return false;
        _ReadPointer(&where, nullptr);
    }
    return true;
}

bool BubbleHelper::_Pause(BubbleLock& lock) {
    bool locked = lock.Pause();
    _Record([](Activity& activity) { activity.polls++; });
    return locked;
}

BView* BubbleHelper::FindView(BPoint where) {
    // The window system knows which window is in front; the others' views are covered there.
    BWindow* front = BScreen(B_MAIN_SCREEN_ID).WindowAt(where);
    if (front == nullptr || front == fBubbleWindow) return nullptr;
    // Walked by index so that only a window still among the application's is locked.
    for (int32 index = 0; BWindow* window = be_app->WindowAt(index); index++) {
        if (window != front) continue;
        if (window->LockWithTimeout(kWindowLockTimeout) != B_OK) return nullptr;
        BRect frame = window->Frame();
        BView* view = frame.Contains(where) ? window->FindView(where - frame.LeftTop()) : nullptr;
        if (view != nullptr) {
            BRegion visible;
            view->GetClippingRegion(&visible);
            if (visible.Contains(view->ConvertFromScreen(where))) return view;
        }
        window->Unlock();
        return nullptr;
    }
    return nullptr;
}

std::optional<std::string> BubbleHelper::_HelpFor(BView* view) {
    std::vector<BView*> chain;
    for (; view != nullptr; view = view->Parent()) chain.push_back(view);
    std::lock_guard lock(fLock);
    for (BView* candidate : chain) {
        auto found =
            std::find_if(fEntries.begin(), fEntries.end(),
                         [candidate](const Entry& entry) { return entry.view == candidate; });
        if (found != fEntries.end()) return found->text;
    }
    return std::nullopt;
}

void BubbleHelper::DisplayHelp(const char* text, BPoint where) {
    fTextView->SetText(text);
    const float height = fTextView->TextHeight(0, 2000000) + 4;
    float width = 0;
    for (int32 line = 0; line < fTextView->CountLines(); line++)
        width = std::max(width, std::trunc(fTextView->LineWidth(line)));
    fBubbleWindow->ResizeTo(width + 4, height);
    fTextView->SetTextRect(BRect(2, 2, width + 2, height + 2));

    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    BPoint place(where.x, where.y + 20);
    // Near the bottom it goes above the pointer; at the right edge it ends at the edge.
    if (place.y + height > screen.bottom - 3) place.y -= height + 24;
    if (place.x + width + 4 > screen.right) place.x -= place.x + width + 4 - screen.right;
    ShowBubble(place);
    _Record([text, where, frame = fBubbleWindow->Frame()](Activity& activity) {
        activity.bubbles++;
        activity.text = text;
        activity.where = where;
        activity.frame = frame;
        activity.showing = true;
        activity.shownAt = system_time();
    });
}

void BubbleHelper::ShowBubble(BPoint where) {
    fBubbleWindow->MoveTo(where);
    fBubbleWindow->SetWorkspaces(B_CURRENT_WORKSPACE);
    if (fBubbleWindow->IsHidden()) fBubbleWindow->Show();
}

void BubbleHelper::HideBubble() {
    fBubbleWindow->MoveTo(kParking);
    if (!fBubbleWindow->IsHidden()) fBubbleWindow->Hide();
    _Record([](Activity& activity) {
        activity.showing = false;
        activity.hiddenAt = system_time();
    });
}

void BubbleHelper::_ReadPointer(BPoint* where, uint32* buttons) {
    fTextView->GetMouse(where, buttons, true);
    fTextView->ConvertToScreen(where);
}
