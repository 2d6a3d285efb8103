/*
 * Snoozes until no delay is left, since a snooze may end early.
 */
#include "RequestPacing.h"

#include "OS.h"

void RequestPacing::WaitToSend() {
    for (bigtime_t delay = DelayAt(system_time()); delay > 0; delay = DelayAt(system_time()))
        snooze(delay);
    Sent(system_time());
}
