// The one tooltip object: it keeps a help text for any view that registers one, and shows it in a
// small pale-yellow bubble when the pointer rests over that view or over a view inside it that
// has no help of its own. No event drives it: a thread of its own ("helper") polls the pointer
// ten times a second once the application has started, finds the view under the pointer in the
// application's window in front there, walks up to the first view with help and shows the text
// below the pointer for about two seconds, a tenth of a second per character for texts of 20 or
// more. A move or a button hides it; it comes back only after the pointer has left the spot and
// rested again. Views are keys only and never dereferenced through the registry, so a view may
// go without unregistering.
//
// One instance at most: a second one stops the program through debugger().
//
// Threads: any thread may call SetHelp, GetHelp, EnableHelp and LastActivity at any time; one
// mutex guards the registry. The polling thread makes the bubble window (its looper thread is
// renamed "bubble") and holds that window's lock while it reads the pointer and moves, shows or
// hides the bubble, letting it go only for its sleeps; it takes another window's lock only while
// it holds the bubble's, never the other way round. It waits only in snooze and LockWithTimeout,
// so the destructor, which runs after the application's loop has ended (or before it ever
// started), can kill it there.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "BMessenger.h"
#include "BPoint.h"
#include "BRect.h"
#include "OS.h"

class BTextView;
class BView;
class BWindow;

class BubbleHelper {
public:
    // What the polling thread has done, for whoever watches the bubble (the tests): counted in
    // polls, the unit of every delay, with the times the last bubble came and went.
    struct Activity {
        int32 polls = 0;       // polls of the pointer, or passes skipped with help disabled
        int32 searches = 0;    // looks for a view under a resting pointer
        int32 searchPoll = 0;  // the poll of the last one
        int32 bubbles = 0;     // bubbles shown
        // The last bubble: its text, the pointer position it was raised for and its window's
        // frame, both in screen coordinates.
        std::string text;
        BPoint where;
        BRect frame;
        bool showing = false;
        // Polls the last bubble stayed up, counted when it went.
        int32 shownPolls = 0;
        // system_time() when it was shown and when it was hidden.
        bigtime_t shownAt = 0;
        bigtime_t hiddenAt = 0;
    };

    BubbleHelper();
    virtual ~BubbleHelper();
    BubbleHelper(const BubbleHelper&) = delete;
    BubbleHelper& operator=(const BubbleHelper&) = delete;

    // Replaces the view's help text with a copy of text (the entry moves to the end); a null
    // text removes it. A null view is ignored.
    void SetHelp(BView* view, const char* text);
    // The view's help text, the helper's own copy, valid until the view's help is set again or
    // the helper is deleted; none when the view has no help.
    const char* GetHelp(BView* view);
    // While off, the polling thread skips its polls; a bubble already up runs its course.
    void EnableHelp(bool enable = true);
    bool IsEnabled() const;
    Activity LastActivity() const;

private:
    struct Entry {
        BView* view;
        std::string text;
    };
    class BubbleLock;

    // Live instances; changed with atomic_add only.
    static int32 runcount;

    thread_id fThread = -1;
    mutable std::mutex fLock;
    // Guarded by fLock. In the order in which the texts were last set; at most one entry per
    // view. A list, so that changing one entry never moves the text of another.
    std::list<Entry> fEntries;
    // Made by the polling thread and used by it alone; the messenger, guarded by fLock, lets the
    // destructor reach the window only while it exists.
    BWindow* fBubbleWindow = nullptr;
    BTextView* fTextView = nullptr;
    BMessenger fBubble;
    std::atomic<bool> fEnabled = true;
    Activity fActivity;  // guarded by fLock

    static int32 _helper(void* helper);
    // The polling thread's work, from waiting for the application's start to its end.
    void Helper();
    // Runs in the polling thread: waits for the application to have started, then makes the
    // bubble window; false when the application went first.
    bool _MakeBubble();
    // One pass of the polling loop. previous is the pointer position of the previous pass and
    // rest the number of passes it has rested there since.
    void _Poll(BPoint* previous, int32* rest);
    // With the bubble locked: shows text for the pointer resting at spot, keeps it for its time
    // and waits for the pointer to leave the spot. False when the bubble could not be locked
    // again after a sleep (the pass ends there, nothing locked).
    bool _ShowAndTime(const std::string& text, BPoint spot, BubbleLock& lock);
    // One poll's sleep with the bubble let go; false when it could not be locked again.
    bool _Pause(BubbleLock& lock);
    // With the bubble locked: the help text for a pointer resting at where (screen
    // coordinates), if any view there or up its parents has one.
    std::optional<std::string> _HelpAt(BPoint where);
    // With the bubble locked: the view under where (screen coordinates) in the application's
    // window in front there, if the view is visible there. It returns with the view's window
    // locked, for the caller to walk the view's parents and unlock; with nothing found, no
    // window stays locked.
    BView* FindView(BPoint where);
    // With the view's window locked: the text of the view or of the nearest parent with help.
    std::optional<std::string> _HelpFor(BView* view);
    // With the bubble locked: shows text below (or above) where and sizes the bubble to it.
    void DisplayHelp(const char* text, BPoint where);
    // With the bubble locked: puts the bubble's left-top corner at where, on the current
    // workspace, and shows it.
    void ShowBubble(BPoint where);
    // With the bubble locked: hides the bubble and parks it off the screen.
    void HideBubble();
    // With the bubble locked: the pointer in screen coordinates and the buttons down.
    void _ReadPointer(BPoint* where, uint32* buttons);
    template <typename Change>
    void _Record(Change change);
};
