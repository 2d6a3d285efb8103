// The alerts that answer a server's verdict: a stop alert with the server's refusal text, and an
// info alert for a change that went through. Both have an empty title and one "OK" button, and
// block only the calling thread until the user dismisses them; every other thread goes on.
#pragma once

void ShowStopAlert(const char* text);
void ShowInfoAlert(const char* text);
