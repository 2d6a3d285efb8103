// Putting files in place, taking them away and setting them aside, each in a single step that
// survives a crash once the call has returned B_OK. Any thread may call these; two calls on
// the same path at once must be kept apart by the caller.
#pragma once

#include <sys/types.h>

#include <string>

#include "SupportDefs.h"

// Renames from to to, replacing to atomically: an opener of to sees either the old file or the
// new one, never a mixture. Both must be on the same file system. The directory of to is then
// synced, so that the new name survives a crash once this returns B_OK.
status_t replace_entry(const char* from, const char* to);

// Makes size bytes of data the whole content of path, with exactly the permissions mode (the
// umask does not apply). The bytes go to "<path>.tmp" first (left over from an interrupted call,
// it is emptied), which is flushed and then put in place with replace_entry: an opener, also
// after a crash, finds the old content or the new one. When the new content cannot be written
// or renamed into place, path keeps its old content and the temporary file is removed.
status_t replace_file(const char* path, const void* data, size_t size, mode_t mode);

// Removes path and syncs its directory. A missing path is B_ENTRY_NOT_FOUND.
status_t remove_entry(const char* path);

// Renames path to "<path>.<tag>", or to "<path>.<tag>-2", "-3", ... when that name is taken, so
// that no entry is ever replaced, and syncs the directory. asidePath gets the new name.
status_t set_entry_aside(const char* path, const char* tag, std::string* asidePath);
