// The "login" request: it checks the credentials and asks for the moods above the highest id
// already known, for the picture keywords and for the friend groups. No value is encoded; the
// exchange appends the keys every request carries.
#pragma once

#include "SupportDefs.h"

class CommandBlockManager;

class LoginRequest {
public:
    static void Fill(CommandBlockManager* block, int16 highMoodId);
};
