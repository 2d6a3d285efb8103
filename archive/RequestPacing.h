// How soon a sync's next request may leave: at once, until kThinPages pages brought fewer than
// kThinPageItems items each; from then on at least kGap after the one before. A server that
// hands out a few items a page can thus not have a sync ask as fast as it can answer.
//
// Threads: one sync's thread.
#pragma once

#include "SupportDefs.h"

class RequestPacing {
public:
    static constexpr int32 kThinPages = 10;
    static constexpr size_t kThinPageItems = 10;
    static constexpr bigtime_t kGap = 50000;

    void PageCame(size_t items) {
        if (items < kThinPageItems) fThinPages++;
    }
    // How long a request that would leave at now waits.
    bigtime_t DelayAt(bigtime_t now) const {
        if (fThinPages < kThinPages || !fSent) return 0;
        return now < fLastSent + kGap ? fLastSent + kGap - now : 0;
    }
    void Sent(bigtime_t now) {
        fLastSent = now;
        fSent = true;
    }
    // Waits as DelayAt says, then notes the request as sent.
    void WaitToSend();

private:
    int32 fThinPages = 0;
    bigtime_t fLastSent = 0;
    bool fSent = false;
};
