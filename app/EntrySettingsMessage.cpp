/*
 * Writes the set entry settings as message fields and reads them back into a fresh EntrySettings.
 * Add leaves out what has its default value, so Read takes a missing field as that default. Read
 * is strict about a field's type but lenient about its content: a wrong type fails the call, an
 * unusable value is just dropped.
 */
#include "EntrySettingsMessage.h"

#include "BMessage.h"
#include "EntryDate.h"
#include "MessageCodes.h"
#include "PostOptionLimits.h"

namespace {

// B_OK also for a field that is not there.
status_t ReadText(const BMessage& message, const char* field, size_t limit,
                  std::optional<std::string>* text) {
    const char* value = nullptr;
    const status_t status = message.FindString(field, &value);
    // Leaves text as it was, which is unset because Read clears the settings first.
    if (status == B_NAME_NOT_FOUND) return B_OK;
    if (status != B_OK || value == nullptr) return B_BAD_DATA;
    *text = CutToCharacterBoundary(value, limit);
    return B_OK;
}

bool IsComments(const std::string& value) {
    return value == "disabled" || value == "F" || value == "A";
}

}  // namespace

void EntrySettingsMessage::Add(BMessage* message, const EntrySettings& settings) {
    if (settings.tags) message->AddString(kTagsField, *settings.tags);
    if (settings.date) message->AddString(kEntryDateField, *settings.date);
    // Written only when true, as the mask below is only when not 0; absence stands for false and
    // 0.
    if (settings.backdated) message->AddBool(kBackdatedField, true);
    if (settings.comments) message->AddString(kCommentsField, *settings.comments);
    if (settings.allowMask != 0) message->AddUInt32(kAllowMaskField, settings.allowMask);
}

status_t EntrySettingsMessage::Read(const BMessage& message, EntrySettings* settings) {
    *settings = {};
    // The first failure ends the chain, so the fields after it keep their defaults.
    if (ReadText(message, kTagsField, kTagsLimit, &settings->tags) != B_OK ||
        ReadText(message, kEntryDateField, kOptionLimit, &settings->date) != B_OK ||
        ReadText(message, kCommentsField, kOptionLimit, &settings->comments) != B_OK)
        return B_BAD_DATA;
    // The date is judged after it was cut to the limit.
    if (settings->date && !ParseEntryDate(*settings->date)) settings->date.reset();
    if (settings->comments && !IsComments(*settings->comments)) settings->comments.reset();
    status_t status = message.FindBool(kBackdatedField, &settings->backdated);
    if (status != B_OK && status != B_NAME_NOT_FOUND) return B_BAD_DATA;
    if (status != B_OK) settings->backdated = false;
    // Bit 0 is cleared further down whatever the message holds: 7 becomes 6, and 1 becomes 0, as
    // if no mask were there.
    status = message.FindUInt32(kAllowMaskField, &settings->allowMask);
    if (status != B_OK && status != B_NAME_NOT_FOUND) return B_BAD_DATA;
    if (status != B_OK) settings->allowMask = 0;
    // Bit 0 is all friends, which security "friends" asks for; a mask names groups only.
    settings->allowMask &= ~uint32(1);
    return B_OK;
}
