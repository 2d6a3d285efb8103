// Putting a finished file in place of another one in a single step. Any thread may call it.
#pragma once

#include "SupportDefs.h"

// Renames from to to, replacing to atomically: an opener of to sees either the old file or the
// new one, never a mixture. Both must be on the same file system. The directory of to is then
// synced, so that the new name survives a crash once this returns B_OK.
status_t replace_entry(const char* from, const char* to);
