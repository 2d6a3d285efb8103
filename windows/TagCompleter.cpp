#include "TagCompleter.h"

#include <vector>

#include "ArchiveReader.h"
#include "BTextControl.h"
#include "BWindow.h"
#include "TargetLock.h"
#include "WorkerThread.h"

namespace {

constexpr uint32 kMsgCompleteTag = FourCC("tgcm");
constexpr char kQueryThread[] = "TagCompleter::KnownTags";

// What a query takes with it: the handler's window, reached through its lock only, as it may be
// gone.
struct QueryJob {
    BMessenger window;
    TagCompleter* completer;
    std::shared_ptr<ArchiveReader> reader;
    std::string prefix;
    FillGeneration::Ticket ticket;
};

}  // namespace

// Runs in a worker thread: the query with no lock held, then the answer with the window locked.
int32 find_known_tags(void* data) {
    std::unique_ptr<QueryJob> job = TakeJob<QueryJob>(data);
    std::vector<std::string> tags;
    if (job->reader->KnownTags(job->prefix, TagCompleter::kOffered, &tags) != B_OK) tags.clear();
    TargetLock<BLooper> window(job->window);
    if (!window.IsLocked() || !job->ticket.IsCurrent()) return 0;
    job->completer->fField->SetCompletions(tags);
    return 0;
}

TagCompleter::TagCompleter(BTextControl* field, BLooper* window)
    : BHandler("tag completer"), fField(field) {
    window->AddHandler(this);
    fField->SetCompletionMessage(new BMessage(kMsgCompleteTag), ",", BMessenger(this));
}

TagCompleter::~TagCompleter() = default;

void TagCompleter::SetArchive(const std::string& path) {
    fQueries.Retire();
    fReader = path.empty() ? nullptr : std::make_shared<ArchiveReader>(path);
    fField->SetCompletions({});
}

void TagCompleter::MessageReceived(BMessage* message) {
    if (message->what != kMsgCompleteTag) {
        BHandler::MessageReceived(message);
        return;
    }
    const char* prefix = nullptr;
    if (message->FindString(BTextControl::kCompletionFragmentField, &prefix) != B_OK) return;
    if (fReader == nullptr || *prefix == '\0') {
        fQueries.Retire();
        return;
    }
    StartWorker(find_known_tags, kQueryThread,
                std::make_unique<QueryJob>(
                    QueryJob{BMessenger(Looper()), this, fReader, prefix, fQueries.Begin()}));
}
