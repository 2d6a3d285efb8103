// Completes the tag being typed in a field from the tags already used in the user's journals,
// as the archive knows them, leaving out those the field already holds: a handler in the field's
// window that answers the field's completion messages (BTextControl::SetCompletionMessage, tags
// separated by commas). Each answer is a query of the archive's known tags by the typed prefix, on
// a worker thread
// ("TagCompleter::KnownTags") with the window unlocked; it hands its candidates to the field
// with the window locked, and only while it is the newest query. Before a log-on hands it an
// archive, or before a sync has made one, nothing is offered.
//
// Threads: MessageReceived runs in the window thread; SetArchive is called with the window
// locked.
#pragma once

#include <memory>
#include <string>

#include "BHandler.h"
#include "FillGeneration.h"

class ArchiveReader;
class BLooper;
class BTextControl;

int32 find_known_tags(void* data);

class TagCompleter : public BHandler {
public:
    // Completes in field, which stays in window; adds itself to window, whose destructor
    // deletes it.
    TagCompleter(BTextControl* field, BLooper* window);
    ~TagCompleter() override;

    void MessageReceived(BMessage* message) override;
    // The log-on's archive file, or "" for none.
    void SetArchive(const std::string& path);

    // Known tags offered at most.
    static constexpr int32 kOffered = 8;

private:
    friend int32 find_known_tags(void* data);

    BTextControl* fField;
    std::shared_ptr<ArchiveReader> fReader;
    FillGeneration fQueries;
};
