// Which of a list's fills may still write into it. Fills run on worker threads and may overlap
// (a list asked for again while its last fill is under way) or outlive what they were for (a
// log-off empties the list during a fill). Each fill takes a ticket when it starts; only the
// newest ticket, taken since the list was last emptied, is current, so an overtaken fill's rows
// never reach the list and rows never arrive twice.
//
// Threads: used under the lock of the window that holds the list. A fill thread checks its
// ticket with that window locked, before each change it makes; the lock keeps the window, and
// with it the generation, alive.
#pragma once

#include "SupportDefs.h"

class FillGeneration {
public:
    class Ticket {
    public:
        bool IsCurrent() const { return fGeneration->fNewest == fNumber; }

    private:
        friend class FillGeneration;
        Ticket(const FillGeneration* generation, uint64 number)
            : fGeneration(generation), fNumber(number) {}

        const FillGeneration* fGeneration;
        uint64 fNumber;
    };

    FillGeneration() = default;
    FillGeneration(const FillGeneration&) = delete;
    FillGeneration& operator=(const FillGeneration&) = delete;

    // A ticket for a fill that starts now; every ticket taken before is stale from now on.
    Ticket Begin() { return Ticket(this, ++fNewest); }
    // Makes every ticket taken so far stale, as the list is emptied.
    void Retire() { ++fNewest; }

private:
    uint64 fNewest = 0;
};
