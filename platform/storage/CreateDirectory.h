// Creating a directory together with its missing ancestors. Any thread may call it.
#pragma once

#include <sys/types.h>

#include "SupportDefs.h"

// Creates every missing directory of path with the given mode (less the umask). An existing
// directory is B_OK; an existing entry that is not a directory is B_NOT_A_DIRECTORY.
status_t create_directory(const char* path, mode_t mode);
