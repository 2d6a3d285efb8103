/*
 * Reads the time-out digit by digit and gives none for anything but a whole number in range.
 */
#include "NetworkTimeout.h"

std::optional<int16> ParseNetworkTimeout(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    int seconds = 0;
    for (; *text != '\0'; text++) {
        if (*text < '0' || *text > '9') return std::nullopt;
        seconds = seconds * 10 + (*text - '0');
        // Checked at each digit, so a long run of them cannot overflow.
        if (seconds > kLongestNetworkTimeout) return std::nullopt;
    }
    // Catches "0" and "000", which pass the digit loop; "007" passes here too and gives 7.
    if (seconds < 1) return std::nullopt;
    return int16(seconds);
}

bool IsNetworkTimeout(int16 seconds) { return seconds >= 1 && seconds <= kLongestNetworkTimeout; }

std::string NetworkTimeoutText(int16 seconds) { return std::to_string(seconds); }
