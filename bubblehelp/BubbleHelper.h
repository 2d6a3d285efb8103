// The one tooltip object: it keeps a help text for any view that registers one. Views are keys
// only and never dereferenced, so a view may go without unregistering. So far the registry
// alone; the bubble that shows a text comes with its own window and polling thread.
//
// Threads: any thread may call any method; one mutex guards the registry.
#pragma once

#include <list>
#include <mutex>
#include <string>

class BView;

class BubbleHelper {
public:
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
    // While off, no help is shown.
    void EnableHelp(bool enable = true);
    bool IsEnabled();

private:
    struct Entry {
        BView* view;
        std::string text;
    };

    std::mutex fLock;
    // In the order in which the texts were last set; at most one entry per view. A list, so that
    // changing one entry never moves the text of another.
    std::list<Entry> fEntries;
    bool fEnabled = true;
};
