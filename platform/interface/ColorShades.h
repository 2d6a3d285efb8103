// Shades of a view colour for drawn borders and bevels: darker or lighter by a factor, and a
// light edge three quarters of the way to white. Plain functions on values; any thread.
#pragma once

#include <cmath>

#include "GraphicsDefs.h"

inline rgb_color ScaledColor(rgb_color color, float factor) {
    auto channel = [factor](uint8 value) {
        float scaled = std::round(value * factor);
        return uint8(scaled > 255 ? 255 : scaled);
    };
    return make_color(channel(color.red), channel(color.green), channel(color.blue), 255);
}

inline rgb_color LighterColor(rgb_color color) {
    return make_color(uint8(color.red + (255 - color.red) * 3 / 4),
                      uint8(color.green + (255 - color.green) * 3 / 4),
                      uint8(color.blue + (255 - color.blue) * 3 / 4), 255);
}
