// Numbers the fills of one list so that only the newest one's rows reach it when fills overlap:
// a fill takes a ticket when it is started, and a fill whose ticket is no longer the newest
// leaves the list alone. Guarded by the lock of the window that holds the list.
#pragma once

#include "SupportDefs.h"

class NewestFill {
public:
    // A new ticket; every fill started before it is outdated from now on.
    uint64 Start() { return ++fNewest; }
    // Outdates every fill started so far, as when the list is emptied on log off.
    void Drop() { ++fNewest; }
    bool IsNewest(uint64 ticket) const { return ticket == fNewest; }

private:
    uint64 fNewest = 0;
};
