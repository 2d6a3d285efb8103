/*
 * Turns an entry and its options into the keys of a post, written straight into the caller's
 * block. Fill first settles on one broken-down time and formats the five date fields from it, then
 * adds the optional keys. AsksToBackdate reads the entry's date through the same ParseEntryDate,
 * so a date that does not parse counts as no date in both.
 */
#include "PostEventRequest.h"

#include <optional>
#include <string>

#include "CommandBlockManager.h"
#include "EntryDate.h"
#include "EntryProperties.h"

namespace {

// strftime returns the length it wrote, or 0 when the text does not fit, so an overlong result
// becomes an empty string and the buffer's unfinished content is not read.
std::string Format(const char* format, const std::tm& local) {
    char text[16];
    size_t length = std::strftime(text, sizeof(text), format, &local);
    return std::string(text, length);
}

// An absent value sends no key, while a present but empty one is still sent, as empty text.
void SetIf(CommandBlockManager* block, const char* key, const std::optional<std::string>& value) {
    if (value) block->SetValue(key, value->c_str(), true);
}

}  // namespace

void PostEventRequest::Fill(CommandBlockManager* block, const char* event, const char* subject,
                            const std::tm& now, const PostOptions& options) {
    const EntrySettings& entry = options.entry;
    std::optional<std::tm> dated;
    // A date that cannot be parsed leaves dated empty, and the entry goes out under now.
    if (entry.date) dated = ParseEntryDate(*entry.date);
    const std::tm& local = dated ? *dated : now;
    block->SetValue("mode", "postevent", false);
    block->SetValue("event", event != nullptr ? event : "", true);
    block->SetValue("subject", subject != nullptr ? subject : "", true);
    block->SetValue("year", Format("%Y", local).c_str(), false);
    block->SetValue("mon", Format("%m", local).c_str(), false);
    block->SetValue("day", Format("%d", local).c_str(), false);
    block->SetValue("hour", Format("%H", local).c_str(), false);
    block->SetValue("min", Format("%M", local).c_str(), false);
    SetIf(block, "prop_current_music", options.music);
    SetIf(block, "prop_current_moodid", options.moodId);
    SetIf(block, "prop_current_mood", options.moodName);
    if (options.security) {
        const bool friends = *options.security == "friends";
        const bool groups = *options.security == "usemask";
        // "friends" goes out as "usemask" with allowmask 1, and "usemask" with the entry's own
        // mask, so an allowMask of 6 is sent as "6". Other values pass through unchanged and
        // without a mask.
        block->SetValue("security", friends ? "usemask" : options.security->c_str(), true);
        if (friends) block->SetValue("allowmask", "1", true);
        if (groups) block->SetValue("allowmask", std::to_string(entry.allowMask).c_str(), true);
    }
    if (options.journal && *options.journal != "default")
        block->SetValue("usejournal", options.journal->c_str(), true);
    SetIf(block, "prop_picture_keyword", options.picture);
    block->SetValue("prop_opt_preformatted", options.autoformat ? "0" : "1", true);
    if (entry.tags) {
        // When splitting and joining leave no text, the key is left out instead of being sent
        // empty.
        const std::string tags = JoinTags(SplitTags(*entry.tags));
        if (!tags.empty()) block->SetValue("prop_taglist", tags.c_str(), true);
    }
    if (entry.backdated) block->SetValue("prop_opt_backdated", "1", true);
    // An absent optional compares unequal to any text, so absent comments fall through both
    // branches and send neither key.
    if (entry.comments == "disabled")
        block->SetValue("prop_opt_nocomments", "1", true);
    else if (entry.comments)
        block->SetValue("prop_opt_screening", entry.comments->c_str(), true);
    block->SetValue("ver", "1", false);
}

bool PostEventRequest::AsksToBackdate(const EntrySettings& entry, std::time_t now) {
    if (!entry.date || entry.backdated) return false;
    std::optional<std::tm> dated = ParseEntryDate(*entry.date);
    if (!dated) return false;
    // mktime reads the fields as local time and may normalise them in place, which touches only
    // this copy. A date exactly 60 seconds before now gives false, one 61 seconds before gives
    // true.
    return std::mktime(&*dated) < now - kBackdateLeeway;
}

std::tm PostEventRequest::LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
