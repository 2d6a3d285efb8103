// The "Wait " field's rule: the connection time-out is a whole number of seconds, typed as
// digits alone, from 1 to kLongestNetworkTimeout. Any thread.
#pragma once

#include <optional>
#include <string>

#include "SupportDefs.h"

constexpr int16 kDefaultNetworkTimeout = 10;
constexpr int16 kLongestNetworkTimeout = 3600;

// What the field refuses on commit.
constexpr char kNetworkTimeoutRefused[] =
    "The time-out must be a whole number of seconds from 1 to 3600.";

// The seconds text gives, or none when it is not one to kLongestNetworkTimeout in digits only.
std::optional<int16> ParseNetworkTimeout(const char* text);
bool IsNetworkTimeout(int16 seconds);
// The field's text for seconds.
std::string NetworkTimeoutText(int16 seconds);
