#include "TagCompleter.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "ArchiveReader.h"
#include "BTextControl.h"
#include "BWindow.h"
#include "EntryProperties.h"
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
    // The field's other tags, which are not offered again.
    std::vector<std::string> given;
    FillGeneration::Ticket ticket;
};

bool SameTag(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// Runs in a worker thread: the query with no lock held, then the answer with the window locked.
int32 find_known_tags(void* data) {
    std::unique_ptr<QueryJob> job = TakeJob<QueryJob>(data);
    std::vector<std::string> tags;
    const int32 asked = TagCompleter::kOffered + int32(job->given.size());
    if (job->reader->KnownTags(job->prefix, asked, &tags) != B_OK) tags.clear();
    std::erase_if(tags, [&](const std::string& tag) {
        return std::any_of(job->given.begin(), job->given.end(),
                           [&](const std::string& given) { return SameTag(tag, given); });
    });
    if (tags.size() > size_t(TagCompleter::kOffered)) tags.resize(TagCompleter::kOffered);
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
    // The tag being typed is among the field's tags as far as it is typed; a tag that is only
    // that far is not one to leave out.
    std::vector<std::string> given = SplitTags(fField->Text());
    std::erase_if(given, [&](const std::string& tag) { return SameTag(tag, prefix); });
    StartWorker(find_known_tags, kQueryThread,
                std::make_unique<QueryJob>(QueryJob{BMessenger(Looper()), this, fReader, prefix,
                                                    std::move(given), fQueries.Begin()}));
}
