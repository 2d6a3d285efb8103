/*
 * Writes the fixed keys of a login into the caller's block; only "getmoods" varies, carrying
 * highMoodId as decimal text.
 */
#include "LoginRequest.h"

#include <string>

#include "CommandBlockManager.h"

void LoginRequest::Fill(CommandBlockManager* block, int16 highMoodId) {
    block->SetValue("mode", "login", false);
    block->SetValue("getmoods", std::to_string(highMoodId).c_str(), false);
    block->SetValue("getpickws", "1", false);
    block->SetValue("getfriendgroups", "1", false);
    block->SetValue("ver", "1", false);
}
