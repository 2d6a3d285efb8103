/*
 * Fills the caller's block with the pairs of one journal entry. All date fields are formatted from
 * the single std::tm passed in, which LocalNow can supply, so they cannot disagree when the minute
 * changes during the call.
 */
#include "PostEventRequest.h"

#include "CommandBlockManager.h"

namespace {

std::string Format(const char* format, const std::tm& local) {
    // strftime returns 0 when the result does not fit, which would make the field empty; a
    // four-digit year needs 5 bytes with its terminator.
    char text[16];
    size_t length = std::strftime(text, sizeof(text), format, &local);
    return std::string(text, length);
}

void SetIf(CommandBlockManager* block, const char* key, const std::optional<std::string>& value) {
    // An option set to an empty text is still sent; only an unset one is left out.
    if (value) block->SetValue(key, value->c_str(), true);
}

}  // namespace

void PostEventRequest::Fill(CommandBlockManager* block, const char* event, const char* subject,
                            const std::tm& local, const PostOptions& options) {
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
        // "friends" goes out as two pairs, "usemask" and the mask "1"; other values are sent as
        // they stand, without a mask.
        const bool friends = *options.security == "friends";
        block->SetValue("security", friends ? "usemask" : options.security->c_str(), true);
        if (friends) block->SetValue("allowmask", "1", true);
    }
    if (options.journal && *options.journal != "default")
        block->SetValue("usejournal", options.journal->c_str(), true);
    SetIf(block, "prop_picture_keyword", options.picture);
    // The key has the opposite sense of the option, so autoformat on sends "0".
    block->SetValue("prop_opt_preformatted", options.autoformat ? "0" : "1", true);
    block->SetValue("ver", "1", false);
}

std::tm PostEventRequest::LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills this local struct instead of the shared one that localtime returns.
    localtime_r(&now, &local);
    return local;
}
