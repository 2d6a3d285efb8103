// The entry's own settings in the fields of a message: those of the Post Options window's
// "bx19" and "rsto", and of a draft file's record. Each field is there only when set.
#pragma once

#include "PostOptions.h"
#include "SupportDefs.h"

class BMessage;

class EntrySettingsMessage {
public:
    static void Add(BMessage* message, const EntrySettings& settings);
    // The settings the message holds, each text cut to its limit; a date that is not one, or
    // comments that are none of the three, read as absent. B_BAD_DATA, with settings as far as
    // they were read, when a field has another type.
    static status_t Read(const BMessage& message, EntrySettings* settings);
};
