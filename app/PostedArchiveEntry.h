// What a successful post puts into the archive at once, before any sync brings it: the entry as
// the request sent it (its date, subject, text and properties) under the item id, "anum" and
// "url" the server's reply names. Plain function; any thread may use it.
#pragma once

#include <optional>

#include "SyncRequest.h"

class CommandBlockManager;
class ResponseBlockManager;

// None when the reply names no item id the archive can keep (a decimal number).
std::optional<SyncedEvent> PostedArchiveEntry(CommandBlockManager& request,
                                              ResponseBlockManager& reply);
